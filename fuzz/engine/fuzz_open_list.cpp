// Opens arbitrary bytes as an archive and reads every entry, as `list` and the
// archive window's views do (a link's target included).
#include <cstdint>
#include <string>

#include "engine/attribute_text.h"
#include "engine/zip_file.h"
#include "fuzz_support/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::AnswerEveryBox(IDCANCEL);
    {
        const fuzz_support::InputFile input(data, size);
        if (!input.ok()) return 0;
        engine::TZipFile zip;
        zip.Open(input.path());
        std::size_t total = 0;
        for (std::size_t i = 0; i < zip.Count(); ++i) {
            total += zip.EntryName(i).size() + zip.EntryDateText(i).size() + zip.EntryTimeText(i).size() +
                     zip.EntryMethodName(i).size() + zip.EntryCommentText(i).size() +
                     engine::AttributeText(zip.EntryEncrypted(i), zip.EntryAttributes(i)).size() +
                     zip.EntryLinkTarget(i).value_or("").size() + zip.EntryMode(i).value_or(0);
        }
        (void)zip.AverageRatio();
        (void)total;
        zip.Close();
    }
    fuzz_support::AbortOnLeakedHandles();
    return 0;
}
