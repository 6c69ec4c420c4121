// The hidden window that receives the codec libraries' messages during a call
// and answers them on behalf of its TZipFile.
#pragma once

#include "engine/wide_transfer.h"
#include "platform/winmsg.h"

namespace engine {

class TZipFile;

class TZipDialog : public platform::MessageWindow {
public:
    explicit TZipDialog(TZipFile& owner) : zip_(owner) {}
    platform::LRESULT WndProc(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) override;
    TZipFile& Zip() { return zip_; }
    // Starts a library call: its first short write is reported, the ones
    // after it (a library goes on writing) are not.
    void BeginTransfer() { writeFailureShown_ = false; }
    // The bounds of a call for an entry of 4 GiB and more.
    WideTransfer Wide;

private:
    TZipFile& zip_;
    bool writeFailureShown_ = false;
};

}  // namespace engine
