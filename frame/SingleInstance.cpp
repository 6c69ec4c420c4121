#include "SingleInstance.h"

#include <QDataStream>
#include <QDir>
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

}  // namespace

QString SingleInstanceDirectory() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) return PrivateDirectoryUnder(runtime, QStringLiteral("tarvo"));
    return PrivateDirectoryUnder(QDir::tempPath(), QStringLiteral("tarvo-%1").arg(geteuid()));
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

// The message: its number, then the name as UTF-8 bytes.
bool SingleInstance::SendTo(const QString& socketPath, const QString& argument) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << kHandOverMessage << argument.toUtf8();
    socket.write(message);
    if (!socket.waitForBytesWritten(kConnectTimeoutMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectTimeoutMs);
    return true;
}

SingleInstance::Role SingleInstance::Start(const QString& firstArgument) {
    const QString dir = SingleInstanceDirectory();
    if (dir.isEmpty()) return Role::First;  // no safe place: run on its own
    const QString socketPath = QDir(dir).filePath(QStringLiteral("instance"));

    // Two starts at the same moment must not both become the first.
    QLockFile lock(QDir(dir).filePath(QStringLiteral("instance.lock")));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(kConnectTimeoutMs)) return SendTo(socketPath, firstArgument) ? Role::HandedOver : Role::NotFound;

    if (SendTo(socketPath, firstArgument)) return Role::HandedOver;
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
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        auto deliver = [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxMessage + 16) {
                socket->abort();
                return;
            }
            QDataStream in(*buffer);
            quint32 number = 0;
            QByteArray name;
            in >> number >> name;
            if (in.status() != QDataStream::Ok) return;  // not all there yet
            socket->disconnect(this);
            socket->disconnectFromServer();
            if (number == kHandOverMessage) emit HandOver(QString::fromUtf8(name));
        };
        connect(socket, &QLocalSocket::readyRead, this, deliver);
        if (socket->bytesAvailable() > 0) deliver();
    }
}
