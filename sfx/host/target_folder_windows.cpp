#include <windows.h>

#include <string>

#include "sfx/target_folder.h"
#include "sfx/wide_text.h"

namespace sfx {
namespace {

constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE;
constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600ull;
constexpr int kTemporaryTries = 100;

// The form of an absolute path that has no length limit and no name rewriting
// (the names were made safe already).
std::wstring Unlimited(const std::wstring& absolute) {
    if (absolute.rfind(L"\\\\?\\", 0) == 0) return absolute;
    if (absolute.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}

std::wstring Absolute(const std::wstring& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring out(n, L'\0');
    const DWORD used = GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
    out.resize(used);
    return out;
}

bool FileTimeOf(const FileStamp& stamp, FILETIME& when) {
    if (stamp.unixTime) {
        const std::uint64_t ticks = (static_cast<std::uint64_t>(*stamp.unixTime) + kSecondsFrom1601To1970) * 10000000ull;
        when.dwLowDateTime = static_cast<DWORD>(ticks);
        when.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        return true;
    }
    FILETIME local;
    return DosDateTimeToFileTime(stamp.dosDate, stamp.dosTime, &local) && LocalFileTimeToFileTime(&local, &when);
}

class WindowsPendingFile final : public PendingFile {
public:
    WindowsPendingFile(std::wstring temporary, std::wstring final, HANDLE file)
        : temporary_(std::move(temporary)), final_(std::move(final)), file_(file) {}

    ~WindowsPendingFile() override {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
        if (!committed_) DeleteFileW(temporary_.c_str());
    }

    bool Write(const void* data, std::size_t size) override {
        const auto* p = static_cast<const char*>(data);
        while (size > 0) {
            DWORD done = 0;
            const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
            if (!WriteFile(file_, p, want, &done, nullptr) || done == 0) {
                writeError_ = GetLastError();
                return false;
            }
            p += done;
            size -= done;
        }
        return true;
    }

    bool Commit(bool replace, const FileStamp& stamp, std::string& error) override {
        FILETIME when;
        if (FileTimeOf(stamp, when)) SetFileTime(file_, nullptr, nullptr, &when);
        const bool closed = CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        if (!closed) {
            error = SystemErrorText(GetLastError());
            return false;
        }
        if (replace) {
            // A read-only file in the way would refuse to be replaced.
            const DWORD old = GetFileAttributesW(final_.c_str());
            if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY))
                SetFileAttributesW(final_.c_str(), old & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        }
        if (!MoveFileExW(temporary_.c_str(), final_.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
            error = SystemErrorText(GetLastError());
            return false;
        }
        committed_ = true;
        const DWORD attributes = stamp.externalAttributes & kKeptAttributes;
        if (attributes) SetFileAttributesW(final_.c_str(), attributes);
        return true;
    }

    std::string WriteError() const override { return SystemErrorText(writeError_); }

private:
    std::wstring temporary_;
    std::wstring final_;
    HANDLE file_;
    bool committed_ = false;
    DWORD writeError_ = 0;
};

class WindowsTargetFolder final : public TargetFolder {
public:
    WindowsTargetFolder(std::wstring root, std::string shown) : root_(std::move(root)), shown_(std::move(shown)) {}

    std::string Shown() const override { return shown_; }

    bool MakeFolders(const RelativePath& path, std::string& error) override {
        std::wstring folder;
        return Walk(path, path.size(), true, folder, error);
    }

    bool Exists(const RelativePath& path) override {
        std::wstring folder;
        std::string ignored;
        if (!Walk(path, path.size() - 1, false, folder, ignored)) return false;
        return GetFileAttributesW((folder + L"\\" + Widen(path.back())).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::unique_ptr<PendingFile> Begin(const RelativePath& path, std::string& error) override {
        std::wstring folder;
        if (!Walk(path, path.size() - 1, true, folder, error)) return nullptr;
        for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
            // std::to_wstring would bring in mingw-w64's printf.
            const std::wstring temporary = folder + L"\\~tarvo-sfx-" +
                                           Widen(std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter_++)) +
                                           L".tmp";
            HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
            if (file != INVALID_HANDLE_VALUE)
                return std::make_unique<WindowsPendingFile>(temporary, folder + L"\\" + Widen(path.back()), file);
            if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
        }
        error = SystemErrorText(GetLastError());
        return nullptr;
    }

private:
    // The folder holding the first `depth` parts of `path`; never through a link
    // or junction that was there before.
    bool Walk(const RelativePath& path, std::size_t depth, bool create, std::wstring& folder, std::string& error) {
        if (LeavesFolder(path, "/\\:")) {
            error = "the name would leave the target folder";
            return false;
        }
        folder = root_;
        for (std::size_t i = 0; i < depth; ++i) {
            folder += L"\\" + Widen(path[i]);
            const DWORD attributes = GetFileAttributesW(folder.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                if (!create || !CreateDirectoryW(folder.c_str(), nullptr)) {
                    error = create ? SystemErrorText(GetLastError()) : "missing";
                    return false;
                }
                continue;
            }
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                error = path[i] + ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? " is a link" : " is not a folder");
                return false;
            }
        }
        return true;
    }

    std::wstring root_;
    std::string shown_;
    int counter_ = 0;
};

}  // namespace

std::unique_ptr<TargetFolder> OpenTargetFolder(const std::string& folder, std::string& error) {
    std::wstring absolute = Absolute(Widen(folder));
    while (absolute.size() > 3 && (absolute.back() == L'\\' || absolute.back() == L'/')) absolute.pop_back();
    const std::wstring root = Unlimited(absolute);
    // Like mkdir -p: the folder the user named may be new. Creating a drive or
    // share root fails harmlessly.
    for (std::size_t at = root.find(L'\\', 4); at != std::wstring::npos; at = root.find(L'\\', at + 1))
        CreateDirectoryW(root.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(root.c_str(), nullptr);
    const DWORD attributes = GetFileAttributesW(root.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = attributes == INVALID_FILE_ATTRIBUTES ? SystemErrorText(GetLastError()) : "not a folder";
        return nullptr;
    }
    std::wstring base = root;
    if (base.back() == L'\\') base.pop_back();  // a drive root keeps no separator of its own
    return std::make_unique<WindowsTargetFolder>(base, Narrow(absolute));
}

std::string CurrentFolder() {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring here(n, L'\0');
    here.resize(GetCurrentDirectoryW(n, here.data()));
    return Narrow(here);
}

std::string OwnProgramFile() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return Narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace sfx
