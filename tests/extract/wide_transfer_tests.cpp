// Entries of 4 GiB and more, whose sizes the decompression library's interface
// cannot carry: the engine's block handlers bound what is read and written.
#include <gtest/gtest.h>

#include "engine/wide_transfer.h"
#include "engine/zip_file.h"
#include "file_text.h"
#include "platform/crc32.h"
#include "platform/scripted_responder.h"
#include "test_support/scratch_dir.h"

using engine::WideTransfer;

namespace {

TEST(WideTransfer, ReadsAndWritesStopAtTheBoundsAndTheCrcCoversWhatWasTaken) {
    WideTransfer wide;
    wide.Begin(100, 50, false, 50, false);
    EXPECT_EQ(wide.ReadRoom(30720), 100);
    wide.Read(100);
    EXPECT_EQ(wide.ReadRoom(30720), 0) << "the entry's data has all been read";

    const std::string out(60, 'z');
    EXPECT_EQ(wide.WriteRoom(40), 40);
    wide.Written(out.data(), 40);
    EXPECT_FALSE(wide.Refused());
    EXPECT_EQ(wide.Percent(), 80);
    EXPECT_EQ(wide.WriteRoom(20), 10) << "only what the size leaves";
    EXPECT_TRUE(wide.Refused());
    wide.Written(out.data(), 10);
    EXPECT_EQ(wide.Crc(), platform::Crc32(0, out.data(), 50));
    EXPECT_EQ(wide.Percent(), 100);

    // Without a bound nothing is refused (and the library's CRC stands).
    wide.Begin(WideTransfer::kNoBound, WideTransfer::kNoBound, true, 0, false);
    EXPECT_EQ(wide.WriteRoom(30720), 30720);
    EXPECT_FALSE(wide.Refused());
    EXPECT_FALSE(wide.OwnsProgress());
    EXPECT_TRUE(wide.Discarding());
}

class WideDialog : public ::testing::Test {
protected:
    WideDialog() : user([](const std::string& what) { ADD_FAILURE() << what; }) {}
    test_support::ScratchDir dir;
    platform::ScriptedResponder user;
    engine::TZipFile zip;
};

TEST_F(WideDialog, TheHandlersServeNoMoreThanTheEntryHasAndTakeNoMoreThanItsSize) {
    extract_test::WriteFile(dir.file("in.bin"), std::string(1000, 'd'));
    HFILE in = _lopen(dir.file("in.bin"), OF_READ);
    HFILE out = _lcreat(dir.file("out.bin"), 0);
    std::vector<std::uint8_t> buffer(30720, 'o');
    zip.Dialog->Wide.Begin(700, 300, false, 300, false);
    IOBLOCK read{0, in, 30720, 0, buffer.data()};
    SendMessage(zip.Dialog.get(), UM_READBLOCK, 0, LParamOf(&read));
    EXPECT_EQ(read.cbDone, 700);
    SendMessage(zip.Dialog.get(), UM_READBLOCK, 0, LParamOf(&read));
    EXPECT_EQ(read.cbDone, 0) << "the end of the entry's data";
    EXPECT_EQ(_llseek(in, 0, FILE_CURRENT), 700);

    // Output past the size is refused as a short write, without a disk-full message.
    IOBLOCK write{0, out, 500, 0, buffer.data()};
    SendMessage(zip.Dialog.get(), UM_WRITEBLOCK, 0, LParamOf(&write));
    EXPECT_EQ(write.cbDone, 300);
    EXPECT_TRUE(user.Boxes().empty());
    std::vector<std::uint16_t> progress;
    zip.OnProgress = [&](engine::TZipFile*, std::uint16_t p) { progress.push_back(p); };
    SendMessage(zip.Dialog.get(), UM_PROGRESS, 0, 0);
    EXPECT_EQ(progress, std::vector<std::uint16_t>{100}) << "the gauge counts the entry's own size";
    zip.Dialog->Wide.End();
    _lclose(in);
    _lclose(out);
    EXPECT_EQ(extract_test::ReadFile(dir.file("out.bin")), std::string(300, 'd'));

    // Testing: the writes come to the handle of no file and are dropped.
    zip.Dialog->Wide.Begin(WideTransfer::kNoBound, 10, true, 10, false);
    IOBLOCK test{0, WideTransfer::kNoFileHandle, 4, 0, buffer.data()};
    SendMessage(zip.Dialog.get(), UM_WRITEBLOCK, 0, LParamOf(&test));
    EXPECT_EQ(test.cbDone, 4);
    zip.Dialog->Wide.End();
}

}  // namespace
