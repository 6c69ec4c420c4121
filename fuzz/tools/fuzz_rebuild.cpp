// Rebuilds arbitrary bytes from their local headers, as `tarvo-cli rebuild`
// does with a file that has lost its end record, and checks the walk's promises.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/local_scan.h"
#include "engine/zip_file.h"
#include "platform/msgbox.h"
#include "platform/tempfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = [] {
        platform::SetMessageBoxHook([](const platform::MessageBoxRequest&) { return IDOK; });
        return true;
    }();
    (void)quiet;
    std::string path;
    HFILE file = platform::CreateTempFile(path, "FSYfuzz");
    if (file == HFILE_ERROR) return 0;
    _hwrite(file, data, static_cast<long>(size));
    _llseek(file, 0, FILE_BEGIN);
    long first = engine::TZipFile::FindFirstLocalHeader(file);
    if (first >= 0) {
        auto scan = engine::ScanLocalHeaders(file, static_cast<std::uint64_t>(first), {});
        if (scan.StoppedAt > size) std::abort();
        std::uint64_t previous = 0;
        for (const auto& entry : scan.Entries) {
            if (entry->Central.localHeaderOffset < previous) std::abort();  // the walk only moves forward
            previous = entry->Central.localHeaderOffset + 30u;
        }
    }
    _lclose(file);
    {
        engine::TZipFile zip;
        zip.RebuildFile(path);
        zip.Close();
    }
    ::unlink(path.c_str());
    if (platform::OpenHandleCount() != 0) std::abort();  // a leaked handle is a bug
    return 0;
}
