// Opens arbitrary bytes as an archive and tests every entry, answering every
// question so that the whole list runs (no output files are written).
#include <cstdint>
#include <string>

#include "engine/zip_file.h"
#include "fuzz_support/input_file.h"
#include "platform/msgbox.h"
#include "platform/prompts.h"

namespace {

void InstallQuietUser() {
    // "Crc mismatch, cancel processing ?" gets No, so every entry is reached.
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest& r) {
        unsigned buttons = r.type & MB_BUTTONS_MASK;
        return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDNO : IDOK;
    });
    platform::SetPasswordHook([](const platform::PasswordRequest&) { return std::optional<std::string>("pw"); });
    platform::SetDisketteHook([](const platform::DisketteRequest&) { return false; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        InstallQuietUser();
        return true;
    }();
    (void)quiet;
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
