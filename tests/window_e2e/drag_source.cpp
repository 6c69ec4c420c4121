// A stand-in for a file manager in the end-to-end tests: a window that, when
// the left button goes down on it, drags the files named on its command line
// as text/uri-list to wherever the button comes up; with --receive FILE it
// takes drops instead and writes the local paths of the URLs dropped on it
// to FILE, one a line.
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <memory>

namespace {

class DragSource : public QLabel {
public:
    explicit DragSource(QList<QUrl> urls) : QLabel(QStringLiteral("drag me")), urls_(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        auto* data = new QMimeData;
        data->setUrls(urls_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

private:
    QList<QUrl> urls_;
};

class DropTarget : public QLabel {
public:
    explicit DropTarget(QString out) : QLabel(QStringLiteral("drop here")), out_(std::move(out)) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasUrls()) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        QByteArray lines;
        for (const QUrl& url : event->mimeData()->urls()) lines += url.toLocalFile().toUtf8() + '\n';
        event->acceptProposedAction();
        QFile file(out_ + QStringLiteral(".part"));
        if (file.open(QIODevice::WriteOnly)) file.write(lines);
        file.close();
        QFile::rename(out_ + QStringLiteral(".part"), out_);
    }

private:
    QString out_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::unique_ptr<QLabel> window;
    if (argc == 3 && QByteArray(argv[1]) == "--receive") {
        window = std::make_unique<DropTarget>(QString::fromLocal8Bit(argv[2]));
        window->setWindowTitle(QStringLiteral("drop target"));
    } else {
        QList<QUrl> urls;
        for (int i = 1; i < argc; ++i) urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
        window = std::make_unique<DragSource>(urls);
        window->setWindowTitle(QStringLiteral("drag source"));
    }
    window->setGeometry(760, 560, 200, 150);
    window->show();
    return app.exec();
}
