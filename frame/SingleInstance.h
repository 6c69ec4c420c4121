// One running program per user: the first start listens on a local socket in a
// private directory; a later start hands its first argument over (message 1031)
// and ends.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// The socket's directory: $XDG_RUNTIME_DIR/tarvo (or a per-user one under the
// temporary directory), created 0700 and refused when another user owns it or
// others may enter it. Empty when no safe directory can be had.
QString SingleInstanceDirectory();

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { First, HandedOver, NotFound };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Either becomes the running instance or delivers the argument to it.
    Role Start(const QString& firstArgument);

    // The longest name a hand-over may carry; longer ones are refused.
    static constexpr int kMaxMessage = 64 * 1024;
    static constexpr quint32 kHandOverMessage = 1031;

signals:
    // A later start's first argument (empty when it had none).
    void HandOver(const QString& fileName);

private:
    bool SendTo(const QString& socketPath, const QString& argument);
    void Accept();

    QLocalServer* server_ = nullptr;
};
