// The codec bridge: the version check, and how TZipDialog answers the
// decompression library's requests.
#include <gtest/gtest.h>

#include "engine/codec_bridge.h"
#include "engine/zip_file.h"
#include "file_text.h"
#include "platform/crc32.h"
#include "platform/file_faults.h"
#include "platform/scripted_responder.h"
#include "test_support/scratch_dir.h"
#include "test_support/zip_builder.h"

using namespace extract_test;
using test_support::ScratchDir;

namespace {

std::int16_t Version11() { return 11; }
std::int16_t Version12() { return 12; }

// Puts the real entry points back after a test replaced some.
struct CodecsRestored {
    ~CodecsRestored() { engine::Codecs() = engine::LinkedCodecs(); }
};

class BridgeFixture : public ::testing::Test {
protected:
    BridgeFixture() : user([](const std::string& what) { ADD_FAILURE() << what; }) {}
    ScratchDir dir;
    platform::ScriptedResponder user;
    engine::TZipFile zip;
    CodecsRestored restore;
};

TEST_F(BridgeFixture, WrongLibraryVersionsStopEveryOpen) {
    struct Case {
        std::int16_t (*unzip)();
        std::int16_t (*zipv)();
        const char* text;
    };
    for (const Case c : {Case{Version11, Version12, "Wrong version of VELUNPACK.DLL !"},
                         Case{Version11, Version11, "Wrong version of VELUNPACK.DLL !"},
                         Case{Version12, Version11, "Wrong version of VELPACK.DLL !"}}) {
        engine::Codecs().UnzipVersion = c.unzip;
        engine::Codecs().ZipVersion = c.zipv;
        user.ExpectBox(c.text);
        // No file is touched: the archive does not even exist.
        EXPECT_FALSE(zip.Open(dir.file("missing.zip")));
        ASSERT_FALSE(user.Boxes().empty());
        EXPECT_EQ(user.Boxes().back().caption, "Error");
        EXPECT_EQ(user.Boxes().back().icon, MB_ICONSTOP);
        EXPECT_EQ(user.Boxes().back().owner, nullptr);
    }
    engine::Codecs() = engine::LinkedCodecs();
    EXPECT_TRUE(zip.CheckLibraries());
}

TEST_F(BridgeFixture, ReadRequestsAreFilledAndShortWritesReported) {
    const std::string data(50000, 'q');
    WriteFile(dir.file("in.bin"), data);
    HFILE in = _lopen(dir.file("in.bin"), OF_READ);
    HFILE out = _lcreat(dir.file("out.bin"), 0);
    std::vector<std::uint8_t> buffer(40000);
    IOBLOCK read{0, in, 40000, 0, buffer.data()};
    SendMessage(zip.Dialog.get(), UM_READBLOCK, 0, LParamOf(&read));
    EXPECT_EQ(read.cbDone, 40000);
    EXPECT_EQ(read.hFile, in);

    IOBLOCK write{0, out, 40000, 0, buffer.data()};
    SendMessage(zip.Dialog.get(), UM_WRITEBLOCK, 0, LParamOf(&write));
    EXPECT_EQ(write.cbDone, 40000);
    {
        platform::faults::ScopedFaults faults;
        platform::faults::ShortWriteAt(1, 100);
        user.ExpectBox("Temporary Disk full !");
        SendMessage(zip.Dialog.get(), UM_WRITEBLOCK, 0, LParamOf(&write));
        EXPECT_EQ(write.cbDone, 100);
        ASSERT_EQ(user.Boxes().size(), 1u);
        EXPECT_EQ(user.Boxes()[0].caption, "Dromik Ver 1.2");
        EXPECT_EQ(user.Boxes()[0].icon, MB_ICONSTOP);
    }
    std::vector<std::uint16_t> progress;
    zip.OnProgress = [&](engine::TZipFile*, std::uint16_t p) { progress.push_back(p); };
    SendMessage(zip.Dialog.get(), UM_PROGRESS, 37, 0);
    EXPECT_EQ(progress, std::vector<std::uint16_t>{37});
    _lclose(in);
    _lclose(out);
}

TEST_F(BridgeFixture, ExpandTestsWithoutOutputAndStopsOnAFullDisk) {
    const std::string data(100000, 'x');
    WriteFile(dir.file("member.bin"), data);
    HFILE in = _lopen(dir.file("member.bin"), OF_READ);
    std::uint32_t crc = 0;
    EXPECT_TRUE(zip.Expand(in, 0, 100000, 100000, 0, 0, crc, ""));
    EXPECT_EQ(crc, platform::Crc32(0, data.data(), data.size()));
    EXPECT_EQ(zip.Dialog->ExpandArchiveHandle, HFILE_ERROR);

    _llseek(in, 0, FILE_BEGIN);
    HFILE out = _lcreat(dir.file("out.bin"), 0);
    platform::faults::ScopedFaults faults;
    platform::faults::FailAllWrites();
    user.ExpectBox("Temporary Disk full !");  // once: later blocks are dropped by the library
    EXPECT_FALSE(zip.Expand(in, out, 100000, 100000, 0, 0, crc, ""));
    _lclose(in);
    _lclose(out);
}

// A size of 4 GiB and more goes to the library as -1, which then checks
// nothing on that side: the engine holds what came out to the entry's size.
TEST_F(BridgeFixture, AnOutputOf4GiBAndMoreIsHeldToTheEntrysSize) {
    const std::string member = testzip::DeflateStoredBlocks("hello");
    WriteFile(dir.file("member.bin"), member);
    for (std::uint64_t declared : {std::uint64_t{5} << 30, std::uint64_t{0xFFFFFFFF}}) {
        SCOPED_TRACE(declared);
        HFILE in = _lopen(dir.file("member.bin"), OF_READ);
        std::uint32_t crc = 0;
        EXPECT_FALSE(zip.Expand(in, 0, member.size(), declared, 8, 0, crc, ""));
        EXPECT_EQ(zip.LastDecode.result, VELUNPACK_SHORT_OUTPUT);
        EXPECT_EQ(crc, platform::Crc32(0, "hello", 5));
        _lclose(in);
    }
}

}  // namespace
