// Copying a finished new archive over the archive in place: what a rewrite does
// where nothing can be renamed (a diskette). The archive's file is written over
// from its start and cut at the new end, so its clusters serve the new data and
// the rule "free space plus the archive's size must hold the new one" is exact.
#include "platform/msgbox.h"
#include "write_support.h"

namespace engine {

bool TZipFile::CopyOver(const std::string& source, const std::string& target) {
    copyOverNamedSource_ = false;
    TFileInfo from = DescribeFile(source);
    TFileInfo to = DescribeFile(target);
    const std::uint64_t need = static_cast<std::uint64_t>(from.Size);
    const std::uint64_t free = platform::DiskFreeBytes(target).value_or(0);
    if (free + static_cast<std::uint64_t>(to.Size) < need) {
        ::MessageBox(nullptr, "Not enough room on target drive !", kEngineCaption, MB_OK | MB_ICONSTOP);
        return false;
    }
    auto failed = [&]() {
        ::MessageBox(nullptr, "Error copying to target !\r\nfile is in : \"" + source + "\"", kEngineCaption,
                     MB_OK | MB_ICONSTOP);
        copyOverNamedSource_ = true;
        return false;
    };

    ScopedHandle in(_lopen(source, OF_READ));
    if (!in.Ok()) return failed();
    ScopedHandle out(platform::FileExists(target) ? _lopen(target, OF_READWRITE) : _lcreat(target, 0));
    if (!out.Ok()) return failed();
    const long length = static_cast<long>(need);
    bool ok = CopyBytes(in.Get(), out.Get(), need, CopyBuffer) == CopyResult::Ok;
    ok = ok && (platform::FileLength(out.Get()) == length || platform::TruncateHandle(out.Get(), length));
    ok = ok && platform::FlushFile(out.Get());
    out.Reset();
    return ok ? true : failed();
}

}  // namespace engine
