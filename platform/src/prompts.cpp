#include "platform/prompts.h"

#include <utility>

#include "platform/msgbox.h"

namespace platform {
namespace {

template <typename Hook>
Hook& Slot() {
    static Hook hook;
    return hook;
}

}  // namespace

PasswordHook SetPasswordHook(PasswordHook hook) { return std::exchange(Slot<PasswordHook>(), std::move(hook)); }

std::optional<std::string> AskPasswordText(const PasswordRequest& request) {
    auto& hook = Slot<PasswordHook>();
    if (!hook) return std::nullopt;
    auto answer = hook(request);
    if (answer && answer->size() > request.maxLength) answer->resize(request.maxLength);
    return answer;
}

DisketteHook SetDisketteHook(DisketteHook hook) { return std::exchange(Slot<DisketteHook>(), std::move(hook)); }

bool AskDiskette(const DisketteRequest& request) {
    auto& hook = Slot<DisketteHook>();
    if (hook) return hook(request);
    return MessageBox(request.owner, request.text, request.caption, MB_OKCANCEL) == IDOK;
}

FormatterHook SetFormatterHook(FormatterHook hook) { return std::exchange(Slot<FormatterHook>(), std::move(hook)); }

bool RunFormatter(char drive, const std::string& label) {
    auto& hook = Slot<FormatterHook>();
    return hook ? hook(drive, label) : false;
}

YieldHook SetYieldHook(YieldHook hook) { return std::exchange(Slot<YieldHook>(), std::move(hook)); }

void YieldMessages() {
    auto& hook = Slot<YieldHook>();
    if (hook) hook();
}

}  // namespace platform
