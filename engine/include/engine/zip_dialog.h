// The hidden window that receives the codec libraries' messages during a call
// and answers them on behalf of its TZipFile.
#pragma once

#include "platform/winmsg.h"

namespace engine {

class TZipFile;

class TZipDialog : public platform::MessageWindow {
public:
    explicit TZipDialog(TZipFile& owner) : zip_(owner) {}
    platform::LRESULT WndProc(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) override;
    TZipFile& Zip() { return zip_; }

private:
    TZipFile& zip_;
};

}  // namespace engine
