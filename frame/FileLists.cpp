#include "FileLists.h"

#include "TMDIChild.h"
#include "TMainForm.h"

#include <QPointer>

namespace {

QPointer<TMainForm>& StatusFrame() {
    static QPointer<TMainForm> frame;
    return frame;
}

}  // namespace

void SetStatusFrame(TMainForm* frame) { StatusFrame() = frame; }

void ShowStatusInActiveWindow(const QString& text) {
    if (!StatusFrame()) return;
    if (TMDIChild* window = StatusFrame()->ActiveArchiveWindow()) window->CtrlZipFileStatusMessage(text);
}

void BuildFileList(engine::FileList& list, const QString& directory, const QString& mask, bool recurse,
                   std::uint8_t attributes) {
    engine::BuildFileList(list, directory.toStdString(), mask.toStdString(), recurse, attributes,
                          [](const std::string& text) { ShowStatusInActiveWindow(QString::fromStdString(text)); });
}
