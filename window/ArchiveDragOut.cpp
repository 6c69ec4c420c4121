#include "ArchiveDragOut.h"

#include "TMDIChild.h"
#include "TreeDrag.h"
#include "TzipViewer.h"

#include "engine/zip_file.h"
#include "platform/wiped_password.h"

#include <QDir>
#include <QPointer>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

}  // namespace

ArchiveDragMimeData::ArchiveDragMimeData(const QString& internalType, std::function<QList<QUrl>()> extract)
    : internal_(internalType), extract_(std::move(extract)) {}

QStringList ArchiveDragMimeData::formats() const { return {internal_, kUriList}; }

bool ArchiveDragMimeData::hasFormat(const QString& type) const { return formats().contains(type); }

QVariant ArchiveDragMimeData::retrieveData(const QString& type, QMetaType wanted) const {
    if (type == internal_) return QByteArray("archive");
    if (type != kUriList) return {};
    // Extracted once, on the first request: drops on the program's own trees never ask.
    if (!urls_) urls_ = extract_ ? extract_() : QList<QUrl>();
    if (wanted.id() == QMetaType::QByteArray || wanted.id() == QMetaType::QString) {
        QByteArray lines;
        for (const QUrl& url : *urls_) lines += url.toEncoded() + "\r\n";
        return lines;
    }
    QVariantList list;
    for (const QUrl& url : *urls_) list << url;
    return list;
}

// Only the user may enter the folder: the entries may be private.
DragOutFolder::DragOutFolder(QObject* parent) : QObject(parent), dir_(QDir::tempPath() + QStringLiteral("/tarvo-drag-XXXXXX")) {}

QMimeData* TMDIChild::ArchiveDragData() {
    const int selected = CtrlZipFile->SelectedItem();
    if (selected < 1) return nullptr;
    const bool directory = CtrlZipFile->HasItems(selected);
    const QString fullPath = CtrlZipFile->GetItemFullPath(selected);
    const int level = CtrlZipFile->ItemLevel(selected);
    const auto index = static_cast<std::size_t>(CtrlZipFile->ItemData(selected));
    const std::vector<std::size_t> entries =
        directory ? EntriesBelow(selected, QStringLiteral("*.*")) : std::vector<std::size_t>{index};
    QPointer<TMDIChild> self(this);
    return new ArchiveDragMimeData(TreeDrag::MimeType(), [self, directory, fullPath, level, index,
                                                          entries]() -> QList<QUrl> {
        ArchiveEngine* zip = self ? self->Engine() : nullptr;
        if (!zip || self->RefuseIfBusy()) return {};
        // The folder of the previous drag goes; a target had all the time it needed.
        delete self->findChild<DragOutFolder*>(QString(), Qt::FindDirectChildrenOnly);
        auto* folder = new DragOutFolder(self);
        if (!folder->Ok()) return {};
        const QString target = folder->Path();
        self->BeginCommand(true);
        self->TrackEntries(entries, QStringLiteral("extracted"));
        platform::WipedPassword password;
        if (directory)
            zip->ExtractMatching(nullptr, target.toStdString(), fullPath.toStdString(), "*.*", level, password.text,
                                 engine::kPasswordPromptLength);
        else
            zip->ExtractList(nullptr, {{target.toStdString(), index, std::string()}}, password.text,
                             engine::kPasswordPromptLength, false);
        self->EndCommand();
        QList<QUrl> urls;
        for (const QFileInfo& info : QDir(target).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            urls << QUrl::fromLocalFile(info.absoluteFilePath());
        return urls;
    });
}
