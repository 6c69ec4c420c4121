#include "TAddDialog.h"

#include "DialogCentring.h"

#include "engine/zip_file.h"
#include "platform/diskette_provider.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

template <typename Control>
Control* Named(Control* control, const char* name, const QString& hint) {
    control->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
        control->setStatusTip(hint);
        control->setToolTip(hint);
    }
    return control;
}

}  // namespace

TAddDialog::TAddDialog(const Hints& hints, QWidget* parent) : QDialog(parent) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Panel1 = Named(new QLabel, "Panel1", {});
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Panel1->setMinimumWidth(200);

    ActionGroup = Named(new QGroupBox(QStringLiteral("Action")), "ActionGroup", {});
    CtrlAdd = Named(new QRadioButton(QStringLiteral("&Add")), "CtrlAdd", QStringLiteral("Add files to archive"));
    CtrlUpdate = Named(new QRadioButton(QStringLiteral("&Update")), "CtrlUpdate",
                       QStringLiteral("Update files in archive, add files that are not in archive"));
    CtrlFreshen = Named(new QRadioButton(QStringLiteral("&Freshen")), "CtrlFreshen", hints.freshen);
    CtrlMove = Named(new QCheckBox(QStringLiteral("&Move")), "CtrlMove",
                     QStringLiteral("Delete files after adding them to the archive"));
    auto* actions = new QVBoxLayout(ActionGroup);
    actions->addWidget(CtrlAdd);
    actions->addWidget(CtrlUpdate);
    actions->addWidget(CtrlFreshen);
    actions->addWidget(CtrlMove);

    CtrlFullPath = Named(new QCheckBox(QStringLiteral("&Store full path name")), "CtrlFullPath", hints.fullPath);
    CtrlSpan = Named(new QCheckBox(QStringLiteral("Span &disks")), "CtrlSpan",
                     QStringLiteral("Make a Zip file accross several disks"));
    CtrlFormat = Named(new QCheckBox(QStringLiteral("F&ormat")), "CtrlFormat", hints.format);
    CtrlFormat->setEnabled(false);
    connect(CtrlSpan, &QCheckBox::clicked, this, &TAddDialog::CtrlSpanClick);
    CtrlLinks = Named(new QCheckBox(QStringLiteral("Store symbolic &links as links")), "CtrlLinks",
                      QStringLiteral("Store a symbolic link as a link, not the file it leads to"));

    Label1 = Named(new QLabel(QStringLiteral("Password :")), "Label1", {});
    Edit1 = Named(new QLineEdit, "Edit1", hints.password);
    Edit1->setMaxLength(static_cast<int>(engine::kPasswordPromptLength));
    // A password is never shown in clear.
    Edit1->setEchoMode(QLineEdit::Password);
    Label1->setBuddy(Edit1);

    OkButton = new QPushButton(QStringLiteral("&Ok"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"));
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Update is what an add does unless the user says otherwise.
    CtrlUpdate->setChecked(true);
}

void TAddDialog::CtrlSpanClick() {
    CtrlFormat->setEnabled(CtrlSpan->isChecked());
    if (CtrlFormat->isEnabled()) {
        // A new set is written from scratch: adding is the only action.
        CtrlFormat->setChecked(true);
        CtrlAdd->setChecked(true);
        CtrlUpdate->setEnabled(false);
        CtrlFreshen->setEnabled(false);
    } else {
        CtrlFormat->setChecked(false);
        CtrlUpdate->setEnabled(true);
        CtrlFreshen->setEnabled(true);
    }
    // A diskette set holds no links: the files they lead to go in.
    CtrlLinks->setEnabled(!CtrlSpan->isChecked());
}

void TAddDialog::AddClosingRows(QBoxLayout* layout) {
    auto* password = new QHBoxLayout;
    password->addWidget(Label1);
    password->addWidget(Edit1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(password);
    layout->addLayout(buttons);
}

void TAddDialog::AllowSpanning(bool onDiskette) { CtrlSpan->setEnabled(onDiskette); }

TAddOptions TAddDialog::Options() const {
    TAddOptions o;
    o.Password = Edit1->text();
    o.Move = CtrlMove->isChecked();
    o.Add = CtrlAdd->isChecked();
    o.Freshen = CtrlFreshen->isChecked();
    o.Update = CtrlUpdate->isChecked();
    o.FullPath = CtrlFullPath->isChecked();
    o.Span = CtrlSpan->isChecked();
    o.Format = CtrlFormat->isChecked();
    o.StoreLinks = CtrlLinks->isChecked() && !o.Span;
    return o;
}

void TAddDialog::showEvent(QShowEvent* event) {
    // The design size at least; more when the desktop's font needs it.
    setFixedSize(sizeHint().expandedTo(designSize_));
    CenterOnParent(this, parentWidget());
    QDialog::showEvent(event);
}

bool ArchiveOnDiskette(const QString& archivePath) {
    if (archivePath.size() < 2 || archivePath[1] != QLatin1Char(':')) return false;
    const QChar letter = archivePath[0].toUpper();
    if (letter != QLatin1Char('A') && letter != QLatin1Char('B')) return false;
    return platform::IsDisketteRoot(std::string(1, static_cast<char>(letter.unicode())) + ":\\");
}
