// Rebuilds arbitrary bytes from their local headers, as `tarvo-cli rebuild`
// does with a file that has lost its end record, and checks the walk's promises.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/local_scan.h"
#include "engine/zip_file.h"
#include "fuzz_support/input_file.h"

namespace {

void CheckLocalScan(const std::string& path, std::size_t size) {
    HFILE file = _lopen(path, OF_READ);
    if (file == HFILE_ERROR) return;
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::AnswerEveryBox(IDOK);
    {
        const fuzz_support::InputFile input(data, size);
        if (!input.ok()) return 0;
        CheckLocalScan(input.path(), size);
        engine::TZipFile zip;
        zip.RebuildFile(input.path());
        zip.Close();
    }
    fuzz_support::AbortOnLeakedHandles();
    return 0;
}
