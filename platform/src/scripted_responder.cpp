#include "platform/scripted_responder.h"

#include <utility>

namespace platform {

ScriptedResponder::ScriptedResponder(Failure onUnexpected) : fail_(std::move(onUnexpected)) {
    previousBox_ = SetMessageBoxHook([this](const MessageBoxRequest& r) { return OnBox(r); });
    previousPassword_ = SetPasswordHook([this](const PasswordRequest& r) -> std::optional<std::string> {
        passwords_.push_back(r);
        if (passwordScript_.empty()) {
            fail_("unexpected password prompt");
            return std::nullopt;
        }
        auto answer = passwordScript_.front();
        passwordScript_.pop_front();
        return answer;
    });
    previousDiskette_ = SetDisketteHook([this](const DisketteRequest& r) {
        diskettes_.push_back(r);
        if (disketteScript_.empty()) {
            fail_("unexpected diskette prompt: " + r.text);
            return false;
        }
        bool answer = disketteScript_.front();
        disketteScript_.pop_front();
        return answer;
    });
}

ScriptedResponder::~ScriptedResponder() {
    SetMessageBoxHook(std::move(previousBox_));
    SetPasswordHook(std::move(previousPassword_));
    SetDisketteHook(std::move(previousDiskette_));
    for (auto& [text, answer] : boxScript_) fail_("expected box never shown: " + text);
    if (!passwordScript_.empty()) fail_("expected password prompt never shown");
    if (!disketteScript_.empty()) fail_("expected diskette prompt never shown");
}

void ScriptedResponder::ExpectBox(std::string text, int answer) { boxScript_.emplace_back(std::move(text), answer); }
void ScriptedResponder::ExpectPassword(std::optional<std::string> answer) { passwordScript_.push_back(std::move(answer)); }
void ScriptedResponder::ExpectDiskette(bool answer) { disketteScript_.push_back(answer); }

void ScriptedResponder::Clear() {
    boxes_.clear();
    passwords_.clear();
    diskettes_.clear();
}

int ScriptedResponder::OnBox(const MessageBoxRequest& r) {
    boxes_.push_back({r.owner, r.text, r.caption, r.type & MB_ICON_MASK, r.type & MB_BUTTONS_MASK});
    if (boxScript_.empty()) {
        fail_("unexpected box [" + r.caption + "]: " + r.text);
        return (r.type & MB_BUTTONS_MASK) == MB_OK ? IDOK : IDCANCEL;
    }
    auto [text, answer] = boxScript_.front();
    boxScript_.pop_front();
    if (!text.empty() && text != r.text) fail_("box shows \"" + r.text + "\", expected \"" + text + "\"");
    return answer;
}

}  // namespace platform
