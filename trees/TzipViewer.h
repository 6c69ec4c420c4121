// The archive contents tree: the catalogue's names as sorted directory items and
// file items whose data is the entry's catalogue index (a link's item marked,
// with where it leads); it owns the archive engine and forwards the engine's
// events with itself as sender.
#pragma once

#include "ArchiveCatalog.h"
#include "TDirFileOutline.h"

#include <memory>

class TzipViewer : public TDirFileOutline, private ArchiveEvents {
    Q_OBJECT
public:
    explicit TzipViewer(QWidget* parent = nullptr);
    ~TzipViewer() override;

    ArchiveCatalog* ZipFile() const { return zipFile_.get(); }
    void SetZipFile(std::unique_ptr<ArchiveCatalog> engine);

    // Kept for the owner; the viewer itself does not read them.
    QString ExtractPath;
    QString FileMask = QStringLiteral("*.*");

    QString Filename() const { return filename_; }
    // Opens (or, for an empty name, closes) the archive and rebuilds the tree.
    void SetFilename(const QString& value);

    void ReadFileNames();
    // The item data role that holds where a link item leads (a QString, empty
    // when unknown); items of other entries have none.
    static constexpr int kLinkTargetRole = Qt::UserRole + 1;
    // The text an item shows: its own, and " → TARGET" for a link that says
    // where it leads (the item's kLinkTargetRole data).
    static QString ShownText(const QString& text, const QVariant& linkTarget);
    // Selects the next item whose own text starts with Prefix (case of A-Z ignored).
    void LocateItem(const QString& prefix, bool fromTop);

    // The forwarders, also usable by the owner to report through the same path.
    void DoProgress(uint16_t percent);
    void DoOverAllProgress(uint16_t percent);
    void DoStatusMessage(const QString& text);

signals:
    void Progress(TzipViewer* sender, quint16 percent);
    void OverAllProgress(TzipViewer* sender, quint16 percent);
    void StatusMessage(TzipViewer* sender, const QString& text);

private:
    void OnProgress(uint16_t percent) override { DoProgress(percent); }
    void OnOverallProgress(uint16_t percent) override { DoOverAllProgress(percent); }
    void OnStatusMessage(const std::string& text) override { DoStatusMessage(QString::fromStdString(text)); }

    std::unique_ptr<ArchiveCatalog> zipFile_;
    QString filename_;
};
