#include "IniSettings.h"

#include "MessageBoxes.h"
#include "TarvoSettings.h"

#include "platform/inifile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

std::string& CurrentIniPath() {
    static std::string path;
    return path;
}

int32_t ReadInt(const platform::IniFile& ini, const char* key, int32_t fallback) {
    return ParseIniInteger(ini.ReadString(kSettingsSection, key, "")).value_or(fallback);
}

// The value read is cut to the width of its field, as a byte or word would hold it.
uint8_t ReadByte(const platform::IniFile& ini, const char* key, uint8_t fallback) {
    return static_cast<uint8_t>(ReadInt(ini, key, fallback));
}

int16_t ReadWord(const platform::IniFile& ini, const char* key, int16_t fallback) {
    return static_cast<int16_t>(ReadInt(ini, key, fallback));
}

bool ReadBool16(const platform::IniFile& ini, const char* key, bool fallback) {
    return static_cast<uint16_t>(ReadInt(ini, key, fallback ? 1 : 0)) != 0;
}

bool ReadBool8(const platform::IniFile& ini, const char* key, bool fallback) {
    return static_cast<uint8_t>(ReadInt(ini, key, fallback ? 1 : 0)) != 0;
}

// At most 255 characters; a cut never splits a UTF-8 sequence.
std::string ReadText(const platform::IniFile& ini, const char* key, const std::string& fallback) {
    std::string text = ini.ReadString(kSettingsSection, key, fallback);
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

void LoadFromIni(TarvoSettings& s) {
    const platform::IniFile ini(CurrentIniPath());
    const TarvoSettings d;
    s.TestAfter = ReadByte(ini, "TestAfter", d.TestAfter);
    s.Extract_Overwrite = ReadByte(ini, "Extract_Overwrite", d.Extract_Overwrite);
    s.ShowComment = ReadBool16(ini, "ShowComment", d.ShowComment);
    s.FileInformation = ReadBool16(ini, "FileInformation", d.FileInformation);
    s.Compression = ReadByte(ini, "Compression", d.Compression);
    s.MultiTask = ReadByte(ini, "MultiTask", d.MultiTask);
    s.FontName = ReadText(ini, "FontName", d.FontName);
    s.FontSize = ReadByte(ini, "FontSize", d.FontSize);
    s.recursedir = ReadBool8(ini, "recursedir", d.recursedir);
    s.storepath = ReadBool8(ini, "storepath", d.storepath);
    s.DefOpenDir = ReadText(ini, "DefOpenDir", d.DefOpenDir);
    s.DefAddDir = ReadText(ini, "DefAddDir", d.DefAddDir);
    s.Encryption = ReadByte(ini, "Encryption", d.Encryption) == 1 ? 1 : 0;

    s.ExternalTester = ReadText(ini, "ExternalTester", d.ExternalTester);
}

void SaveToIni(const TarvoSettings& s) {
    SectionWriter w(CurrentIniPath());
    w.Int("TestAfter", s.TestAfter);
    w.Int("Extract_Overwrite", s.Extract_Overwrite);
    w.Bool("ShowComment", s.ShowComment);
    w.Bool("FileInformation", s.FileInformation);
    w.Int("Compression", s.Compression);
    w.Int("MultiTask", s.MultiTask);
    w.Text("FontName", s.FontName);
    w.Int("FontSize", s.FontSize);
    w.Bool("recursedir", s.recursedir);
    w.Bool("storepath", s.storepath);
    w.Text("DefOpenDir", s.DefOpenDir);
    w.Text("DefAddDir", s.DefAddDir);
    w.Int("Encryption", s.Encryption);

    w.Text("ExternalTester", s.ExternalTester);
}

void LoadPlacementFromIni(TarvoSettings& s) {
    const platform::IniFile ini(CurrentIniPath());
    const TarvoSettings d;
    s.MainX = ReadWord(ini, "MainX", d.MainX);
    s.MainY = ReadWord(ini, "MainY", d.MainY);
    s.MainWidth = ReadWord(ini, "MainWidth", d.MainWidth);
    s.MainHeight = ReadWord(ini, "MainHeight", d.MainHeight);
    s.MdiWidth = ReadWord(ini, "MdiWidth", d.MdiWidth);
    s.MdiHeight = ReadWord(ini, "MdiHeight", d.MdiHeight);
    s.Section0 = ReadWord(ini, "Section0", d.Section0);
    s.Section1 = ReadWord(ini, "Section1", d.Section1);
    s.MdiState = ReadBool8(ini, "MdiState", d.MdiState);
}

void SavePlacementToIni(const TarvoSettings& s) {
    SectionWriter w(CurrentIniPath());
    w.Int("MainX", s.MainX);
    w.Int("MainY", s.MainY);
    w.Int("MainWidth", s.MainWidth);
    w.Int("MainHeight", s.MainHeight);
    w.Int("MdiWidth", s.MdiWidth);
    w.Int("MdiHeight", s.MdiHeight);
    w.Int("Section0", s.Section0);
    w.Int("Section1", s.Section1);
    w.Bool("MdiState", s.MdiState);
}

}  // namespace

std::optional<int32_t> ParseIniInteger(const std::string& raw) {
    std::size_t b = 0, e = raw.size();
    while (b < e && std::isspace(static_cast<unsigned char>(raw[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(raw[e - 1]))) --e;
    const std::string text = raw.substr(b, e - b);
    if (text.empty()) return std::nullopt;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || std::isspace(static_cast<unsigned char>(digits[0]))) return std::nullopt;
    if (hex && digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    if (hex && (digits[0] == '-' || digits[0] == '+')) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(digits.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || end != digits.c_str() + digits.size()) return std::nullopt;
    if (hex) {
        if (value > 0xFFFFFFFFLL) return std::nullopt;
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

void InstallIniSettings(const std::string& iniPath) {
    CurrentIniPath() = iniPath;
    SettingsStore& store = SettingsStorage();
    store.loadSettings = LoadFromIni;
    store.saveSettings = SaveToIni;
    store.loadPlacement = LoadPlacementFromIni;
    store.savePlacement = SavePlacementToIni;
}

const std::string& IniPath() { return CurrentIniPath(); }

std::string BesideIni(const std::string& fileName) {
    if (CurrentIniPath().empty()) return fileName;
    return platform::DirectoryOf(CurrentIniPath()) + "/" + fileName;
}
