#include "EntryWorkFile.h"

#include "ArchiveEngine.h"

#include "engine/safe_target.h"
#include "engine/zip_file.h"
#include "platform/crc32.h"
#include "platform/files.h"
#include "platform/tempfile.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>

namespace {

// The CRC-32 and size of a file's bytes; nothing when it cannot be read.
bool Fingerprint(const QString& path, std::uint32_t& crc, qint64& size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    crc = 0;
    size = 0;
    while (!file.atEnd()) {
        const QByteArray piece = file.read(1 << 16);
        if (piece.isEmpty()) return false;
        crc = platform::Crc32(crc, piece.constData(), static_cast<std::size_t>(piece.size()));
        size += piece.size();
    }
    return true;
}

}  // namespace

EntryWorkFile::EntryWorkFile(ArchiveEngine& zip, std::size_t index)
    : zip_(zip),
      index_(index),
      folder_(QDir(QString::fromStdString(platform::TempDirectory())).filePath(QStringLiteral("FSYXXXXXX"))) {
    // The title the extraction gives the file, a drive prefix of another system dropped.
    const std::string stored = zip.EntryName(static_cast<int>(index));
    name_ = QString::fromStdString(engine::TitleOf(engine::RelativeArchivePath(stored)));
    if (folder_.isValid()) path_ = folder_.filePath(name_);
}

bool EntryWorkFile::Extract(std::string& password) {
    if (!Ready() || name_.isEmpty()) return false;
    // The copy is a file of the user's own, made here and filled with the
    // entry's bytes: a link entry gives the text of its target (a link would
    // hand the program, and any write-back, what it leads to), and a name in
    // another character set than UTF-8 gets the shown name.
    const QByteArray native = QFile::encodeName(path_);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const HFILE copy = platform::RegisterHandle(platform::WrapHostDescriptor(fd));
    if (copy == HFILE_ERROR) return false;
    engine::ExtractItem item{folder_.path().toStdString(), index_, std::string()};
    item.Output = copy;
    const bool sound = zip_.ExtractList(nullptr, {item}, password, engine::kPasswordLength, false);
    const bool closed = _lclose(copy) == 0;
    return sound && closed;
}

bool EntryWorkFile::Changed() {
    if (!zip_.EntryChanged(index_, path_.toStdString())) return false;
    std::uint32_t crc = 0;
    qint64 size = 0;
    if (!Fingerprint(path_, crc, size)) return false;
    const auto entrySize = zip_.Entry(static_cast<int>(index_)).size;
    return size != static_cast<qint64>(entrySize) || crc != zip_.EntryCrc(index_);
}
