// Whether an existing file is replaced by an entry being extracted.
#include <cstdio>

#include "engine/entry_times.h"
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

}  // namespace

bool TZipFile::ShouldReplace(const std::string& target, std::size_t index, HWND window) {
    CurrentFile = DescribeFile(target);
    const std::string existingSize = KiloText(CurrentFile.Size);
    const std::string entrySize = KiloText(EntrySize(index));
    switch (OverwriteMode) {
    case 0:
        return true;
    case 1:
        return !FileNewerThanEntry(Catalogue[index].Central, Catalogue[index].Extra(), CurrentFile.Modified, false);
    default: {
        if (RememberedOverwrite != OverwriteAnswer::Ask) return RememberedOverwrite == OverwriteAnswer::ReplaceAll;
        const std::string quote = "\"";
        std::string text = "Replace file :\r\n\r\n" + quote + target + quote + "\r\n" + existingSize + " Ko - [" +
                           CurrentFile.DateText + "] [" + CurrentFile.TimeText + "]" + "\r\n" + "\r\n" +
                           "With file from archive :" + "\r\n" + "\r\n" + quote + EntryTitle(index) + quote + "  " +
                           entrySize + " Ko - " + "[" + EntryDateText(index) + "] [" + EntryTimeText(index) + "]";
        const int answer = EngineBox(window, text, MB_YESNOCANCEL | MB_TOALL);
        if (answer == IDYESTOALL) RememberedOverwrite = OverwriteAnswer::ReplaceAll;
        if (answer == IDNOTOALL) RememberedOverwrite = OverwriteAnswer::KeepAll;
        if (answer == IDYES || answer == IDYESTOALL) return true;
        if (answer == IDCANCEL) Cancel = true;
        return false;
    }
    }
}

}  // namespace engine
