#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "platform/codepage.h"
#include "platform/crc32.h"
#include "platform/volume_label.h"
#include "platform/zip_names.h"

namespace {

TEST(Cp437, EveryByteRoundTripsThroughUtf8) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    std::string utf8 = platform::Cp437ToUtf8(all);
    EXPECT_TRUE(platform::IsValidUtf8(utf8));
    auto back = platform::Utf8ToCp437(utf8);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(Cp437, KnownCharactersAndGaps) {
    EXPECT_EQ(platform::Cp437ToUtf8("caf\x82"), "caf\xC3\xA9");      // é
    EXPECT_EQ(platform::Cp437ToUtf8("\xE1"), "\xC3\x9F");            // ß
    EXPECT_EQ(platform::Cp437ToUtf8("\xC9"), "\xE2\x95\x94");        // ╔
    EXPECT_FALSE(platform::Utf8ToCp437("\xE2\x82\xAC").has_value()); // € is not in CP437
    EXPECT_FALSE(platform::Utf8ToCp437("\xC3").has_value());         // cut sequence
}

TEST(Utf8, RejectsMalformedForms) {
    EXPECT_TRUE(platform::IsValidUtf8("plain \xC3\xA9 \xF0\x9F\x98\x80"));
    for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE2\x82"})
        EXPECT_FALSE(platform::IsValidUtf8(bad)) << bad;
}

// Labels as DOS keeps them: upper case, 11 characters, no character DOS
// refuses (nor one beyond ASCII, which the FAT checkers take for damage); a
// refusal names the character whole.
TEST(VolumeLabels, AreUpperCaseElevenCharactersOrRefused) {
    struct Case {
        const char* given;
        const char* label;    // the bytes kept; null when refused
        const char* refused;  // the character named then
    };
    const Case cases[] = {
        {"backup", "BACKUP", ""},
        {"  Two Words  ", "TWO WORDS", ""},
        {"PKBACK# 001", "PKBACK# 001", ""},
        {"ABCDEFGHIJKLMN", "ABCDEFGHIJK", ""},
        {"ABCDEFGHIJK\u00e9", "ABCDEFGHIJK", ""},  // a character past the 11th is cut whole
        {"ABCDEFGHIJ ", "ABCDEFGHIJ", ""},
        {"   ", "", ""},
        {"A.B", nullptr, "."},
        {"A*B", nullptr, "*"},
        {"x?", nullptr, "?"},
        {"a/b", nullptr, "/"},
        {"a\\b", nullptr, "\\"},
        {"a:b", nullptr, ":"},
        {"a|b", nullptr, "|"},
        {"TAB\tX", nullptr, "\t"},
        {"ABCDEFGHIJ\u00e9", nullptr, "\u00e9"},
        {"\u20ac100", nullptr, "\u20ac"},
        {"\u65e5\u672c", nullptr, "\u65e5"},
        {"bad\xff", nullptr, "\xff"},
    };
    for (const auto& c : cases) {
        std::string refused;
        const auto label = platform::DosVolumeLabel(c.given, &refused);
        if (c.label) {
            EXPECT_EQ(label, std::optional<std::string>(c.label)) << c.given;
        } else {
            EXPECT_FALSE(label) << c.given;
            EXPECT_EQ(refused, c.refused) << c.given;
        }
    }
    EXPECT_EQ(platform::RefusedLabelText("*"), "A volume label cannot hold \"*\" !");
}

TEST(Crc32, CheckValue) {
    EXPECT_EQ(platform::Crc32(0, "123456789", 9), 0xCBF43926u);
    std::uint32_t running = platform::Crc32(0, "1234", 4);
    EXPECT_EQ(platform::Crc32(running, "56789", 5), 0xCBF43926u);
}

TEST(Crc32, AgreesWithZlibAtEveryAlignmentAndSplit) {
    // The eight-byte steps and the byte-wise tail meet at every offset and length.
    std::string data(4096 + 13, '\0');
    std::uint32_t x = 12345;
    for (char& c : data) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    for (std::size_t start : {0u, 1u, 3u, 7u})
        for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 4096u}) {
            const auto* p = reinterpret_cast<const Bytef*>(data.data() + start);
            const std::uint32_t want = static_cast<std::uint32_t>(crc32(0, p, static_cast<uInt>(length)));
            EXPECT_EQ(platform::Crc32(0, data.data() + start, length), want) << start << "+" << length;
            const std::size_t split = length / 3;
            EXPECT_EQ(platform::Crc32(platform::Crc32(0, data.data() + start, split), data.data() + start + split,
                                      length - split),
                      want)
                << start << "+" << length << " in two pieces";
        }
}

