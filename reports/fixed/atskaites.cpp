/*
 * A tool window that picks a fixed report kind, a date period and the shared selection dialog's
 * conditions, then previews the chosen report. Radio button ids are indexes into fixedReportKinds,
 * and m_reports holds one report object per kind, made on first use and reused while it lives.
 * Each run passes the period and the current conditions to configure before preview.
 */
#include "reports/fixed/atskaites.h"

#include "core/procs/dates.h"
#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "core/ui/toolwindow.h"
#include "platform/error.h"
#include "reports/fixed/atlaseatsk.h"
#include "reports/fixed/fixedreport.h"
#include "reports/fixed/reportkinds.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace reports {

TAtskaites *Atskaites = nullptr;

// Takes its session from core::sessionOf.
TAtskaites::TAtskaites(QWidget *owner)
    : TAtskaites(core::sessionOf(), owner)
{}

TAtskaites::TAtskaites(core::TMainFormDati &session, QWidget *owner)
    : ToolWindow(owner, QStringLiteral("Atskaites"), QStringLiteral("Atskaites"))
    , m_session(session)
    , m_reports(fixedReportKinds().size())
{
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    buildSelectionButton(layout);
    buildKinds(layout);
    buildPeriod(layout);
    buildButtons(layout);
    // Fixed to the laid-out size, at least 330 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(330, 0)));

    // The selection dialog is shared: only a window finding none makes it, as its own child, and
    // its destruction resets the global so the next window makes another.
    if (!AtlaseAtsk1) {
        AtlaseAtsk1 = new TAtlaseAtsk(session, this);
        connect(AtlaseAtsk1, &QObject::destroyed, [] { AtlaseAtsk1 = nullptr; });
    }
}

void TAtskaites::buildSelectionButton(QBoxLayout *layout)
{
    auto *selection
            = core::named(new QPushButton(QStringLiteral("&Atlase/Kārtošana"), this), "btAtlase");
    connect(selection, &QPushButton::clicked, this, [this] {
        core::guarded([this] { btAtlaseClick(); });
    });
    layout->addWidget(selection, 0, Qt::AlignLeft);
}

// One radio button per row of the table, its id the row's index; a row whose right the user
// lacks stays disabled.
void TAtskaites::buildKinds(QBoxLayout *layout)
{
    auto *kinds
            = core::named(new QGroupBox(QStringLiteral("Atskaites veids"), this), "rdAtskVeids");
    auto *kindLayout = new QVBoxLayout(kinds);
    rdAtskVeids = new QButtonGroup(this);
    const QList<FixedReportKind> &rows = fixedReportKinds();
    for (int i = 0; i < rows.size(); ++i) {
        auto *b = new QRadioButton(rows[i].caption, kinds);
        b->setEnabled(rows[i].right.isEmpty() || core::HasRight(m_session, rows[i].right, 0));
        rdAtskVeids->addButton(b, i);
        kindLayout->addWidget(b);
    }
    rdAtskVeids->button(0)->setChecked(true);
    layout->addWidget(kinds);
}

void TAtskaites::buildPeriod(QBoxLayout *layout)
{
    auto *period
            = core::named(new QGroupBox(QStringLiteral("Laika periods"), this), "LaikaPeriods");
    auto *periodLayout = new QHBoxLayout(period);
    auto dateEdit = [period](const char *name) {
        return core::dateEdit(QString::fromLatin1(name), period);
    };
    DatumsNo = dateEdit("DatumsNo");
    DatumsLidz = dateEdit("DatumsLidz");
    periodLayout->addWidget(new QLabel(QStringLiteral("No :"), period));
    periodLayout->addWidget(DatumsNo);
    periodLayout->addWidget(new QLabel(QStringLiteral("Līdz :"), period));
    periodLayout->addWidget(DatumsLidz);
    layout->addWidget(period);
    const QDate today = QDate::currentDate();
    // The period starts as core::FirstOfMonth and core::LastOfMonth give it for today.
    DatumsNo->setDate(core::FirstOfMonth(today));
    DatumsLidz->setDate(core::LastOfMonth(today));
}

void TAtskaites::buildButtons(QBoxLayout *layout)
{
    auto *buttons = new QHBoxLayout;
    auto *run = core::named(new QPushButton(QStringLiteral("Atskaite"), this), "btAtskaite");
    connect(run, &QPushButton::clicked, this, [this] {
        core::guarded([this] { btAtskaiteClick(); });
    });
    auto *close = core::named(new QPushButton(QStringLiteral("Ai&zvērt"), this), "btClose");
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(run);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

void TAtskaites::btAtlaseClick()
{
    AtlaseAtsk1->HideSelectionPages();
    // Client groups stay hidden while clients and partners/employees show; exec is modal, and
    // closing builds the conditions.
    AtlaseAtsk1->showPageTab(AtlaseAtsk1->Klienti, true);
    AtlaseAtsk1->showPageTab(AtlaseAtsk1->tbAgents, true);
    AtlaseAtsk1->exec();
}

FixedReport &TAtskaites::ConfigureReport(int kind)
{
    if (kind < 0 || kind >= m_reports.size())
        throw platform::Error(QStringLiteral("Nav tādas atskaites: %1").arg(kind));
    QPointer<FixedReport> &report = m_reports[kind];
    // QPointer turns null once the report object is destroyed, so it is made again from the kind's
    // factory with this window as its parent argument.
    if (!report)
        report = &fixedReportKinds().at(kind).make(m_session, this);
    ReportRequest request{DatumsNo->date(), DatumsLidz->date(), {}};
    if (AtlaseAtsk1)
        request.selection = AtlaseAtsk1->conditions;
    // Called on every run, reused reports included, so dates and selection follow the current
    // inputs.
    report->configure(request);
    return *report;
}

void TAtskaites::btAtskaiteClick()
{
    // checkedId is -1 when no button is checked, which ConfigureReport refuses by throwing; the
    // click runs inside core::guarded.
    ConfigureReport(rdAtskVeids->checkedId()).preview(this);
}

} // namespace reports
