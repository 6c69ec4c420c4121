// One running program per login session and display: the first start listens on
// a local socket in a private directory; a later start hands every archive it was
// given over (one kHandOverMessage each) and ends.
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

// The socket's name for the display the program shows on ("instance-_0" for
// DISPLAY=:0, "instance-wayland-0" for WAYLAND_DISPLAY=wayland-0), so copies on two
// displays of one session stay apart.
QString SingleInstanceSocketName(const QString& platformName);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { First, HandedOver, NotFound };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Either becomes the running instance or delivers the names to it (an empty
    // list as one empty name, which only brings the running copy to the front).
    // platformName: the Qt platform in use, which says which display counts.
    Role Start(const QStringList& names, const QString& platformName = QString());

    // The most a hand-over may carry; a longer one is dropped whole.
    static constexpr int kMaxMessage = 4 * 1024 * 1024;

signals:
    // One archive of a later start (empty when it named none).
    void HandOver(const QString& fileName);

private:
    bool SendTo(const QString& socketPath, const QStringList& names);
    void Accept();

    QLocalServer* server_ = nullptr;
};
