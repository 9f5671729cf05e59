/*
 * A tool window that edits the archive settings and starts an archive by hand. The constructor
 * builds the controls and fills them from the stored settings, with the date name applied and the
 * gbak tool looked up. settings() and setControls() convert between the controls and an
 * ArchiveSettings value, so each action reads the controls afresh. On the first show the window
 * asks for the gbak tool when the command names none. "Arhivēt" passes the settings to the
 * ArchiveMaker and shows back what it changed, and the settings are saved both on close and in the
 * destructor.
 */
#include "core/admin/archive/arhivesana.h"

#include "core/admin/archive/gbak.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace core {

TArhivesana *Arhivesana = nullptr;

TArhivesana::TArhivesana(TMainFormDati &session, QWidget *owner)
    : core::ToolWindow(
            owner, QStringLiteral("Arhivesana"), QStringLiteral("Datu rezerves kopijas veidošana"))
    , m_maker(session)
    , m_clock([] { return QDateTime::currentDateTime(); })
{

    btkatalogs = core::named(
            new QPushButton(QStringLiteral("Arhīva novietošanas katalogs un faila vārds :")),
            "btkatalogs");
    edKatalogs = core::named(new QLineEdit, "edKatalogs");
    edFailaVards = core::named(new QLineEdit, "edFailaVards");
    chkVeidotNoDat = core::named(new QCheckBox(QStringLiteral("Arhīva vārdu veidot no datuma")),
                                 "chkVeidotNoDat");
    edArhPrepare = core::named(new QLineEdit, "edArhPrepare");
    rbNeveikt = core::named(new QRadioButton(QStringLiteral("Neveikt")), "rbNeveikt");
    rbVeikt = core::named(new QRadioButton(QStringLiteral("Veikt katru dienu plkst :")), "rbVeikt");
    edAutoArhLaiks = core::named(new QTimeEdit, "edAutoArhLaiks");
    edAutoArhLaiks->setDisplayFormat(QStringLiteral("HH:mm"));
    btArhivet = core::named(new QPushButton(QStringLiteral("Arhivēt")), "btArhivet");
    btClose = core::named(new QPushButton(QStringLiteral("Aizvērt")), "btClose");

    auto *form = new QGridLayout;
    form->addWidget(btkatalogs, 0, 0, 1, 2, Qt::AlignLeft);
    form->addWidget(edKatalogs, 1, 0, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Arhīva vārds :")), 2, 0);
    form->addWidget(edFailaVards, 2, 1);
    form->addWidget(chkVeidotNoDat, 3, 1);
    form->addWidget(new QLabel(QStringLiteral("Arhīva sagatavošanas rinda :")), 4, 0, 1, 2);
    form->addWidget(edArhPrepare, 5, 0, 1, 2);

    auto *group = core::named(new QGroupBox(QStringLiteral("Dati par automātisko arhivēšanu")),
                              "rgAutoArhivs");
    auto *groupLayout = new QGridLayout(group);
    groupLayout->addWidget(rbNeveikt, 0, 0);
    groupLayout->addWidget(rbVeikt, 1, 0);
    groupLayout->addWidget(edAutoArhLaiks, 1, 1);
    groupLayout->setColumnStretch(2, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btArhivet);
    buttons->addWidget(btClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(520, 330);

    connect(btkatalogs, &QPushButton::clicked, this, &TArhivesana::btkatalogsClick);
    connect(chkVeidotNoDat, &QCheckBox::clicked, this, &TArhivesana::chkVeidotNoDatClick);
    connect(btArhivet, &QPushButton::clicked, this, &TArhivesana::btArhivetClick);
    connect(btClose, &QPushButton::clicked, this, &TArhivesana::btCloseClick);

    // Missing registry values arrive as defaults, so a first run fills the window with "12:00" and
    // empty fields.
    core::ArchiveSettings stored = core::readArchiveSettings();
    core::ApplyDateArchiveName(stored, m_clock().date());
    // The tool search; its question waits until the window is seen.
    stored.command = core::findGbakTool(stored.command, core::gbakBackupOptions()).text();
    setControls(stored);
}

TArhivesana::~TArhivesana()
{
    // Saving here too stores the settings when the window is destroyed without a close event.
    core::SaveArchiveSettings(settings());
}

core::ArchiveSettings TArhivesana::settings() const
{
    core::ArchiveSettings s;
    s.folder = edKatalogs->text();
    s.name = edFailaVards->text();
    s.nameFromDate = chkVeidotNoDat->isChecked();
    s.command = edArhPrepare->text();
    // Only the rbVeikt button maps to 1; every other state is stored as 0.
    s.autoArchive = rbVeikt->isChecked() ? 1 : 0;
    s.autoTime = edAutoArhLaiks->time().toString(QStringLiteral("HH:mm"));
    return s;
}

void TArhivesana::setControls(const core::ArchiveSettings &s)
{
    edKatalogs->setText(s.folder);
    edFailaVards->setText(s.name);
    chkVeidotNoDat->setChecked(s.nameFromDate);
    edArhPrepare->setText(s.command);
    (s.autoArchive == 1 ? rbVeikt : rbNeveikt)->setChecked(true);
    // A stored time that does not parse shows as 12:00, and that is the value saved back on close.
    edAutoArhLaiks->setTime(core::parseArchiveTime(s.autoTime).value_or(QTime(12, 0)));
}

void TArhivesana::showEvent(QShowEvent *e)
{
    core::ToolWindow::showEvent(e);
    // The flag limits the question to the first show; hiding and showing the window again does not
    // ask again.
    if (!m_toolAsked) {
        m_toolAsked = true;
        askForTool();
    }
}

void TArhivesana::askForTool()
{
    core::GbakCommand command = core::GbakCommand::parse(edArhPrepare->text());
    // No question is asked when the command already names a gbak tool. Cancelling the question
    // leaves the command text untouched.
    if (core::isGbakTool(command.tool))
        return;
    const QString chosen = core::askForGbakTool();
    if (!chosen.isEmpty()) {
        command.tool = chosen;
        edArhPrepare->setText(command.text());
    }
}

void TArhivesana::btArhivetClick()
{
    // makeArchive shows its own messages, so its result is not needed here. setControls shows back
    // the date name and parsed command it may have set.
    core::ArchiveSettings s = settings();
    m_maker.makeArchive(s, m_clock());
    setControls(s);
}

void TArhivesana::btkatalogsClick()
{
    platform::FileDialogRequest request;
    request.caption = QStringLiteral("Kur novietot arhīvu ?");
    request.filter = QStringLiteral("ZIP faili|*.ZIP");
    request.initialPath = edKatalogs->text();
    const QString chosen = platform::dialogs().saveFile(request);
    // Cancelling the dialog leaves the folder field unchanged.
    if (!chosen.isEmpty())
        edKatalogs->setText(chosen);
}

void TArhivesana::chkVeidotNoDatClick(bool checked)
{
    // Unticking the box keeps whatever name is in the field.
    if (checked)
        edFailaVards->setText(core::dateArchiveName(m_clock().date()));
}

void TArhivesana::btCloseClick()
{
    close();
}

void TArhivesana::closeEvent(QCloseEvent *e)
{
    // The settings are saved before the base close handling runs.
    core::SaveArchiveSettings(settings());
    QWidget::closeEvent(e);
}

} // namespace core
