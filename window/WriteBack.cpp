#include "WriteBack.h"

#include "MessageBoxes.h"
#include "TarvoSettings.h"

#include "engine/zip_file.h"
#include "platform/msgbox.h"
#include "platform/tempfile.h"

WriteBackResult WriteBack(engine::TZipFile& zip, std::size_t index, const std::string& path,
                          const std::string& password) {
    if (zip.Spanned) {
        ErrorBox(QStringLiteral("Cannot update spanned files !"));
        return WriteBackResult::Spanned;
    }
    if (MessageBox(nullptr, "File has changed, update Zip file ?", kProgramCaption, MB_YESNO) != IDYES)
        return WriteBackResult::Declined;

    std::string single;
    const HFILE handle = platform::CreateTempFile(single, "FSY");
    if (handle == HFILE_ERROR) return WriteBackResult::Failed;
    zip.WriteEmptyEndRecord(handle);
    const bool written = _lclose(handle) == 0;

    bool ok = false;
    if (written) {
        engine::TZipFile TempZipFile;
        TempZipFile.CompressionLevel = Settings().Compression;
        if (TempZipFile.Open(single)) {
            engine::FileList list{{path, 0}};
            // Under its file name alone; an encrypted entry stays encrypted.
            ok = TempZipFile.AddFiles(list, false, false, true, false, false, false,
                                      zip.EntryEncrypted(index) ? password : std::string());
            TempZipFile.Close();
        }
    }
    if (ok) ok = zip.ReplaceEntry(index, single);
    platform::DeleteFile(single);
    return ok ? WriteBackResult::Replaced : WriteBackResult::Failed;
}
