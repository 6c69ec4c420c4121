/*
 * Maps the settings record to INI keys through two tables, one for the configuration and one for
 * the window placement. Load and Save walk a table and let the type of each member, together with
 * its rule, decide how the value is read or written. The recent archives go through their own
 * section and functions. InstallIniSettings sets the path that all of them share and plugs the
 * four functions into the settings store; each call opens the file by that path anew, so nothing
 * is cached here between calls.
 */
#include "IniSettings.h"

#include "MessageBoxes.h"
#include "TarvoSettings.h"

#include "platform/inifile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <variant>

namespace {

std::string& CurrentIniPath() {
    static std::string path;
    return path;
}

// The key is read as text, with "" for a missing one, so that a missing, malformed or out-of-range
// number ends in the same fallback.
int32_t ReadInt(const platform::IniFile& ini, const char* key, int32_t fallback) {
    return ParseIniInteger(ini.ReadString(kSettingsSection, key, "")).value_or(fallback);
}

// At most 255 characters; a cut never splits a UTF-8 sequence.
std::string ReadText(const platform::IniFile& ini, const char* key, const std::string& fallback) {
    std::string text = ini.ReadString(kSettingsSection, key, fallback);
    // Each pass takes one lead byte and the continuation bytes (10xxxxxx) after it as one
    // character. With 254 ASCII letters, then a two-byte letter and an "x", the count reaches 255
    // at byte 256, and the text is cut there, before the "x".
    std::size_t chars = 0, at = 0;
    while (at < text.size()) {
        if (chars == 255) {
            text.resize(at);
            break;
        }
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        ++chars;
    }
    return text;
}

// Writes key by key in order; the first failure is reported once and the rest skipped.
class SectionWriter {
public:
    // Lives for one Save call: failed_ latches at the first failed write, turns the later calls
    // into no-ops, and the destructor shows the box once the table has been walked.
    explicit SectionWriter(const std::string& path) : ini_(path) {}
    ~SectionWriter() {
        if (failed_)
            ErrorBox(QStringLiteral("Unable to write the settings file :\r\n%1").arg(QString::fromStdString(ini_.Path())));
    }
    void Int(const char* key, int value) {
        if (!failed_) failed_ = !ini_.WriteInteger(kSettingsSection, key, value);
    }
    void Bool(const char* key, bool value) { Int(key, value ? 1 : 0); }
    void Text(const char* key, const std::string& value) {
        if (!failed_) failed_ = !ini_.WriteString(kSettingsSection, key, value);
    }

private:
    platform::IniFile ini_;
    bool failed_ = false;
};

// One value of the record as the file keeps it. A number read is cut to the
// width of its field, as a byte or a word would hold it; a flag is true when
// its value, cut to the width it had, is not 0; a count that no count can be
// (below 0, beyond its field) is the default.
enum class Rule { Plain, Flag8, Flag16, OneOrZero, Count };
using Field = std::variant<uint8_t TarvoSettings::*, int16_t TarvoSettings::*, uint16_t TarvoSettings::*,
                           bool TarvoSettings::*, std::string TarvoSettings::*>;
// A row ties a key name to a member pointer, so the same row serves reading and writing. The rule
// matters only when reading, and text fields ignore it.
struct Key {
    const char* name;
    Field field;
    Rule rule = Rule::Plain;
};

// In the order they are written.
const Key kConfigurationKeys[] = {
    {"TestAfter", &TarvoSettings::TestAfter},
    {"Extract_Overwrite", &TarvoSettings::Extract_Overwrite},
    {"ShowComment", &TarvoSettings::ShowComment, Rule::Flag16},
    {"FileInformation", &TarvoSettings::FileInformation, Rule::Flag16},
    {"Compression", &TarvoSettings::Compression},
    {"MultiTask", &TarvoSettings::MultiTask},
    {"FontName", &TarvoSettings::FontName},
    {"FontSize", &TarvoSettings::FontSize},
    {"recursedir", &TarvoSettings::recursedir, Rule::Flag8},
    {"storepath", &TarvoSettings::storepath, Rule::Flag8},
    {"DefOpenDir", &TarvoSettings::DefOpenDir},
    {"DefAddDir", &TarvoSettings::DefAddDir},
    {"Encryption", &TarvoSettings::Encryption, Rule::OneOrZero},
    {"ExternalTester", &TarvoSettings::ExternalTester},
    {"ArchiveView", &TarvoSettings::ArchiveView, Rule::OneOrZero},
    {"StoreLinks", &TarvoSettings::StoreLinks, Rule::Flag8},
    {"OpenFolderAfter", &TarvoSettings::OpenFolderAfter},
    {"Toolbar", &TarvoSettings::ShowToolbar, Rule::Flag8},
    {"Threads", &TarvoSettings::Threads, Rule::Count},
};

// Recent paths have a section of their own, apart from the settings keys.
const char* const kRecentSection = "Recent";

// Kept apart from the configuration so that storing the window layout does not also write the
// other settings, though both tables share one section.
const Key kPlacementKeys[] = {
    {"MainX", &TarvoSettings::MainX},
    {"MainY", &TarvoSettings::MainY},
    {"MainWidth", &TarvoSettings::MainWidth},
    {"MainHeight", &TarvoSettings::MainHeight},
    {"MdiWidth", &TarvoSettings::MdiWidth},
    {"MdiHeight", &TarvoSettings::MdiHeight},
    {"Section0", &TarvoSettings::Section0},
    {"Section1", &TarvoSettings::Section1},
    {"MdiState", &TarvoSettings::MdiState, Rule::Flag8},
    {"ArchiveShare", &TarvoSettings::ArchiveShare},
};

template <std::size_t N>
void Load(const Key (&keys)[N], TarvoSettings& s) {
    const platform::IniFile ini(CurrentIniPath());
    // A freshly built record supplies the fallbacks, so a key that cannot be read returns to its
    // default and does not keep what s held before the call.
    const TarvoSettings defaults;
    for (const Key& key : keys)
        std::visit(
            [&](auto member) {
                auto& value = s.*member;
                const auto& fallback = defaults.*member;
                using Value = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, std::string>) {
                    value = ReadText(ini, key.name, fallback);
                } else if constexpr (std::is_same_v<Value, bool>) {
                    const int32_t read = ReadInt(ini, key.name, fallback ? 1 : 0);
                    // A stored 256 shows the difference between the rules: cut to 8 bits it is 0
                    // and the flag is false, cut to 16 bits it is still 256 and the flag is true.
                    value = key.rule == Rule::Flag8 ? static_cast<uint8_t>(read) != 0
                                                    : static_cast<uint16_t>(read) != 0;
                } else if (key.rule == Rule::Count) {
                    const int32_t read = ReadInt(ini, key.name, fallback);
                    // Checked at full width before the cast, since a cut value could look valid:
                    // 65537 in a 16-bit field would become 1.
                    const bool fits = read >= 0 && read <= static_cast<int32_t>(std::numeric_limits<Value>::max());
                    value = fits ? static_cast<Value>(read) : fallback;
                } else {
                    const auto read = static_cast<Value>(ReadInt(ini, key.name, fallback));
                    // OneOrZero accepts exactly 1, so a stored 2 or -1 becomes 0. Other numbers
                    // keep their low bits: 300 in a byte field reads as 44.
                    value = key.rule == Rule::OneOrZero ? static_cast<Value>(read == 1 ? 1 : 0) : read;
                }
            },
            key.field);
}

