// Scratch space for the write-side tests: a directory per test with its own
// temporary directory (so leftover temporary files can be counted), file
// helpers, a scripted user and argv-only process starts for the peer tools.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/zip_file.h"
#include "platform/crc32.h"
#include "platform/file_faults.h"
#include "platform/scripted_responder.h"
#include "test_support/scratch_dir.h"

extern char** environ;

namespace addtest {

namespace fs = std::filesystem;

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Text that deflates well, and bytes that do not.
inline std::string TextOf(std::size_t size, unsigned seed = 1) {
    std::string out;
    const char* words[] = {"archive ", "entry ", "deflate ", "header ", "central ", "record\n", "stub ", "window "};
    while (out.size() < size) out += words[(seed = seed * 1103515245u + 12345u) >> 16 & 7];
    out.resize(size);
    return out;
}
inline std::string NoiseOf(std::size_t size, unsigned seed = 7) {
    std::string out(size, '\0');
    for (auto& c : out) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    return out;
}

struct RunResult {
    int status = -1;
    std::string output;
};

// Starts argv[0] (searched in PATH) with exactly these arguments; stdout and
// stderr are collected.
inline RunResult RunProgram(const std::vector<std::string>& argv, const std::string& workDir = "") {
    std::string capture = (fs::temp_directory_path() / ("addtest-out-" + std::to_string(::getpid()))).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::string oldDir = fs::current_path().string();
    if (!workDir.empty()) fs::current_path(workDir);
    pid_t pid = 0;
    RunResult result;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (!workDir.empty()) fs::current_path(oldDir);
    posix_spawn_file_actions_destroy(&actions);
    result.output = ReadBytes(capture);
    fs::remove(capture);
    return result;
}

inline std::string Cli() { return TARVO_CLI_PATH; }

// name -> "size crc" as Python's zipfile reads the archive; empty when it fails.
struct PeerMember {
    std::string name;
    std::size_t size;
    std::uint32_t crc;
    std::uint32_t offset;
};
inline std::vector<PeerMember> PythonMembers(const std::string& archive, const std::string& password = "") {
    std::vector<std::string> argv = {"python3", ADD_TEST_SOURCE "/zip_contents.py", archive};
    if (!password.empty()) argv.push_back(password);
    RunResult r = RunProgram(argv);
    std::vector<PeerMember> members;
    if (r.status != 0) {
        ADD_FAILURE() << "zipfile rejects " << archive << ":\n" << r.output;
        return members;
    }
    std::size_t at = 0;
    while (at < r.output.size()) {
        std::size_t end = r.output.find('\n', at);
        std::string line = r.output.substr(at, end - at);
        at = end == std::string::npos ? r.output.size() : end + 1;
        auto t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
        if (t3 == std::string::npos) continue;
        members.push_back({line.substr(0, t1), std::stoul(line.substr(t1 + 1, t2 - t1 - 1)),
                           static_cast<std::uint32_t>(std::stoul(line.substr(t2 + 1, t3 - t2 - 1), nullptr, 16)),
                           static_cast<std::uint32_t>(std::stoul(line.substr(t3 + 1)))});
    }
    return members;
}

inline std::uint32_t CrcOf(const std::string& bytes) { return platform::Crc32(0, bytes.data(), bytes.size()); }

class AddFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        test_support::SweepEndedRuns(kRunPrefix);
        root_ = (fs::temp_directory_path() / (kRunPrefix + std::to_string(::getpid())) / name).string();
        fs::remove_all(root_);
        fs::create_directories(root_ + "/tmp");
        const char* old = std::getenv("TMPDIR");
        oldTmp_ = old ? old : "";
        hadTmp_ = old != nullptr;
        ::setenv("TMPDIR", (root_ + "/tmp").c_str(), 1);
        user_ = std::make_unique<platform::ScriptedResponder>([](const std::string& what) { ADD_FAILURE() << what; });
    }
    void TearDown() override {
        user_.reset();
        platform::faults::Reset();
        if (hadTmp_) ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        else ::unsetenv("TMPDIR");
        // A failed test's files stay only when asked for, to be looked at.
        if (HasFailure() && std::getenv("TARVO_KEEP_SCRATCH")) {
            std::fprintf(stderr, "kept: %s\n", root_.c_str());
            return;
        }
        fs::remove_all(root_);
        // The process's folder goes too once no test of it left anything there.
        std::error_code ignored;
        fs::remove(fs::path(root_).parent_path(), ignored);
    }

    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
    std::string File(const std::string& relative, const std::string& bytes) const {
        WriteBytes(Path(relative), bytes);
        return Path(relative);
    }
    // Files left in the temporary directory or beside the archive by a rewrite.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        for (const auto& dir : {root_ + "/tmp", root_})
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().filename().string().find("FSY") != std::string::npos) found.push_back(e.path().string());
        return found;
    }
    // An archive made by the engine with the given files (no paths stored).
    std::string MakeArchive(const std::string& name, const std::vector<std::string>& paths, int level = 6,
                            const std::string& password = "") {
        engine::TZipFile zip;
        std::string archive = Path(name);
        EXPECT_TRUE(zip.CreateNew(archive));
        zip.CompressionLevel = static_cast<std::uint8_t>(level);
        engine::FileList list;
        for (const auto& p : paths) list.push_back({p, 0});
        EXPECT_TRUE(zip.AddFiles(list, false, false, true, false, false, false, password));
        zip.Close();
        return archive;
    }

    static inline const std::string kRunPrefix = "tarvo-add-";
    std::string root_;
    std::string oldTmp_;
    bool hadTmp_ = false;
    std::unique_ptr<platform::ScriptedResponder> user_;
};

// A small tree below "src": text that deflates, noise that is stored, a tiny
// file and an empty one, in folders.
class SourceTreeFixture : public AddFixture {
protected:
    void SetUp() override {
        AddFixture::SetUp();
        sources_ = {{"src/readme.txt", TextOf(30000, 1)},
                    {"src/data.bin", NoiseOf(12000, 2)},
                    {"src/sub/notes.txt", TextOf(70000, 3)},
                    {"src/sub/one.txt", "x"},
                    {"src/empty.txt", ""}};
        for (const auto& [name, bytes] : sources_) File(name, bytes);
    }
    std::map<std::string, std::string> sources_;
    // The folders an add of "src" walks, each of which gets an entry of its own.
    const std::vector<std::string> folders_ = {"src/", "src/sub/"};
};

}  // namespace addtest
