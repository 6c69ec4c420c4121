#include "TAddDiroptFrm.h"

#include "PathMaskEditor.h"
#include "PathMasks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {

QCheckBox* Check(const QString& text, const char* name, const QString& hint) {
    auto* box = new QCheckBox(text);
    box->setObjectName(QString::fromLatin1(name));
    box->setStatusTip(hint);
    box->setToolTip(hint);
    return box;
}

}  // namespace

TAddDiroptFrm::TAddDiroptFrm(QWidget* parent)
    : TAddDialog({QStringLiteral("Only update file in archive with newer files"),
                  QStringLiteral("Store full path information in zip file"),
                  QStringLiteral("Format destination before copying"),
                  QStringLiteral("Password used to encrypt zip file (Empty = no encryption)")},
                 parent) {
    setWindowTitle(QStringLiteral("Add Directory"));
    designSize_ = QSize(276, 238);

    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    const QString maskHint = QStringLiteral("Search mask, specify several masks ie: (*.TXT;*.LST)");
    ComboBox1->setStatusTip(maskHint);
    ComboBox1->setToolTip(maskHint);
    LoadMasks();
    ComboBox1->setEditText(QStringLiteral("*.*"));
    Button1 = new QPushButton(QStringLiteral(" >>"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setStatusTip(QStringLiteral("Edit path masks"));
    Button1->setToolTip(QStringLiteral("Edit path masks"));
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] {
        const QString typed = ComboBox1->currentText();
        if (EditPathMasks(this)) {
            LoadMasks();
            ComboBox1->setEditText(typed);
        }
    });

    ctrlrecurse = Check(QStringLiteral("&Recurse subdirectories"), "ctrlrecurse",
                        QStringLiteral("Recurse directory and all subdirectories"));
    connect(ctrlrecurse, &QCheckBox::clicked, this, &TAddDiroptFrm::ctrlrecurseClick);
    HidSys = Check(QStringLiteral("&Hidden/System Files"), "HidSys",
                   QStringLiteral("Allow to add Hidden and System files to the Zip file"));
    Volume = Check(QStringLiteral("Store &Volume label"), "Volume", QStringLiteral("Store volume label in the archive"));

    auto* mask = new QHBoxLayout;
    mask->addWidget(ComboBox1, 1);
    mask->addWidget(Button1);

    auto* options = new QVBoxLayout;
    for (QCheckBox* box : {CtrlFullPath, ctrlrecurse, HidSys, CtrlLinks, Volume, CtrlSpan, CtrlFormat}) options->addWidget(box);
    options->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(ActionGroup);
    middle->addLayout(options);


    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addLayout(mask);
    layout->addLayout(middle);
    AddClosingRows(layout);
}

TAddDiroptFrm::~TAddDiroptFrm() {
    QStringList lines;
    for (int i = 0; i < ComboBox1->count(); ++i) lines << ComboBox1->itemText(i);
    const QString typed = ComboBox1->currentText();
    if (!typed.isEmpty() && !lines.contains(typed)) lines << typed;
    QSaveFile file(PathMaskFile());
    if (!file.open(QIODevice::WriteOnly)) return;
    for (const QString& line : lines) file.write(line.toUtf8() + "\r\n");
    file.commit();
}

void TAddDiroptFrm::LoadMasks() {
    ComboBox1->clear();
    ComboBox1->addItems(ReadPathMasks());
}

void TAddDiroptFrm::ApplySettings(bool recurseDirs, bool storePaths) {
    ctrlrecurse->setChecked(recurseDirs);
    CtrlFullPath->setChecked(storePaths || recurseDirs);
    if (recurseDirs) CtrlFullPath->setEnabled(false);
}

void TAddDiroptFrm::ctrlrecurseClick() {
    // A recursive add needs the paths, or files of the same name overwrite each other.
    if (ctrlrecurse->isChecked()) {
        CtrlFullPath->setChecked(true);
        CtrlFullPath->setEnabled(false);
    } else {
        CtrlFullPath->setEnabled(true);
    }
}

TAddOptions TAddDiroptFrm::Options() const {
    TAddOptions o = TAddDialog::Options();
    o.Recurse = ctrlrecurse->isChecked();
    o.HidSys = HidSys->isChecked();
    o.Volume = Volume->isChecked();
    return o;
}

QString TAddDiroptFrm::Masks() const { return ComboBox1->currentText(); }
