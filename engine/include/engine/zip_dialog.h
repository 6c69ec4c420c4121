// The hidden window that receives the codec libraries' messages during a call
// and answers them on behalf of its TZipFile.
#pragma once

#include "engine/wide_transfer.h"
#include "platform/files.h"
#include "platform/winmsg.h"

namespace engine {

class TZipFile;
class AesEntryCipher;

// What the block transfers of a codec call ran into: a read that fell short
// of what the library asked for (errno, 0 when the file just ended) and a
// write that did (errno).
struct TransferFaults {
    bool readShort = false;
    int readError = 0;
    bool writeShort = false;
    int writeError = 0;
};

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

    // The state of the expanding call in progress, kept by the handlers.
    // The archive handle of the call (HFILE_ERROR between calls), which a
    // diskette change during the call replaces.
    HFILE ExpandArchiveHandle = HFILE_ERROR;
    // What the transfers of the last Expand ran into.
    TransferFaults LastTransfer;
    // Set while Expand writes an extracted file: a short write is then the
    // target's fault, which the extraction reports naming the file, not a
    // temporary file's.
    bool ExpandingToTarget = false;
    // The cipher the read handler decrypts through while ExpandAes runs.
    AesEntryCipher* ExpandCipher = nullptr;

private:
    // UM_READBLOCK and UM_WRITEBLOCK.
    void AnswerRead(IOBLOCK& block);
    void AnswerWrite(IOBLOCK& block);

    TZipFile& zip_;
    bool writeFailureShown_ = false;
};

}  // namespace engine