template <std::size_t N>
void Save(const Key (&keys)[N], const TarvoSettings& s) {
    SectionWriter w(CurrentIniPath());
    for (const Key& key : keys)
        std::visit(
            [&](auto member) {
                const auto& value = s.*member;
                using Value = std::remove_cvref_t<decltype(value)>;
                // Text and flags have their own branches; the remaining integer types all widen to
                // int without loss.
                if constexpr (std::is_same_v<Value, std::string>) w.Text(key.name, value);
                else if constexpr (std::is_same_v<Value, bool>) w.Bool(key.name, value);
                else w.Int(key.name, value);
            },
            key.field);
}

// File1 to File8, the latest first; paths are kept whole, however long.
void LoadRecent(TarvoSettings& s) {
    const platform::IniFile ini(CurrentIniPath());
    s.RecentArchives.clear();
    for (std::size_t i = 1; i <= TarvoSettings::kRecentArchives; ++i) {
        const std::string path = ini.ReadString(kRecentSection, "File" + std::to_string(i), "");
        // Blank slots are skipped, so File1 and File3 with an empty File2 load as two adjacent
        // entries.
        if (!path.empty()) s.RecentArchives.push_back(path);
    }
}

void SaveRecent(const TarvoSettings& s) {
    platform::IniFile ini(CurrentIniPath());
    for (std::size_t i = 1; i <= TarvoSettings::kRecentArchives; ++i) {
        const std::string path = i <= s.RecentArchives.size() ? s.RecentArchives[i - 1] : std::string();
        const std::string key = "File" + std::to_string(i);
        // A slot empty in both the record and the file is left alone, which avoids adding blank
        // keys. With three paths now and five in the file, File4 and File5 are blanked and File6
        // to File8 are not written.
        if (path.empty() && ini.ReadString(kRecentSection, key, "").empty()) continue;
        // A failed write ends the loop, leaving the later slots as they were.
        if (!ini.WriteString(kRecentSection, key, path)) return;
    }
}

