#include "stub_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace sfx {
namespace {

std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string self(path, static_cast<std::size_t>(n));
    const auto slash = self.rfind('/');
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

const char* StubFileName(StubKind kind) {
    switch (kind) {
    case StubKind::kWindowsFull: return "tarvo-sfx-full.exe";
    case StubKind::kWindowsJunior: return "tarvo-sfx-junior.exe";
    case StubKind::kLinuxFull: return "tarvo-sfx-full.linux";
    case StubKind::kLinuxJunior: return "tarvo-sfx-junior.linux";
    }
    return "";
}

std::vector<std::string> StubFolders() {
    const std::string here = ProgramFolder();
    return {here, here + "/" TARVO_SFX_STUB_FOLDER};
}

std::optional<std::string> FindStub(StubKind kind) {
    for (const auto& folder : StubFolders()) {
        std::string path = folder + "/" + StubFileName(kind);
        if (IsRegularFile(path)) return path;
    }
    return std::nullopt;
}

}  // namespace sfx
