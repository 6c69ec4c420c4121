#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/inifile.h"
#include "test_support/scratch_dir.h"

namespace {

class IniTest : public ::testing::Test {
protected:
    void SetUp() override { path_ = dir_ + "/tarvo.ini"; }
    std::string Contents() {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    test_support::ScratchDir scratch_;
    const std::string dir_ = scratch_.path();
    std::string path_;
};

TEST_F(IniTest, PrivateProfileSemantics) {
    std::ofstream(path_) << "; settings\r\n[Other]\r\nKeep=1\r\n\r\n[Tarvo10]\r\nCompression = 6\r\nFontName=Quelt\r\n";
    platform::IniFile ini(path_);
    EXPECT_EQ(ini.ReadInteger("tarvo10", "COMPRESSION", 9), 6) << "names are case-insensitive, blanks trimmed";
    EXPECT_EQ(ini.ReadString("Tarvo10", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("Tarvo10", "FontName", 3), 3) << "not a number";
    EXPECT_TRUE(ini.WriteInteger("TARVO10", "compression", 1));
    EXPECT_TRUE(ini.WriteString("Tarvo10", "NewKey", "a=b"));
    EXPECT_TRUE(ini.WriteString("Fresh", "X", "line\r\nForged=1"));
    EXPECT_EQ(ini.ReadString("Tarvo10", "NewKey", ""), "a=b");
    EXPECT_EQ(ini.ReadString("Fresh", "Forged", "none"), "none") << "a value cannot add keys";
    EXPECT_EQ(Contents(),
              "; settings\r\n[Other]\r\nKeep=1\r\n\r\n[Tarvo10]\r\ncompression=1\r\nFontName=Quelt\r\nNewKey=a=b\r\n"
              "\r\n[Fresh]\r\nX=line  Forged=1\r\n");
    EXPECT_EQ(ini.ReadSectionKeys("tarvo10"), (std::vector<std::string>{"compression", "FontName", "NewKey"}));
    EXPECT_TRUE(ini.DeleteKey("Tarvo10", "FontName"));
    EXPECT_TRUE(ini.EraseSection("other"));
    EXPECT_FALSE(ini.SectionExists("Other"));
    EXPECT_EQ(platform::GetPrivateProfileString("Tarvo10", "NewKey", "", path_), "a=b");
    EXPECT_TRUE(platform::WritePrivateProfileString("Tarvo10", "NewKey", std::nullopt, path_));
    EXPECT_EQ(ini.ReadString("Tarvo10", "NewKey", "gone"), "gone");
}

TEST_F(IniTest, MissingFileReadsDefaultsAndWritingCreatesIt) {
    platform::IniFile ini(dir_ + "/deep/er/tarvo.ini");
    EXPECT_EQ(ini.ReadInteger("Tarvo10", "Compression", 9), 9);
    EXPECT_TRUE(ini.WriteBool("Tarvo10", "MultiTask", true));
    EXPECT_TRUE(ini.ReadBool("Tarvo10", "MultiTask", false));
}

TEST_F(IniTest, WhatCannotBeASettingsFileIsNeitherReadNorRewritten) {
    // A file too large and a line too long cost at most the limits to find
    // out, give the defaults and are left as they are (a device that never
    // ends, /dev/zero, is the tarvo-cli test's, under a memory limit).
    const std::string huge = dir_ + "/huge.ini";
    std::ofstream(huge) << "[Tarvo10]\nCompression=6\n" << std::string(platform::kMaxIniFileSize, ';') << "\n";
    const std::string longLine = dir_ + "/long.ini";
    std::ofstream(longLine) << "[Tarvo10]\nCompression=6\nFont=" << std::string(platform::kMaxIniLineLength, 'x') << "\n";
    for (const std::string& path : {huge, longLine}) {
        platform::IniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("Tarvo10", "Compression", 9), 9) << path;
        EXPECT_FALSE(ini.SectionExists("Tarvo10")) << path;
        EXPECT_TRUE(ini.ReadSectionKeys("Tarvo10").empty()) << path;
        EXPECT_FALSE(ini.WriteInteger("Tarvo10", "Compression", 1)) << path;
        EXPECT_FALSE(ini.DeleteKey("Tarvo10", "Compression")) << path;
    }
    struct stat st {};
    ASSERT_EQ(::stat(huge.c_str(), &st), 0);
    EXPECT_GT(static_cast<std::size_t>(st.st_size), platform::kMaxIniFileSize);
    // Just within both limits still counts.
    std::ofstream(path_) << "[Tarvo10]\nFont=" << std::string(platform::kMaxIniLineLength - 5, 'x') << "\n";
    EXPECT_EQ(platform::IniFile(path_).ReadString("Tarvo10", "Font", "").size(), platform::kMaxIniLineLength - 5);
}

TEST_F(IniTest, LocationRule) {
    std::string savedIni = std::getenv("TARVO_INI") ? std::getenv("TARVO_INI") : "";
    std::string savedXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("TARVO_INI", "/some/where.ini", 1);
    EXPECT_EQ(platform::IniFileLocation(dir_ + "/tarvo"), "/some/where.ini");
    unsetenv("TARVO_INI");
    setenv("XDG_CONFIG_HOME", "/xdg", 1);
    // A writable folder is no reason to write there (root may write into /usr/bin).
    const std::string beside = dir_ + "/tarvo.ini";
    ::unlink(beside.c_str());
    for (const char* program : {"/tarvo", "/tarvo-cli", "/tarvo-sfx"})
        EXPECT_EQ(platform::IniFileLocation(dir_ + program), "/xdg/tarvo/tarvo.ini") << program;
    // A portable copy that is there serves every program of the project.
    std::ofstream(beside) << "[Tarvo10]\n";
    for (const char* program : {"/tarvo", "/tarvo-cli", "/TARVO.EXE"})
        EXPECT_EQ(platform::IniFileLocation(dir_ + program), beside) << program;
    EXPECT_EQ(platform::IniFileLocation("/nonexistent/dir/tarvo"), "/xdg/tarvo/tarvo.ini");
    unsetenv("XDG_CONFIG_HOME");
    if (const char* home = std::getenv("HOME")) {
        EXPECT_EQ(platform::IniFileLocation("/nonexistent/dir/tarvo"), std::string(home) + "/.config/tarvo/tarvo.ini");
    }
    if (savedIni.empty()) unsetenv("TARVO_INI"); else setenv("TARVO_INI", savedIni.c_str(), 1);
    if (savedXdg.empty()) unsetenv("XDG_CONFIG_HOME"); else setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
}

}  // namespace
