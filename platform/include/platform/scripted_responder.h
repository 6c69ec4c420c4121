// A stand-in user for tests: installs every prompt hook, records what each box
// showed and answers from a script. Anything the script did not expect, and any
// answer left unused at the end, is reported through the failure callback.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "platform/prompts.h"

namespace platform {

class ScriptedResponder {
public:
    struct Box {
        HWND owner;
        std::string text;
        std::string caption;
        unsigned icon;
        unsigned buttons;
    };
    using Failure = std::function<void(const std::string& what)>;

    explicit ScriptedResponder(Failure onUnexpected);
    ~ScriptedResponder();
    ScriptedResponder(const ScriptedResponder&) = delete;
    ScriptedResponder& operator=(const ScriptedResponder&) = delete;

    // The next box must show `text` exactly (an empty text accepts any) and gets `answer`.
    void ExpectBox(std::string text, int answer = IDOK);
    void ExpectPassword(std::optional<std::string> answer);
    void ExpectDiskette(bool answer);

    const std::vector<Box>& Boxes() const { return boxes_; }
    const std::vector<PasswordRequest>& Passwords() const { return passwords_; }
    const std::vector<DisketteRequest>& Diskettes() const { return diskettes_; }
    void Clear();

private:
    int OnBox(const MessageBoxRequest& request);

    Failure fail_;
    std::deque<std::pair<std::string, int>> boxScript_;
    std::deque<std::optional<std::string>> passwordScript_;
    std::deque<bool> disketteScript_;
    std::vector<Box> boxes_;
    std::vector<PasswordRequest> passwords_;
    std::vector<DisketteRequest> diskettes_;
    MessageBoxHook previousBox_;
    PasswordHook previousPassword_;
    DisketteHook previousDiskette_;
};

}  // namespace platform