std::string UnicodePathField(const std::string& stored, const std::string& utf8, std::uint32_t crcAdjust = 0) {
    std::uint32_t crc = platform::Crc32(0, stored.data(), stored.size()) ^ crcAdjust;
    std::string data = "\x01";
    for (int i = 0; i < 4; ++i) data += static_cast<char>(crc >> (8 * i));
    data += utf8;
    std::string field = "\x75\x70";
    field += static_cast<char>(data.size() & 0xFF);
    field += static_cast<char>(data.size() >> 8);
    return field + data;
}

TEST(EntryNames, ReadingRule) {
    const std::string e = "caf\xC3\xA9.txt";  // UTF-8
    const std::string replaced = "caf\xEF\xBF\xBD.txt";  // U+FFFD for the byte that is no UTF-8
    struct Case {
        const char* what;
        std::string stored;
        std::uint16_t flags;
        std::uint8_t host;
        std::string extra;
        std::string expected;
        bool raw;  // extracted under its own bytes
    } cases[] = {
        {"bit 11 means UTF-8", e, 0x0800, 0, "", e, false},
        {"CP437 from DOS", "caf\x82.txt", 0, 0, "", e, false},
        {"Unix bytes that are UTF-8", e, 0, 3, "", e, false},
        {"Unix bytes that are not UTF-8 are shown replaced", "caf\xE9.txt", 0, 3, "", replaced, true},
        {"marked UTF-8 on Unix that is none", "caf\xE9.txt", 0x0800, 3, "", replaced, true},
        {"Unix bytes with a Unicode Path field", "caf\xE9.txt", 0, 3, UnicodePathField("caf\xE9.txt", e), e, false},
        {"DOS host ignores UTF-8 look-alikes", e, 0, 0, "", platform::Cp437ToUtf8(e), false},
        {"Unicode Path field with matching CRC", "caf_.txt", 0, 0, UnicodePathField("caf_.txt", e), e, false},
        {"Unicode Path field with stale CRC", "caf_.txt", 0, 0, UnicodePathField("caf_.txt", e, 1), "caf_.txt", false},
        {"damaged extra field is ignored", "a.txt", 0, 0, std::string("\x75\x70\xFF\x00\x01", 5), "a.txt", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::DecodeEntryName(c.stored, c.flags, c.host, c.extra), c.expected) << c.what;
        EXPECT_EQ(platform::IsRawHostName(c.stored, c.flags, c.host, c.extra), c.raw) << c.what;
    }
}

TEST(EntryNames, WritingRuleKeepsEveryName) {
    const struct {
        const char* what;
        std::string name;
        bool marked;
        std::string shown;  // read back as an entry made here (Unix)
    } cases[] = {
        {"ASCII as it is", "DOCS/READ.ME", false, "DOCS/READ.ME"},
        {"a CP437 letter goes in as UTF-8 all the same", "caf\xC3\xA9.txt", true, "caf\xC3\xA9.txt"},
        {"beyond CP437", "\xE2\x82\xAC.txt", true, "\xE2\x82\xAC.txt"},
        {"host bytes that are no UTF-8 stay as they are, unmarked", "caf\x82.txt", false, "caf\xEF\xBF\xBD.txt"},
    };
    for (const auto& c : cases) {
        auto s = platform::EncodeEntryName(c.name);
        EXPECT_EQ(s.bytes, c.name) << c.what;
        EXPECT_EQ(s.utf8, c.marked) << c.what;
        EXPECT_EQ(platform::DecodeEntryName(s.bytes, s.utf8 ? 0x0800 : 0, 3, ""), c.shown) << c.what;
    }
}

}  // namespace
