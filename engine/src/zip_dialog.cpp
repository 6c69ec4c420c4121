// Messages from the codec libraries during a call: progress, and the block
// transfers they ask for.
#include "engine/zip_dialog.h"

#include <cerrno>

#include "engine/aes_cipher.h"
#include "engine/zip_file.h"
#include "platform/msgbox.h"

namespace engine {

// A cancel request ends the transfer at the next block either way: a read
// that delivers nothing (the mark of a cancelled diskette prompt) ends the
// library's input, a write that takes nothing its output; neither is a disk
// error worth a message.
void TZipDialog::AnswerRead(IOBLOCK& block) {
    if (zip_.Cancel) {
        block.cbDone = -1;
        return;
    }
    // An entry of 4 GiB and more ends where its data does (wide_transfer.h).
    if (Wide.Active()) {
        block.cbRequested = static_cast<std::int32_t>(Wide.ReadRoom(block.cbRequested));
        if (block.cbRequested == 0) {
            block.cbDone = 0;
            return;
        }
    }
    HFILE handle = block.hFile;
    errno = 0;
    long got = block.lpBuffer && block.cbRequested > 0 ? zip_.SpanRead(handle, block.lpBuffer, block.cbRequested) : 0;
    const int error = errno;
    if (Wide.Active()) Wide.Read(got);
    // A diskette change gives the rest of the call a new handle.
    if (handle != block.hFile && block.hFile == ExpandArchiveHandle) ExpandArchiveHandle = handle;
    block.hFile = handle;
    block.cbDone = static_cast<std::int32_t>(got < 0 ? -1 : got);
    // AES entries: the library gets the data decrypted (aes_expand.cpp).
    if (ExpandCipher && got > 0) ExpandCipher->Decrypt(block.lpBuffer, static_cast<std::size_t>(got));
    // The library asks for no more than the entry still has: anything less is
    // missing data (a cancelled diskette prompt is no fault of the archive).
    if (got < block.cbRequested && !zip_.Cancel && !LastTransfer.readShort) {
        LastTransfer.readShort = true;
        LastTransfer.readError = got < 0 ? (error ? error : EIO) : 0;
    }
}

void TZipDialog::AnswerWrite(IOBLOCK& block) {
    if (zip_.Cancel) {
        block.cbDone = 0;
        return;
    }
    // An entry of 4 GiB and more takes no more than its size; a test drops
    // it (wide_transfer.h). A write cut short by that bound is no disk error.
    const long want = Wide.Active() ? Wide.WriteRoom(block.cbRequested) : block.cbRequested;
    errno = 0;
    long written = 0;
    if (block.lpBuffer && want > 0)
        written = Wide.Active() && Wide.Discarding() ? want : _hwrite(block.hFile, block.lpBuffer, want);
    const int error = errno;
    if (written < 0) written = 0;
    if (Wide.Active()) Wide.Written(block.lpBuffer, written);
    block.cbDone = static_cast<std::int32_t>(written);
    if (written == want) return;
    if (!LastTransfer.writeShort) {
        LastTransfer.writeShort = true;
        LastTransfer.writeError = error ? error : ENOSPC;
    }
    // An extracted file's target is named by the extraction itself.
    if (!ExpandingToTarget && !writeFailureShown_) {
        writeFailureShown_ = true;
        zip_.EngineBox(zip_.ParentWindow, "Temporary Disk full !", MB_OK | MB_ICONSTOP);
    }
}

platform::LRESULT TZipDialog::WndProc(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) {
    switch (msg) {
    case UM_PROGRESS:
        zip_.Step("", Wide.OwnsProgress() ? Wide.Percent() : static_cast<std::uint16_t>(wParam), 100);
        return 0;
    case UM_READBLOCK:
        if (IOBLOCK* block = IoBlockFrom(lParam)) AnswerRead(*block);
        return 0;
    case UM_WRITEBLOCK:
        if (IOBLOCK* block = IoBlockFrom(lParam)) AnswerWrite(*block);
        return 0;
    default:
        return 0;
    }
}

}  // namespace engine
