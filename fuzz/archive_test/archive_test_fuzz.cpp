// Opens arbitrary bytes as an archive and tests every entry, answering every
// question so that the whole list runs (no output files are written).
#include <cstdint>
#include <string>

#include "engine/zip_file.h"
#include "fuzz_support/input_file.h"
#include "fuzz_support/quiet_user.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::InstallQuietUser(IDNO);
    const fuzz_support::InputFile input(data, size);
    if (!input.ok()) return 0;

    engine::TZipFile zip;
    if (zip.Open(input.path()) && zip.IsOpen) {
        engine::ExtractWorkList list;
        for (std::size_t i = 0; i < zip.Count(); ++i) list.push_back({std::string(), i, std::string()});
        std::string password;
        zip.ExtractList(nullptr, list, password, 255, true);
        zip.Close();
    }
    return 0;
}
