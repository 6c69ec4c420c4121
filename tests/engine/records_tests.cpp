#include <gtest/gtest.h>

#include "engine/attribute_text.h"
#include "engine/zip_entry.h"
#include "engine/zip_records.h"

namespace {

using namespace engine;

TEST(Records, CentralHeaderRoundTripsFieldByField) {
    CentralHeader h;
    h.versionMadeBy = 0x14;
    h.hostSystem = 10;
    h.versionNeeded = 0x14;
    h.versionNeededHost = 10;
    h.flags = 0x0807;
    h.method = 8;
    h.time = 0x6DAF;
    h.date = 0x52CF;
    h.crc32 = 0xDEADBEEF;
    h.compressedSize = 0x01020304;
    h.uncompressedSize = 0x0A0B0C0D;
    h.nameLength = 12;
    h.extraLength = 9;
    h.commentLength = 3;
    h.diskNumberStart = 2;
    h.internalAttributes = 1;
    h.externalAttributes = 0x81A40020;
    h.localHeaderOffset = 0x11223344;
    auto bytes = SerializeCentralHeader(h);
    EXPECT_EQ(bytes[0], 0x50);
    EXPECT_EQ(bytes[3], 0x02);
    EXPECT_EQ(bytes[16], 0xEF) << "CRC little-endian at 16";
    EXPECT_EQ(bytes[42], 0x44) << "offset at 42";
    CentralHeader back = ParseCentralHeader(bytes);
    EXPECT_EQ(SerializeCentralHeader(back), bytes);
    EXPECT_EQ(back.externalAttributes, 0x81A40020u);
    EXPECT_EQ(back.localHeaderOffset, 0x11223344u);
}

TEST(Records, LocalHeaderFromAnEntry) {
    CentralHeader e;
    e.versionMadeBy = 0x13;
    e.flags = 7;
    e.method = 8;
    e.crc32 = 0x12345678;
    e.compressedSize = 112;
    e.uncompressedSize = 100;
    e.nameLength = 5;
    e.extraLength = 4;
    LocalHeader l = LocalHeaderFor(e);
    EXPECT_EQ(l.versionNeeded, 0x13) << "every local header says 19";
    EXPECT_EQ(l.versionNeededHost, 0);
    auto bytes = SerializeLocalHeader(l);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PK\x03\x04");
    LocalHeader back = ParseLocalHeader(bytes);
    EXPECT_EQ(back.flags, 7);
    EXPECT_EQ(back.compressedSize, 112u);
    EXPECT_EQ(back.extraLength, 4);
}

TEST(Records, EmptyEndRecordIsTwentyTwoBytes) {
    auto bytes = SerializeEndRecord(EndRecord{});
    std::string expected("PK\x05\x06", 4);
    expected.append(18, '\0');
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST(Records, MethodDisplayNames) {
    struct { std::uint16_t method, flags; const char* name; } cases[] = {
        {0, 0, "Stored"}, {1, 0, "Shrunk"}, {2, 0, "Reduced-1"}, {3, 0, "Reduced-2"}, {4, 0, "Reduced-3"},
        {5, 0, "Reduced-4"}, {6, 0, "Imploded"}, {7, 0, "Tokenized"}, {8, 7, "Deflated(S)"},
        {8, 5, "Deflated(F)"}, {8, 3, "Deflated(X)"}, {8, 1, "Deflated(N)"}, {8, 0x0800, "Deflated(N)"},
        {9, 0, "Deflate64"}, {12, 0, "BZip2"}, {14, 2, "LZMA"}, {93, 0, "Zstandard"}, {95, 0, "XZ"}, {98, 0, "PPMd"},
        {10, 0, "Unknown"}, {99, 0, "Unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(MethodDisplayName(c.method, c.flags), c.name) << c.method << "/" << c.flags;
}

TEST(Records, LevelFlags) {
    EXPECT_EQ(LevelFlags(1), 6);
    EXPECT_EQ(LevelFlags(3), 4);
    EXPECT_EQ(LevelFlags(6), 0);
    EXPECT_EQ(LevelFlags(9), 2);
    EXPECT_EQ(LevelFlags(5), 0);
}

TEST(Records, Zip64Markers) {
    CentralHeader h;
    h.compressedSize = 0xFFFFFFFF;
    EXPECT_TRUE(CentralHeaderNeedsZip64(h, std::string("\x01\x00\x08\x00", 4) + std::string(8, '\0')));
    EXPECT_FALSE(CentralHeaderNeedsZip64(h, "")) << "a real size of 4 GiB - 1 without Zip64 data";
    h.compressedSize = 10;
    EXPECT_FALSE(CentralHeaderNeedsZip64(h, std::string("\x01\x00\x00\x00", 4))) << "harmless Zip64 block";
    EndRecord r;
    r.totalEntries = 0xFFFF;
    EXPECT_TRUE(EndRecordHasZip64Markers(r));
}

TEST(Names, SeparatorsAndCharacterSets) {
    EXPECT_EQ(DisplayNameFromStored("DOCS/READ.ME", 0, 0, ""), "DOCS\\READ.ME");
    TZipEntry e;
    SetEntryName(e, "DOCS\\READ.ME");
    EXPECT_EQ(e.StoredName(), "DOCS/READ.ME");
    EXPECT_EQ(e.Central.nameLength, 12);
    EXPECT_EQ(e.Central.flags & 0x0800, 0);
    SetEntryName(e, "\xE2\x82\xAC\\x");
    EXPECT_EQ(e.StoredName(), "\xE2\x82\xAC/x");
    EXPECT_EQ(e.Central.flags & 0x0800, 0x0800) << "a name CP437 lacks is stored as UTF-8";
    EXPECT_EQ(TitleOf("DOCS\\READ.ME"), "READ.ME");
    EXPECT_EQ(TitleOf("DOCS\\"), "");
}

TEST(Names, LongNamesKeepEveryCharacter) {
    const struct {
        std::string stored;
        std::size_t displayBytes;
    } cases[] = {
        {std::string(300, 'a'), 300},
        {std::string(300, '\x82'), 600},  // CP437 é: two bytes each in UTF-8
        {std::string(65535, 'z'), 65535},
    };
    for (const auto& c : cases) {
        const std::string display = DisplayNameFromStored(c.stored, 0, 0, "");
        EXPECT_EQ(display.size(), c.displayBytes);
        TZipEntry e;
        SetEntryName(e, display);
        EXPECT_EQ(e.DisplayName(), display) << "a name set from its display form stays whole";
    }
}

TEST(AttributeText, InfoPanelLetters) {
    EXPECT_EQ(AttributeText(true, 0x20), "*---a--");
    EXPECT_EQ(AttributeText(false, 0x3F), "-rshaDV");
    EXPECT_EQ(AttributeText(false, 0), "-------");
}

}  // namespace
