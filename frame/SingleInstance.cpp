#include "SingleInstance.h"

#include "ProgramMessages.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kConnectTimeoutMs = 2000;

bool IsPrivateDirectory(const QByteArray& path) {
    struct stat st {};
    if (lstat(path.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

QString PrivateDirectoryUnder(const QString& base, const QString& name) {
    if (base.isEmpty()) return QString();
    const QByteArray path = QFile::encodeName(QDir(base).filePath(name));
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return QString();
    return IsPrivateDirectory(path) ? QFile::decodeName(path) : QString();
}

// A display name as a file name: ":0.0" and ":0" are one display.
QString DisplayPart(QString display) {
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = display.indexOf(QLatin1Char('.'), colon + 1);
    if (colon >= 0 && dot > colon) display.truncate(dot);
    for (QChar& c : display)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.')) c = QLatin1Char('_');
    return display;
}

}  // namespace

QString SingleInstanceSocketName(const QString& platformName) {
    QString display;
    if (platformName == QLatin1String("wayland"))
        display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    else if (platformName == QLatin1String("xcb") || platformName.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    else
        display = platformName;  // offscreen, vnc, ...: one of each per session
    return display.isEmpty() ? QStringLiteral("instance") : QStringLiteral("instance-") + DisplayPart(display);
}

QString SingleInstanceDirectory() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) return PrivateDirectoryUnder(runtime, QStringLiteral("tarvo"));
    return PrivateDirectoryUnder(QDir::tempPath(), QStringLiteral("tarvo-%1").arg(geteuid()));
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

// One message per name: its number, then the name as UTF-8 bytes; the end of the
// connection ends the hand-over.
bool SingleInstance::SendTo(const QString& socketPath, const QStringList& names) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    for (const QString& name : names.isEmpty() ? QStringList{QString()} : names)
        out << kHandOverMessage << name.toUtf8();
    if (message.size() > kMaxMessage) return false;
    socket.write(message);
    if (!socket.waitForBytesWritten(kConnectTimeoutMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectTimeoutMs);
    return true;
}

SingleInstance::Role SingleInstance::Start(const QStringList& names, const QString& platformName) {
    const QString dir = SingleInstanceDirectory();
    if (dir.isEmpty()) return Role::First;  // no safe place: run on its own
    const QString socketName = SingleInstanceSocketName(platformName);
    const QString socketPath = QDir(dir).filePath(socketName);

    // Two starts at the same moment must not both become the first.
    QLockFile lock(QDir(dir).filePath(socketName + QStringLiteral(".lock")));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(kConnectTimeoutMs)) return SendTo(socketPath, names) ? Role::HandedOver : Role::NotFound;

    if (SendTo(socketPath, names)) return Role::HandedOver;
    QLocalServer::removeServer(socketPath);  // a socket left by a program that died
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath)) {
        delete server_;
        server_ = nullptr;
        return Role::NotFound;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
    return Role::First;
}

void SingleInstance::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxMessage) socket->abort();
        });
        // The names are delivered once the sender is done, each after this handler
        // has returned, so opening an archive (and its boxes) runs outside it.
        auto finish = [this, socket, buffer] {
            buffer->append(socket->readAll());
            socket->deleteLater();
            if (buffer->size() > kMaxMessage) return;
            QDataStream in(*buffer);
            while (!in.atEnd()) {
                quint32 number = 0;
                QByteArray name;
                in >> number >> name;
                if (in.status() != QDataStream::Ok) break;
                if (number != kHandOverMessage) continue;
                QMetaObject::invokeMethod(
                    this, [this, text = QString::fromUtf8(name)] { emit HandOver(text); }, Qt::QueuedConnection);
            }
        };
        if (socket->state() == QLocalSocket::UnconnectedState)
            finish();
        else
            connect(socket, &QLocalSocket::disconnected, this, finish);
    }
}
