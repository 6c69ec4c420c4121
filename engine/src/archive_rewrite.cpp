#include "archive_rewrite.h"

#include <cerrno>

#include "platform/msgbox.h"
#include "platform/replace_file.h"
#include "platform/tempfile.h"
#include "write_support.h"

namespace engine {
namespace {

constexpr const char* kNoRoom = "Not enough room on target drive !";
constexpr const char* kInUse = "Zip file is being changed by another program, try again later !";
constexpr const char* kChanged = "Zip file was changed by another program, open it again !";

}  // namespace

ArchiveRewrite::ArchiveRewrite(TZipFile& zip, std::uint64_t expectedSize) : zip_(zip) {
    if (platform::IsHostPath(zip_.ArchiveName)) {
        beside_ = true;
        if (!StartBeside(expectedSize)) lock_.Release();
        return;
    }
    handle_ = platform::CreateTempFile(path_, "FSY");
    if (!Ok()) zip_.EngineBox(zip_.ParentWindow, kDiskErrorText, MB_OK | MB_ICONSTOP);
    else platform::BufferWrites(handle_, kRewriteBufferSize);
}

bool ArchiveRewrite::StartBeside(std::uint64_t expectedSize) {
    target_ = platform::ResolvedPath(zip_.ArchiveName);
    auto refuse = [&](const std::string& text) {
        zip_.EngineBox(zip_.ParentWindow, text, MB_OK | MB_ICONSTOP);
        return false;
    };
    switch (lock_.TryLock(target_)) {
    case platform::FileLock::Result::Held:
        return refuse(kInUse);
    case platform::FileLock::Result::Locked:
        if (zip_.ArchiveIdentity && lock_.Identity() != zip_.ArchiveIdentity) return refuse(kChanged);
        break;
    case platform::FileLock::Result::NoLock:
        // Gone since it was read; one that cannot be opened fails when it is read.
        if (zip_.ArchiveIdentity && !platform::FileExists(target_)) return refuse(kChanged);
        break;
    }
    const std::string dir = platform::DirectoryOf(target_);
    if (auto free = platform::DiskFreeBytes(dir); free && *free < expectedSize) return refuse(kNoRoom);
    int error = 0;
    handle_ = platform::CreateBeside(target_, path_, error);
    if (Ok()) {
        // It will be synced: what reaches it goes on to the disk at once.
        platform::BufferWrites(handle_, kRewriteBufferSize, true);
        return true;
    }
    if (error == ENOSPC || error == EDQUOT) return refuse(kNoRoom);
    return refuse("Cannot create a file beside the zip file in \"" + dir + "\" !");
}

ArchiveRewrite::~ArchiveRewrite() {
    if (handle_ != HFILE_ERROR) _lclose(handle_);
    if (!settled_ && !path_.empty()) platform::DeleteFile(path_);
}

bool ArchiveRewrite::Commit() {
    if (!Ok()) return false;
    return beside_ ? CommitBeside() : CommitByCopy();
}

bool ArchiveRewrite::CommitBeside() {
    // The data must be on the medium before the name points at it.
    bool ok = platform::FlushFile(handle_);
    auto identity = platform::IdentityOf(handle_);
    ok = _lclose(handle_) == 0 && ok;
    handle_ = HFILE_ERROR;
    if (!ok) {
        zip_.EngineBox(zip_.ParentWindow, kDiskErrorText, MB_OK | MB_ICONSTOP);
        return false;
    }
    if (!platform::ReplaceByRename(path_, target_)) {
        zip_.EngineBox(zip_.ParentWindow, "Error copying to target !", MB_OK | MB_ICONSTOP);
        return false;
    }
    settled_ = true;
    zip_.ArchiveIdentity = identity;
    lock_.Release();
    return true;
}

bool ArchiveRewrite::CommitByCopy() {
    _lclose(handle_);
    handle_ = HFILE_ERROR;
    // Under this name the copy outlives a run that is killed while it copies:
    // the clean-up of a later run leaves it alone.
    const std::string kept = path_ + ".zip";
    if (platform::RenameFile(path_, kept)) path_ = kept;
    zip_.Step("Copying to target, file is in : \"" + path_ + "\"", 0, 1);
    const bool ok = zip_.CopyOver(path_, zip_.ArchiveName);
    if (ok) platform::DeleteFile(path_);
    settled_ = ok || zip_.copyOverNamedSource_;
    return ok;
}

void TZipFile::ArchiveOpened(HFILE file) {
    ArchiveIdentity = platform::IdentityOf(file);
    if (platform::IsHostPath(ArchiveName))
        platform::RemoveStaleTempFiles(platform::DirectoryOf(platform::ResolvedPath(ArchiveName)));
}

}  // namespace engine
