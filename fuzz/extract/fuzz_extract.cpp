// Extracts arbitrary bytes opened as an archive into a private folder, with
// every overwrite allowed, and checks that nothing lands beside that folder:
// no name, link or folder entry of an archive may lead a write outside it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/zip_file.h"
#include "fuzz_support/input_file.h"
#include "fuzz_support/quiet_user.h"
#include "platform/tempfile.h"

namespace {

namespace fs = std::filesystem;

// Hostile archives can make a little data come out large; the disk is spared.
constexpr std::uint64_t kMostOutput = 64ull << 20;

// A folder of this process for the runs: the target is <base>/out, so
// anything else that appears in <base> came from outside the target.
struct RunFolder {
    RunFolder() : path(fs::path(platform::TempDirectory()) / ("tarvo-fuzz-extract-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~RunFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

const fs::path& Base() {
    static const RunFolder folder;
    return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::InstallQuietUser(IDYES);  // every overwrite allowed
    {
        const fuzz_support::InputFile input(data, size);
        if (!input.ok()) return 0;
        engine::TZipFile zip;
        if (zip.Open(input.path()) && zip.IsOpen) {
            std::uint64_t output = 0;
            for (std::size_t i = 0; i < zip.Count(); ++i) output += zip.EntrySize(i);
            if (output <= kMostOutput) {
                zip.OverwriteMode = 0;
                std::string password;
                zip.ExtractMatching(nullptr, (Base() / "out").string(), "", "*.*", 1, password, 255);
            }
            zip.Close();
        }
    }
    std::error_code error;
    for (const auto& item : fs::directory_iterator(Base(), error))
        if (item.path().filename() != "out") std::abort();  // something escaped the target
    fs::remove_all(Base() / "out", error);
    fuzz_support::AbortOnLeakedHandles();
    return 0;
}
