// The 0x9901 field of AES entries as the engine reads it from other tools'
// archives (damaged ones among them) and as it seals its own entries.
#include <gtest/gtest.h>

#include "engine/aes_format.h"

namespace {

using namespace engine;

std::string Block(std::uint16_t id, const std::string& data) {
    std::string b;
    b += static_cast<char>(id & 0xFF);
    b += static_cast<char>(id >> 8);
    b += static_cast<char>(data.size() & 0xFF);
    b += static_cast<char>(data.size() >> 8);
    return b + data;
}

// vendor version, "AE", strength, method
std::string FieldData(std::uint16_t version, const char* vendor, std::uint8_t strength, std::uint16_t method) {
    std::string d;
    d += static_cast<char>(version);
    d += static_cast<char>(version >> 8);
    d += vendor;
    d += static_cast<char>(strength);
    d += static_cast<char>(method);
    d += static_cast<char>(method >> 8);
    return d;
}

TEST(AesField, OnlyASoundFieldMakesAnAesEntry) {
    const std::string timestamp = Block(0x5455, std::string("\x03\x01\x02\x03\x04", 5));
    struct Case {
        const char* what;
        std::string extra;
        bool aes;
    };
    const Case cases[] = {
        {"AE-2, AES-256, deflated, behind another field", timestamp + Block(0x9901, FieldData(2, "AE", 3, 8)), true},
        {"AE-1, AES-128, stored", Block(0x9901, FieldData(1, "AE", 1, 0)), true},
        {"vendor version 3", Block(0x9901, FieldData(3, "AE", 3, 8)), false},
        {"another vendor", Block(0x9901, FieldData(2, "XY", 3, 8)), false},
        {"strength 0", Block(0x9901, FieldData(2, "AE", 0, 8)), false},
        {"strength 4", Block(0x9901, FieldData(2, "AE", 4, 8)), false},
        {"data cut short", Block(0x9901, FieldData(2, "AE", 3, 8).substr(0, 5)), false},
        {"a length beyond the extra field", Block(0x9901, FieldData(2, "AE", 3, 8)).substr(0, 9), false},
        {"no field", timestamp, false},
    };
    for (const auto& c : cases) {
        TZipEntry entry;
        entry.Central.method = kMethodAes;
        entry.Central.flags = kFlagEncrypted;
        entry.SetExtra(c.extra);
        EXPECT_EQ(AesFieldOf(entry).has_value(), c.aes) << c.what;
        // Method 99 that does not say how is the strong encryption that is refused.
        EXPECT_EQ(UsesStrongEncryption(entry), !c.aes) << c.what;
    }
}

TEST(AesField, TheRealMethodAndTheCrcRuleComeFromTheField) {
    TZipEntry entry;
    entry.Central.method = kMethodAes;
    entry.SetExtra(Block(0x9901, FieldData(1, "AE", 2, 8)));
    EXPECT_EQ(ExpandedMethod(entry), 8);
    EXPECT_TRUE(StoresCrc(entry));
    entry.SetExtra(Block(0x9901, FieldData(2, "AE", 2, 0)));
    EXPECT_EQ(ExpandedMethod(entry), 0);
    EXPECT_FALSE(StoresCrc(entry));
    // The same field under another method is no AES entry.
    entry.Central.method = 8;
    EXPECT_EQ(ExpandedMethod(entry), 8);
    EXPECT_TRUE(StoresCrc(entry));
    EXPECT_FALSE(UsesStrongEncryption(entry));
    entry.Central.flags = 0x41;
    EXPECT_TRUE(UsesStrongEncryption(entry));
}

TEST(AesField, SealingAndDroppingRewriteTheHeadersAndKeepOtherFields) {
    const std::string timestamp = Block(0x5455, std::string("\x01\x01\x02\x03\x04", 5));
    TZipEntry entry;
    entry.SetExtra(timestamp);
    entry.Central.extraLength = static_cast<std::uint16_t>(timestamp.size());
    entry.Central.method = kMethodDeflated;
    entry.Central.crc32 = 0x12345678;
    entry.Central.versionNeeded = kVersionNeeded;
    PrepareAesEntry(entry);
    EXPECT_TRUE(IsAesEntry(entry));
    EXPECT_EQ(entry.Central.method, kMethodDeflated) << "the method is known only later";

    SealAesEntry(entry);
    EXPECT_EQ(entry.Central.method, kMethodAes);
    EXPECT_EQ(entry.Central.crc32, 0u);
    EXPECT_EQ(entry.Central.versionNeeded, kVersionNeededAes);
    EXPECT_EQ(entry.Extra(), timestamp + Block(0x9901, FieldData(2, "AE", 3, 8)));
    EXPECT_EQ(entry.Central.extraLength, entry.Extra().size());
    SealAesEntry(entry);
    EXPECT_EQ(ExpandedMethod(entry), 8) << "sealing twice keeps the real method";

    DropAesField(entry);
    EXPECT_EQ(entry.Central.method, kMethodDeflated);
    EXPECT_EQ(entry.Extra(), timestamp);
    EXPECT_EQ(entry.Central.extraLength, timestamp.size());
    EXPECT_EQ(entry.Central.versionNeeded, kVersionNeeded);
}

}  // namespace
