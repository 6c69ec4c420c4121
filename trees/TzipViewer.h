// The archive contents tree: the catalogue's names as sorted directory items and
// file items whose data is the entry's catalogue index (a link's item marked,
// with where it leads); it owns the archive engine and forwards the engine's
// events with itself as sender.
#pragma once

#include "ArchiveCatalog.h"
#include "NameFilter.h"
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
    // when unknown; LinkMark.h says how it shows); items of other entries have none.
    static constexpr int kLinkTargetRole = Qt::UserRole + 1;
    // Selects the next shown item whose own text starts with Prefix (case of A-Z ignored).
    void LocateItem(const QString& prefix, bool fromTop);

    // Shows the file items whose names the filter lets through and the
    // directories above them, hides the rest; the empty filter shows every
    // item. The items stay in the outline (ItemCount and the numbering do not
    // change); a selected item that goes out of sight is no longer selected.
    void ApplyFilter(const NameFilter& filter);
    const NameFilter& Filter() const { return filter_; }
    // Whether the filter hides the item (or a directory above it).
    bool FilteredOut(const QTreeWidgetItem* item) const;

    // The forwarders, also usable by the owner to report through the same path.
    void DoProgress(uint16_t percent);
    void DoOverAllProgress(uint16_t percent);
    void DoStatusMessage(const QString& text);

signals:
    void Progress(TzipViewer* sender, quint16 percent);
    void OverAllProgress(TzipViewer* sender, quint16 percent);
    void StatusMessage(TzipViewer* sender, const QString& text);
    void EntryWork(TzipViewer* sender, int index, bool done);

private:
    void OnProgress(uint16_t percent) override { DoProgress(percent); }
    void OnOverallProgress(uint16_t percent) override { DoOverAllProgress(percent); }
    void OnStatusMessage(const std::string& text) override { DoStatusMessage(QString::fromStdString(text)); }
    void OnEntryWork(std::size_t index, bool done) override { emit EntryWork(this, static_cast<int>(index), done); }

    // Decides the children of `parent`; sets their hidden marks only when one
    // of them is shown (`always` at the top), as a hidden directory hides them
    // all anyway. True when one is shown.
    bool FilterBranch(QTreeWidgetItem* parent, const QModelIndex& parentIndex, bool always);

    std::unique_ptr<ArchiveCatalog> zipFile_;
    NameFilter filter_;
    QString filename_;
};