void LoadFromIni(TarvoSettings& s) {
    Load(kConfigurationKeys, s);
    LoadRecent(s);
}
void SaveToIni(const TarvoSettings& s) {
    Save(kConfigurationKeys, s);
    SaveRecent(s);
}
void LoadPlacementFromIni(TarvoSettings& s) { Load(kPlacementKeys, s); }
void SavePlacementToIni(const TarvoSettings& s) { Save(kPlacementKeys, s); }

}  // namespace

// Surrounding white space is dropped and the rest must be a number as a whole: " 0x1F " gives 31,
// "-5" gives -5, "010" gives 10 because the base is never guessed, and "12abc" gives nothing.
std::optional<int32_t> ParseIniInteger(const std::string& raw) {
    std::size_t b = 0, e = raw.size();
    while (b < e && std::isspace(static_cast<unsigned char>(raw[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(raw[e - 1]))) --e;
    const std::string text = raw.substr(b, e - b);
    if (text.empty()) return std::nullopt;
    // A bare "0x" is too short to count as hexadecimal; it is then read as decimal, stops at the
    // "x" and is refused.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || std::isspace(static_cast<unsigned char>(digits[0]))) return std::nullopt;
    // In base 16 strtoll would itself take a second prefix, as in "0x0x10", so only plain digits
    // may reach it.
    if (hex && digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    if (hex && (digits[0] == '-' || digits[0] == '+')) return std::nullopt;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be mistaken for one.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(digits.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || end != digits.c_str() + digits.size()) return std::nullopt;
    if (hex) {
        // strtoll works in 64 bits, so the 32-bit limit needs its own test. The upper half of the
        // hexadecimal range stands for negative numbers: 0xFFFFFFFF becomes -1.
        if (value > 0xFFFFFFFFLL) return std::nullopt;
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

void InstallIniSettings(const std::string& iniPath) {
    // The hooks carry no path of their own and look this one up at every call, so a second install
    // redirects them all.
    CurrentIniPath() = iniPath;
    SettingsStore& store = SettingsStorage();
    store.loadSettings = LoadFromIni;
    store.saveSettings = SaveToIni;
    store.loadPlacement = LoadPlacementFromIni;
    store.savePlacement = SavePlacementToIni;
}

const std::string& IniPath() { return CurrentIniPath(); }

std::string BesideIni(const std::string& fileName) {
    // Without an INI path the bare name is returned, which then resolves against the working
    // directory.
    if (CurrentIniPath().empty()) return fileName;
    return platform::DirectoryOf(CurrentIniPath()) + "/" + fileName;
}
