#include <gtest/gtest.h>

#include <vector>

#include "platform/msgbox.h"
#include "platform/winmsg.h"

namespace {

class RecordingWindow : public platform::MessageWindow {
public:
    platform::LRESULT WndProc(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) override {
        if (msg == UM_READBLOCK) {
            IOBLOCK* block = IoBlockFrom(lParam);
            block->cbDone = block->cbRequested / 2;
            block->hFile = 77;
        }
        seen.push_back({msg, wParam});
        return 5;
    }
    std::vector<std::pair<platform::UINT, platform::WPARAM>> seen;
};

TEST(WindowMessages, SendIsSynchronousAndTheHandlerFillsTheBlock) {
    RecordingWindow window;
    IOBLOCK block{LowWord(&window), 3, 100, 0, nullptr};
    EXPECT_EQ(SendMessage(&window, UM_READBLOCK, 0, LParamOf(&block)), 5);
    EXPECT_EQ(block.cbDone, 50);
    EXPECT_EQ(block.hFile, 77);
    SendMessage(&window, UM_PROGRESS, 42, 0);
    ASSERT_EQ(window.seen.size(), 2u);
    EXPECT_EQ(window.seen[1].first, 1034u);
    EXPECT_EQ(window.seen[1].second, 42u);
    EXPECT_EQ(SendMessage(nullptr, UM_PROGRESS, 1, 0), 0);
}

TEST(MessageBoxes, HookSeesEveryFieldAndAnswers) {
    platform::MessageBoxRequest seen{};
    auto previous = platform::SetMessageBoxHook([&](const platform::MessageBoxRequest& r) {
        seen = r;
        return IDYES;
    });
    EXPECT_EQ(MessageBox(nullptr, "Overwrite ?", "Dromik Ver 1.2", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(seen.text, "Overwrite ?");
    EXPECT_EQ(seen.caption, "Dromik Ver 1.2");
    EXPECT_EQ(seen.type, MB_YESNO | MB_ICONQUESTION);
    platform::SetMessageBoxHook(previous);
}

TEST(MessageBoxes, WithoutAHookTheSafeAnswerIsGiven) {
    auto previous = platform::SetMessageBoxHook(nullptr);
    EXPECT_EQ(MessageBox(nullptr, "q", "c", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "q", "c", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, "q", "c", MB_OK | MB_ICONSTOP), IDOK);
    platform::SetMessageBoxHook(previous);
}

}  // namespace
