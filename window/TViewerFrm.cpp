#include "TViewerFrm.h"

#include "EditorFont.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QVBoxLayout>

TViewerFrm::TViewerFrm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("File Viewer"));
    setSizeGripEnabled(true);
    resize(595, 353);
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setTabChangesFocus(false);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { modified_ = true; });
}

void TViewerFrm::SetEditorFont(const QString& family, int pointSize) { Memo1->setFont(EditorFont(family, pointSize)); }

bool TViewerFrm::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    SetText(text);
    return true;
}

void TViewerFrm::SetText(const QString& text) {
    const bool wasModified = modified_;
    Memo1->setPlainText(text);
    modified_ = wasModified;
}

bool TViewerFrm::SaveToFile(const QString& path) const {
    QString text = Memo1->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (!text.isEmpty() && !text.endsWith(QLatin1String("\r\n"))) text += QLatin1String("\r\n");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(text.toUtf8());
    return file.commit();
}
