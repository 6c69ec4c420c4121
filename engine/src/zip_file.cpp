// TZipFile's lifetime, state, events and the progress contract.
#include "engine/zip_file.h"

#include <algorithm>
#include <new>

#include "platform/msgbox.h"
#include "platform/tempfile.h"
#include "platform/zip_names.h"

namespace engine {

TZipFile::TZipFile() {
    // What killed runs left in the temporary folder goes when the next one starts.
    platform::RemoveStaleTempFilesOnce();
    try {
        Dialog = std::make_unique<TZipDialog>(*this);
        CopyBuffer.assign(kCopyBufferSize, 0);
    } catch (const std::bad_alloc&) {
        throw ETMemAllocFailed();
    }
}

// Close may still write to the archive here: it carries out a pending rewrite or directory update.
TZipFile::~TZipFile() {
    if (IsOpen) Close();
}

// The percentage is worked out in 32 bits, since pos * 100 can pass 65535. A total of zero reports
// 0, and a pos beyond total is held at 100.
void TZipFile::Step(const std::string& msg, std::uint16_t pos, std::uint16_t total) {
    if (OnStatusMessage && !msg.empty()) OnStatusMessage(this, msg);
    if (OnProgress) {
        std::uint32_t percent = total ? std::uint32_t{pos} * 100 / total : 0;
        OnProgress(this, static_cast<std::uint16_t>(percent > 100 ? 100 : percent));
    }
}

void TZipFile::Overall(const std::string& msg, std::uint16_t pos, std::uint16_t total) {
    if (OnStatusMessage && !msg.empty()) OnStatusMessage(this, msg);
    if (OnOVerallProgress) {
        std::uint32_t percent = total ? std::uint32_t{pos} * 100 / total : 0;
        OnOVerallProgress(this, static_cast<std::uint16_t>(percent > 100 ? 100 : percent));
    }
}

namespace {

// Halves both numbers together until total fits, so their ratio survives apart from rounding:
// 50000 of 200000 becomes 12500 of 50000, still 25 percent.
void FitSixteenBits(std::uint64_t& pos, std::uint64_t& total) {
    while (total > 0xFFFF) {
        total >>= 1;
        pos >>= 1;
    }
}

}  // namespace

void TZipFile::StepCount(const std::string& msg, std::uint64_t pos, std::uint64_t total) {
    FitSixteenBits(pos, total);
    // A pos far beyond total can still be too big after the halving; without the cap the cast
    // would wrap it to a small number and progress would jump back.
    Step(msg, static_cast<std::uint16_t>(std::min<std::uint64_t>(pos, 0xFFFF)), static_cast<std::uint16_t>(total));
}

void TZipFile::OverallCount(const std::string& msg, std::uint64_t pos, std::uint64_t total) {
    FitSixteenBits(pos, total);
    Overall(msg, static_cast<std::uint16_t>(std::min<std::uint64_t>(pos, 0xFFFF)), static_cast<std::uint16_t>(total));
}

int TZipFile::EngineBox(HWND owner, const std::string& text, unsigned type) const {
    return ::MessageBox(owner, text, kEngineCaption, type);
}

// A refused value leaves OsType as it was.
void TZipFile::SetOsType(std::uint8_t value) {
    if (value == 0 || value == platform::ZIP_HOST_UNIX || value == 10) OsType = value;
    else EngineBox(ParentWindow, "Invalid Os type !", MB_OK | MB_ICONSTOP);
}

bool TZipFile::Flush() {
    bool result = true;
    if (NeedsRewrite) result = Compact();
    // A failed rewrite has left the archive as it was and said why: the
    // directory of the changed catalogue is not put in front of the old data
    // after it, and the change is not tried again (a refused rewrite, the
    // archive locked or changed, would only be refused again).
    if (result && CentralDirty) result = WriteCentralDirectory();
    NeedsRewrite = false;
    CentralDirty = false;
    return result;
}

void TZipFile::Close() {
    if (!IsOpen) return;
    Flush();
    FreeCatalogue();
    IsOpen = false;
}

// IsOpen is left alone: Open and CreateNew also call this to drop what an earlier archive left
// behind.
void TZipFile::FreeCatalogue() {
    Catalogue.Clear();
    CatalogueValid = false;
    ArchiveIdentity.reset();
    ArchiveCommentText.clear();
    ArchiveCommentText.shrink_to_fit();
    HasArchiveComment = false;
}

void TZipFile::WriteEmptyEndRecord(HFILE handle) {
    engine::EndRecord empty;
    auto bytes = SerializeEndRecord(empty);
    _hwrite(handle, bytes.data(), static_cast<long>(bytes.size()));
}

}  // namespace engine
