// The archive window's test, view and run commands: the internal test of every
// entry, and the test that follows a change when the TestAfter setting asks.
#include "TMDIChild.h"

#include "MessageBoxes.h"
#include "TarvoSettings.h"

#include "engine/zip_file.h"

void TMDIChild::Testarchive1Click() {
    if (RefuseIfBusy()) return;
    engine::TZipFile* zip = ZipFile();
    if (!zip) return;
    BeginCommand(true);
    std::string password;
    CtrlZipFileStatusMessage(QStringLiteral("Building list ..."));
    engine::ExtractWorkList list;
    list.reserve(zip->Count());
    // The password is asked once, while the list is built, before testing starts.
    for (std::size_t i = 0; i < zip->Count() && !Cancelled(); ++i) {
        if (zip->EntryEncrypted(i) && password.empty()) zip->AskPassword(password, 255);
        list.push_back({std::string(), i, std::string()});
    }
    const bool ok = zip->ExtractList(nullptr, list, password, 255, true);
    NoticeBox(ok ? QStringLiteral("Zip file verified !") : QStringLiteral("Zip file has errors !"));
    EndCommand();
}

void TMDIChild::OfferTest() {
    switch (Settings().TestAfter) {
        case 1:
            if (AskYesNo(QStringLiteral("Test archive ?"))) Testarchive1Click();
            break;
        case 2: Testarchive1Click(); break;
        default: break;
    }
}
