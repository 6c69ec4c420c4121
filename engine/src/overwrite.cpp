// Whether an existing file is replaced by an entry being extracted.
#include <cstdio>
#include <ctime>
#include <tuple>

#include "engine/zip_file.h"
#include "platform/msgbox.h"

namespace engine {
namespace {

// Size in kilo-units, right-aligned in 9 characters with 2 decimals.
std::string KiloText(std::int64_t bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%9.2f", static_cast<double>(bytes) / 1024.0);
    return text;
}

using Moment = std::tuple<int, int, int, int, int, int>;

Moment EntryMoment(const CentralHeader& header) {
    auto f = platform::SplitDos({header.date, header.time});
    return {f.year, f.month, f.day, f.hour, f.minute, f.second};
}

Moment FileMoment(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace

bool TZipFile::ShouldReplace(const std::string& target, std::size_t index, HWND window) {
    CurrentFile = DescribeFile(target);
    const std::string existingSize = KiloText(CurrentFile.Size);
    const std::string entrySize = KiloText(EntrySize(index));
    switch (OverwriteMode) {
    case 0:
        return true;
    case 1:
        return EntryMoment(Catalogue[index].Central) >= FileMoment(CurrentFile.Modified);
    default: {
        const std::string quote = "\"";
        std::string text = "Replace file :\r\n\r\n" + quote + target + quote + "\r\n" + existingSize + " Ko - [" +
                           CurrentFile.DateText + "] [" + CurrentFile.TimeText + "]" + "\r\n" + "\r\n" +
                           "With file from archive :" + "\r\n" + "\r\n" + quote + EntryTitle(index) + quote + "  " +
                           entrySize + " Ko - " + "[" + EntryDateText(index) + "] [" + EntryTimeText(index) + "]";
        int answer = EngineBox(window, text, MB_YESNOCANCEL);
        if (answer == IDYES) return true;
        if (answer == IDCANCEL) Cancel = true;
        return false;
    }
    }
}

}  // namespace engine
