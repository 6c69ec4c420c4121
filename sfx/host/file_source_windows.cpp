#include <windows.h>

#include "sfx/file_source.h"
#include "sfx/wide_text.h"

namespace sfx {
namespace {

class WindowsFileSource final : public ByteSource {
public:
    WindowsFileSource(HANDLE file, std::uint64_t size) : file_(file), size_(size) {}
    ~WindowsFileSource() override { CloseHandle(file_); }
    WindowsFileSource(const WindowsFileSource&) = delete;
    WindowsFileSource& operator=(const WindowsFileSource&) = delete;

    std::uint64_t Size() const override { return size_; }

    bool ReadAt(std::uint64_t offset, void* data, std::size_t size) override {
        auto* out = static_cast<char*>(data);
        while (size > 0) {
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset);
            at.OffsetHigh = static_cast<DWORD>(offset >> 32);
            const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
            DWORD got = 0;
            if (!ReadFile(file_, out, want, &got, &at) || got == 0) return false;
            out += got;
            offset += got;
            size -= got;
        }
        return true;
    }

private:
    HANDLE file_;
    std::uint64_t size_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileSource(const std::string& path, std::string& error) {
    HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = SystemErrorText(GetLastError());
        return nullptr;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        error = SystemErrorText(GetLastError());
        CloseHandle(file);
        return nullptr;
    }
    return std::make_unique<WindowsFileSource>(file, static_cast<std::uint64_t>(size.QuadPart));
}

}  // namespace sfx
