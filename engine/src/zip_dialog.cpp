// Messages from the codec libraries during a call: progress, and the block
// transfers they ask for.
#include "engine/zip_dialog.h"

#include <cerrno>

#include "engine/aes_cipher.h"
#include "engine/zip_file.h"
#include "platform/msgbox.h"

namespace engine {
namespace {

// A cancel request ends the transfer at the next block either way: a read
// that delivers nothing (the mark of a cancelled diskette prompt) ends the
// library's input, a write that takes nothing its output; neither is a disk
// error worth a message.
void AnswerRead(TZipFile& zip, IOBLOCK& block) {
    if (zip.Cancel) {
        block.cbDone = -1;
        return;
    }
    HFILE handle = block.hFile;
    errno = 0;
    long got = block.lpBuffer && block.cbRequested > 0 ? zip.SpanRead(handle, block.lpBuffer, block.cbRequested) : 0;
    const int error = errno;
    // A diskette change gives the rest of the call a new handle.
    if (handle != block.hFile && block.hFile == zip.ExpandArchiveHandle) zip.ExpandArchiveHandle = handle;
    block.hFile = handle;
    block.cbDone = static_cast<std::int32_t>(got < 0 ? -1 : got);
    // AES entries: the library gets the data decrypted (aes_expand.cpp).
    if (zip.ExpandCipher && got > 0)
        zip.ExpandCipher->Decrypt(block.lpBuffer, static_cast<std::size_t>(got));
    // The library asks for no more than the entry still has: anything less is
    // missing data (a cancelled diskette prompt is no fault of the archive).
    if (got < block.cbRequested && !zip.Cancel && !zip.LastTransfer.readShort) {
        zip.LastTransfer.readShort = true;
        zip.LastTransfer.readError = got < 0 ? (error ? error : EIO) : 0;
    }
}

void AnswerWrite(TZipFile& zip, IOBLOCK& block, bool& failureShown) {
    if (zip.Cancel) {
        block.cbDone = 0;
        return;
    }
    errno = 0;
    long written = block.lpBuffer && block.cbRequested > 0 ? _hwrite(block.hFile, block.lpBuffer, block.cbRequested) : 0;
    const int error = errno;
    if (written < 0) written = 0;
    block.cbDone = static_cast<std::int32_t>(written);
    if (written == block.cbRequested) return;
    if (!zip.LastTransfer.writeShort) {
        zip.LastTransfer.writeShort = true;
        zip.LastTransfer.writeError = error ? error : ENOSPC;
    }
    // An extracted file's target is named by the extraction itself.
    if (!zip.ExpandingToTarget && !failureShown) {
        failureShown = true;
        zip.EngineBox(zip.ParentWindow, "Temporary Disk full !", MB_OK | MB_ICONSTOP);
    }
}

}  // namespace

platform::LRESULT TZipDialog::WndProc(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) {
    switch (msg) {
    case UM_PROGRESS:
        zip_.Step("", static_cast<std::uint16_t>(wParam), 100);
        return 0;
    case UM_READBLOCK:
        if (IOBLOCK* block = IoBlockFrom(lParam)) AnswerRead(zip_, *block);
        return 0;
    case UM_WRITEBLOCK:
        if (IOBLOCK* block = IoBlockFrom(lParam)) AnswerWrite(zip_, *block, writeFailureShown_);
        return 0;
    default:
        return 0;
    }
}

}  // namespace engine
