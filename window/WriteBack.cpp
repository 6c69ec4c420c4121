#include "WriteBack.h"

#include "ArchiveEngine.h"
#include "MessageBoxes.h"
#include "TarvoSettings.h"

#include "platform/msgbox.h"

WriteBackResult WriteBack(ArchiveEngine& archive, std::size_t index, const std::string& path,
                          const std::string& password) {
    if (archive.Spanned()) {
        ErrorBox(QStringLiteral("Cannot update spanned files !"));
        return WriteBackResult::Spanned;
    }
    if (MessageBox(nullptr, "File has changed, update Zip file ?", kProgramCaption, MB_YESNO) != IDYES)
        return WriteBackResult::Declined;
    // An encrypted entry stays encrypted.
    const bool ok = archive.ReplaceEntryWithFile(index, path, archive.EntryEncrypted(index) ? password : std::string(),
                                                 Settings().Compression);
    return ok ? WriteBackResult::Replaced : WriteBackResult::Failed;
}
