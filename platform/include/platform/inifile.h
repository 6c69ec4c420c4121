// Settings files with private-profile semantics: [Section] headers, key=value
// lines, case-insensitive section and key names; writing keeps every other line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

inline constexpr std::size_t kMaxIniFileSize = 1 << 20;
inline constexpr std::size_t kMaxIniLineLength = 8192;

class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& Path() const { return path_; }
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    int ReadInteger(const std::string& section, const std::string& key, int fallback) const;
    bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;
    bool SectionExists(const std::string& section) const;
    std::vector<std::string> ReadSectionKeys(const std::string& section) const;

    // Each write goes to the file at once; false when the file cannot be written.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int value);
    bool WriteBool(const std::string& section, const std::string& key, bool value);
    bool DeleteKey(const std::string& section, const std::string& key);
    bool EraseSection(const std::string& section);

private:
    // The file's lines; nothing when it is larger than a settings file can be
    // (a device, a stray huge file): then no value is read from it and it is
    // never rewritten, so reading it costs at most the limits below.
    std::optional<std::vector<std::string>> Load() const;
    bool Store(const std::vector<std::string>& lines) const;

    std::string path_;
};

// The classic free functions over the same file format.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& fallback, const std::string& file);
// No value deletes the key.
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::optional<std::string>& value, const std::string& file);

// Where every program of the project keeps its settings, the same file for
// all: $TARVO_INI when set; else "tarvo.ini" beside the program only when such
// a file exists there already (a portable copy); else
// $XDG_CONFIG_HOME/tarvo/tarvo.ini (default ~/.config). Nothing is ever made
// beside a program.
inline constexpr const char* kIniFileName = "tarvo.ini";
std::string IniFileLocation(const std::string& programPath);
// The running program's own path (from /proc/self/exe).
std::string ProgramPath();
// The directory IniFileLocation chose, for files kept beside the INI file.
std::string DirectoryOf(const std::string& path);

}  // namespace platform
