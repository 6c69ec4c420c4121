// The traditional cipher and the encrypted copy.
#include <gtest/gtest.h>

#include "add_fixture.h"
#include "engine/traditional_cipher.h"
#include "platform/crc32.h"
#include "platform/tempfile.h"

namespace addtest {
namespace {

using engine::TraditionalCipher;

TEST(TraditionalCipher, CrcStepMatchesTheZipCrc) {
    const std::string text = "The quick brown fox";
    std::uint32_t reg = 0xFFFFFFFFu;
    for (char c : text) reg = engine::CipherCrcStep(reg, static_cast<std::uint8_t>(c));
    EXPECT_EQ(~reg, platform::Crc32(0, text.data(), text.size()));
}

TEST(TraditionalCipher, DecryptsWhatItEncryptedAndDependsOnThePassword) {
    std::string plain = TextOf(5000);
    std::string data = plain;
    TraditionalCipher(("secret")).Encrypt(reinterpret_cast<std::uint8_t*>(data.data()), data.size());
    EXPECT_NE(data, plain);
    std::string back = data;
    TraditionalCipher("secret").Decrypt(reinterpret_cast<std::uint8_t*>(back.data()), back.size());
    EXPECT_EQ(back, plain);
    std::string wrong = data;
    TraditionalCipher("Secret").Decrypt(reinterpret_cast<std::uint8_t*>(wrong.data()), wrong.size());
    EXPECT_NE(wrong, plain);
}

class EncryptCopyTest : public AddFixture {};

TEST_F(EncryptCopyTest, HeaderCarriesTheCrcAndFreshRandomBytes) {
    const std::string plain = TextOf(70000);  // more than one buffer
    const std::uint32_t crc = platform::Crc32(0, plain.data(), plain.size());
    std::string srcPath = File("src.bin", plain);
    std::vector<std::string> outputs;
    for (int round = 0; round < 2; ++round) {
        HFILE src = _lopen(srcPath, OF_READ);
        std::string outPath;
        HFILE dst = platform::CreateTempFile(outPath);
        ASSERT_TRUE(engine::EncryptCopy(src, dst, static_cast<std::uint32_t>(plain.size()), crc, "pw"));
        _lclose(src);
        _lclose(dst);
        std::string out = ReadBytes(outPath);
        platform::DeleteFile(outPath);
        ASSERT_EQ(out.size(), plain.size() + engine::kEncryptionHeaderSize);
        TraditionalCipher("pw").Decrypt(reinterpret_cast<std::uint8_t*>(out.data()), out.size());
        EXPECT_EQ(static_cast<std::uint8_t>(out[10]), (crc >> 16) & 0xFF);
        EXPECT_EQ(static_cast<std::uint8_t>(out[11]), crc >> 24);
        EXPECT_EQ(out.substr(12), plain);
        outputs.push_back(out.substr(0, 10));
    }
    EXPECT_NE(outputs[0], outputs[1]);
}

TEST_F(EncryptCopyTest, FailsWhenTheSourceIsShorterThanTheCount) {
    std::string srcPath = File("short.bin", "abc");
    HFILE src = _lopen(srcPath, OF_READ);
    std::string outPath;
    HFILE dst = platform::CreateTempFile(outPath);
    EXPECT_FALSE(engine::EncryptCopy(src, dst, 10, 0, "pw"));
    _lclose(src);
    _lclose(dst);
    platform::DeleteFile(outPath);
}

TEST_F(EncryptCopyTest, ZeroCountWritesOnlyTheHeader) {
    std::string srcPath = File("none.bin", "");
    HFILE src = _lopen(srcPath, OF_READ);
    std::string outPath;
    HFILE dst = platform::CreateTempFile(outPath);
    EXPECT_TRUE(engine::EncryptCopy(src, dst, 0, 0x12345678, "pw"));
    _lclose(src);
    _lclose(dst);
    EXPECT_EQ(ReadBytes(outPath).size(), engine::kEncryptionHeaderSize);
    platform::DeleteFile(outPath);
}

}  // namespace
}  // namespace addtest
