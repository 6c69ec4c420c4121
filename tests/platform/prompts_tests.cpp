#include <gtest/gtest.h>

#include "platform/msgbox.h"
#include "platform/prompts.h"
#include "platform/scripted_responder.h"

namespace {

TEST(ScriptedResponder, RecordsBoxesAndAnswersFromTheScript) {
    std::vector<std::string> failures;
    {
        platform::ScriptedResponder user([&](const std::string& w) { failures.push_back(w); });
        user.ExpectBox("Replace ?", IDNO);
        user.ExpectPassword(std::string("secret-longer-than-eight"));
        user.ExpectDiskette(false);
        EXPECT_EQ(MessageBox(nullptr, "Replace ?", "Dromik Ver 1.2", MB_YESNO | MB_ICONQUESTION), IDNO);
        EXPECT_EQ(platform::AskPasswordText({nullptr, 8}), "secret-l") << "cut to the prompt's limit";
        EXPECT_FALSE(platform::AskDiskette({nullptr, 'A', 1, true, "Please insert disk #2", "Dromik Ver 1.2"}));
        ASSERT_EQ(user.Boxes().size(), 1u);
        EXPECT_EQ(user.Boxes()[0].caption, "Dromik Ver 1.2");
        EXPECT_EQ(user.Boxes()[0].icon, MB_ICONQUESTION);
        EXPECT_EQ(user.Boxes()[0].buttons, MB_YESNO);
        EXPECT_EQ(user.Diskettes()[0].disk, 1u);
        EXPECT_TRUE(failures.empty());

        MessageBox(nullptr, "Surprise", "X", MB_OK);
        user.ExpectBox("never shown");
    }
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("Surprise"), std::string::npos);
    EXPECT_NE(failures[1].find("never shown"), std::string::npos);
}

TEST(ScriptedResponder, WrongTextIsReported) {
    std::vector<std::string> failures;
    {
        platform::ScriptedResponder user([&](const std::string& w) { failures.push_back(w); });
        user.ExpectBox("A", IDOK);
        MessageBox(nullptr, "B", "C", MB_OK);
    }
    EXPECT_EQ(failures.size(), 1u);
}

TEST(PromptDefaults, NeverBlock) {
    EXPECT_FALSE(platform::AskPasswordText({nullptr, 80}).has_value());
    EXPECT_FALSE(platform::RunFormatter('A', "PKBACK# 001"));
    int yields = 0;
    auto previous = platform::SetYieldHook([&] { ++yields; });
    platform::YieldMessages();
    platform::SetYieldHook(previous);
    platform::YieldMessages();
    EXPECT_EQ(yields, 1);
}

}  // namespace
