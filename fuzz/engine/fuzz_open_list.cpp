// Opens arbitrary bytes as an archive and reads every entry, as `list` does.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/attribute_text.h"
#include "engine/zip_file.h"
#include "platform/msgbox.h"
#include "platform/tempfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = [] {
        platform::SetMessageBoxHook([](const platform::MessageBoxRequest&) { return IDCANCEL; });
        return true;
    }();
    (void)quiet;
    std::string path;
    HFILE file = platform::CreateTempFile(path, "FSYfuzz");
    if (file == HFILE_ERROR) return 0;
    _hwrite(file, data, static_cast<long>(size));
    _lclose(file);
    {
        engine::TZipFile zip;
        zip.Open(path);
        std::size_t total = 0;
        for (std::size_t i = 0; i < zip.Count(); ++i) {
            total += zip.EntryName(i).size() + zip.EntryDateText(i).size() + zip.EntryTimeText(i).size() +
                     zip.EntryMethodName(i).size() + zip.EntryCommentText(i).size() +
                     engine::AttributeText(zip.EntryEncrypted(i), zip.EntryAttributes(i)).size();
        }
        (void)zip.AverageRatio();
        (void)total;
        zip.Close();
    }
    ::unlink(path.c_str());
    if (platform::OpenHandleCount() != 0) std::abort();  // a leaked handle is a bug
    return 0;
}
