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
void AnswerRead(TZipFile& zip, WideTransfer& wide, IOBLOCK& block) {
    if (zip.Cancel) {
        block.cbDone = -1;
        return;
    }
    // An entry of 4 GiB and more ends where its data does (wide_transfer.h).
    if (wide.Active()) {
        block.cbRequested = static_cast<std::int32_t>(wide.ReadRoom(block.cbRequested));
        if (block.cbRequested == 0) {
            block.cbDone = 0;
            return;
        }
    }
    HFILE handle = block.hFile;
    errno = 0;
    long got = block.lpBuffer && block.cbRequested > 0 ? zip.SpanRead(handle, block.lpBuffer, block.cbRequested) : 0;
    const int error = errno;
    if (wide.Active()) wide.Read(got);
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

void AnswerWrite(TZipFile& zip, WideTransfer& wide, IOBLOCK& block, bool& failureShown) {
    if (zip.Cancel) {
        block.cbDone = 0;
        return;
    }
    // An entry of 4 GiB and more takes no more than its size; a test drops
    // it (wide_transfer.h). A write cut short by that bound is no disk error.
    const long want = wide.Active() ? wide.WriteRoom(block.cbRequested) : block.cbRequested;
    errno = 0;
    long written = 0;
    if (block.lpBuffer && want > 0)
        written = wide.Active() && wide.Discarding() ? want : _hwrite(block.hFile, block.lpBuffer, want);
    const int error = errno;
    if (written < 0) written = 0;
    if (wide.Active()) wide.Written(block.lpBuffer, written);
    block.cbDone = static_cast<std::int32_t>(written);
    if (written == want) return;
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
        zip_.Step("", Wide.OwnsProgress() ? Wide.Percent() : static_cast<std::uint16_t>(wParam), 100);
        return 0;
    case UM_READBLOCK:
        if (IOBLOCK* block = IoBlockFrom(lParam)) AnswerRead(zip_, Wide, *block);
        return 0;
    case UM_WRITEBLOCK:
        if (IOBLOCK* block = IoBlockFrom(lParam)) AnswerWrite(zip_, Wide, *block, writeFailureShown_);
        return 0;
    default:
        return 0;
    }
}

}  // namespace engine
