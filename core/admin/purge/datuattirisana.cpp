/*
 * Runs the data purge tool window, which collects the purge date, the copy file and the two gbak
 * command lines and hands them to its DataPurge member, whose step texts are appended to the
 * status list. The constructor fills the fields from the stored settings. showEvent asks once for
 * the gbak tool when the backup command does not name one. btProcessClick runs the purge with a
 * progress counter, and the destructor saves whatever the three fields hold at that moment.
 */
#include "core/admin/purge/datuattirisana.h"

#include "core/admin/archive/gbak.h"
#include "core/procs/dates.h"
#include "core/ui/progress.h"
#include "platform/dialogs.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace core {

TDatuAttirisana *DatuAttirisana = nullptr;

TDatuAttirisana::TDatuAttirisana(TMainFormDati &session, QWidget *owner)
    : core::ToolWindow(owner, QStringLiteral("DatuAttirisana"), QStringLiteral("Datu samazināšana"))
    , m_purge(session)
{

    dtpDatums = core::dateEdit("dtpDatums");
    btGetKopijasFails = core::named(new QPushButton(QStringLiteral("Datu kopijas fails")),
                                    "btGetKopijasFails");
    edKopijasFails = core::named(new QLineEdit, "edKopijasFails");
    edArhPrepare = core::named(new QLineEdit, "edArhPrepare");
    edArhRestore = core::named(new QLineEdit, "edArhRestore");
    btProcess = core::named(new QPushButton(QStringLiteral("Veikt procesu")), "btProcess");
    btClose = core::named(new QPushButton(QStringLiteral("Aizvērt")), "btClose");
    lbStatus = core::named(new QListWidget, "lbStatus");

    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Līdz kuram datumam attīrīt datus ?")), 0, 0);
    form->addWidget(dtpDatums, 0, 1, Qt::AlignLeft);
    form->addWidget(btGetKopijasFails, 1, 0);
    form->addWidget(edKopijasFails, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Kopijas sagatavošanas rinda :")), 2, 0, 1, 2);
    form->addWidget(edArhPrepare, 3, 0, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Atjaunošanas no kopijas rinda :")), 4, 0, 1, 2);
    form->addWidget(edArhRestore, 5, 0, 1, 2);
    form->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btProcess);
    buttons->addWidget(btClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(lbStatus, 1);
    resize(560, 420);

    connect(btGetKopijasFails,
            &QPushButton::clicked,
            this,
            &TDatuAttirisana::btGetKopijasFailsClick);
    connect(btProcess, &QPushButton::clicked, this, &TDatuAttirisana::btProcessClick);
    connect(btClose, &QPushButton::clicked, this, &TDatuAttirisana::btCloseClick);
    // Every step the purge logs is appended to lbStatus as it happens, so the list shows the
    // purge's progress line by line.
    m_purge.setStepHandler([this](const QString &text) { addStatusLine(text); });

    // The default day is the first of the current month: any day of a month gives the 1st of that
    // month.
    dtpDatums->setDate(FirstOfMonth(QDate::currentDate()));
    const core::PurgeSettings stored = core::readPurgeSettings();
    // The tool search on the backup command; when it had to look, the restore runs the same tool.
    const core::GbakCommand backup
            = core::findGbakTool(stored.backupCommand, core::gbakBackupOptions());
    core::GbakCommand restore = core::GbakCommand::parse(stored.restoreCommand);
    // A restore command stored without options gets gbakRestoreOptions(), so an empty stored value
    // still shows a full restore line.
    if (restore.options.isEmpty())
        restore.options = core::gbakRestoreOptions();
    // Comparing with a fresh parse of the stored text tells whether findGbakTool replaced the
    // tool; only then is the restore switched to it, so a restore tool kept as stored is not
    // overwritten when the backup tool was already found.
    if (backup.tool != core::GbakCommand::parse(stored.backupCommand).tool)
        restore.tool = backup.tool;
    edArhPrepare->setText(backup.text());
    edArhRestore->setText(restore.text());
    edKopijasFails->setText(stored.copyPath);
}

// The settings are written when the window is destroyed, with whatever the fields hold, whether or
// not a purge ran.
TDatuAttirisana::~TDatuAttirisana()
{
    core::SavePurgeSettings(settings());
}

core::PurgeSettings TDatuAttirisana::settings() const
{
    return {edArhPrepare->text(), edArhRestore->text(), edKopijasFails->text()};
}

void TDatuAttirisana::addStatusLine(const QString &text)
{
    lbStatus->addItem(text);
    // Selecting the last row keeps the newest step in view.
    lbStatus->setCurrentRow(lbStatus->count() - 1);
    // repaint() paints at once; the purge runs inside the click handler, so without it the list
    // would only update after process() returns.
    lbStatus->repaint();
}

void TDatuAttirisana::showEvent(QShowEvent *e)
{
    core::ToolWindow::showEvent(e);
    // The tool question comes only at the first showing, not each time the window is shown again.
    if (m_toolAsked)
        return;
    m_toolAsked = true;
    core::GbakCommand backup = core::GbakCommand::parse(edArhPrepare->text());
    // A backup command that already names a gbak tool needs no question.
    if (core::isGbakTool(backup.tool))
        return;
    const QString chosen = core::askForGbakTool();
    // A cancelled choice leaves both command lines as they were.
    if (chosen.isEmpty())
        return;
    core::GbakCommand restore = core::GbakCommand::parse(edArhRestore->text());
    // Both commands get the chosen tool while keeping their own parsed options.
    backup.tool = restore.tool = chosen;
    edArhPrepare->setText(backup.text());
    edArhRestore->setText(restore.text());
}

void TDatuAttirisana::btProcessClick()
{
    core::RunProgress progress(this, QStringLiteral("Veikti soļi: %1 no %2"));
    m_purge.setProgressHandler(progress.counter());
    // The guard is declared after `progress`, so it runs first when the handler ends (by exception
    // too) and the purge never calls into a progress object that is gone.
    const auto forget = qScopeGuard([this] { m_purge.setProgressHandler({}); });
    // The database path comes from the DatabasePath property; the date is taken from the picker as
    // shown.
    const auto outcome = m_purge.process(settings(), m_databasePath, dtpDatums->date());
    // A copy made beside an existing one is the copy file from now on.
    if (!m_purge.copyPath().isEmpty())
        edKopijasFails->setText(m_purge.copyPath());
    // After a missing copy file or a declined copy, focus goes to the copy path so another file
    // can be entered.
    if (outcome == core::DataPurge::Outcome::NoCopyFile
        || outcome == core::DataPurge::Outcome::Declined)
        edKopijasFails->setFocus();
}

void TDatuAttirisana::btGetKopijasFailsClick()
{
    platform::FileDialogRequest request;
    request.caption = QStringLiteral("Kur novietot arhīva failu ?");
    request.filter = QStringLiteral("tolmera.gdb|*.gdb");
    request.defaultExtension = QStringLiteral("GDB");
    // The save dialog opens at the current copy path.
    request.initialPath = edKopijasFails->text();
    const QString chosen = platform::dialogs().saveFile(request);
    // A cancelled dialog returns an empty string and the field keeps its text.
    if (!chosen.isEmpty())
        edKopijasFails->setText(chosen);
}

void TDatuAttirisana::btCloseClick()
{
    close();
}

} // namespace core
