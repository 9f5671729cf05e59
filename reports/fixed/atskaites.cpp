#include "reports/fixed/atskaites.h"

#include "core/procs/dates.h"
#include "core/procs/sqlnames.h"
#include "core/session/mainformdati.h"
#include "core/ui/toolwindow.h"
#include "reports/fixed/atlaseatsk.h"
#include "reports/fixed/prizrrekini.h"
#include "reports/fixed/prklbilance.h"
#include "reports/fixed/prklientulaiki.h"
#include "reports/fixed/prplanapm.h"
#include "reports/fixed/prstundas.h"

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

TAtskaites::TAtskaites(QWidget *owner)
    : TAtskaites(core::sessionOf(), owner)
{}

TAtskaites::TAtskaites(core::TMainFormDati &session, QWidget *owner)
    : ToolWindow(owner, QStringLiteral("Atskaites"), QStringLiteral("Atskaites"))
    , m_session(session)
{
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    auto *selection
            = core::named(new QPushButton(QStringLiteral("&Atlase/Kārtošana"), this), "btAtlase");
    connect(selection, &QPushButton::clicked, this, [this] {
        core::guarded([this] { btAtlaseClick(); });
    });
    layout->addWidget(selection, 0, Qt::AlignLeft);

    auto *kinds
            = core::named(new QGroupBox(QStringLiteral("Atskaites veids"), this), "rdAtskVeids");
    auto *kindLayout = new QVBoxLayout(kinds);
    rdAtskVeids = new QButtonGroup(this);
    const QStringList captions{QStringLiteral("Tolmera laiki ar atbildīgajiem"),
                               QStringLiteral("Klientu bilance"),
                               QStringLiteral("Plānojamās apmaksas"),
                               QStringLiteral("Izrakstītie rēķini"),
                               QStringLiteral("Stundu izlietojums pa mēnešiem")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QRadioButton(captions[i], kinds);
        rdAtskVeids->addButton(b, i);
        kindLayout->addWidget(b);
    }
    rdAtskVeids->button(0)->setChecked(true);
    layout->addWidget(kinds);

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
    DatumsNo->setDate(core::FirstOfMonth(today));
    DatumsLidz->setDate(core::LastOfMonth(today));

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
    setFixedSize(sizeHint().expandedTo(QSize(330, 0)));

    if (!AtlaseAtsk1) {
        AtlaseAtsk1 = new TAtlaseAtsk(session, this);
        connect(AtlaseAtsk1, &QObject::destroyed, [] { AtlaseAtsk1 = nullptr; });
    }
}

void TAtskaites::btAtlaseClick()
{
    AtlaseAtsk1->HideSelectionPages();
    AtlaseAtsk1->showPageTab(AtlaseAtsk1->Klienti, true);
    AtlaseAtsk1->showPageTab(AtlaseAtsk1->tbAgents, true);
    AtlaseAtsk1->exec();
}

FixedReport &TAtskaites::ConfigureReport(int kind)
{
    const SelectionConditions none;
    const SelectionConditions &s = AtlaseAtsk1 ? AtlaseAtsk1->conditions : none;
    const QDate from = DatumsNo->date();
    const QDate to = DatumsLidz->date();
    const QString period = ShortDate(from) + QLatin1Char('-') + ShortDate(to);
    auto captions = [&s](FixedReport &r) {
        if (r.KlientuAtlase)
            r.KlientuAtlase->text = s.ClientCaption;
        if (r.KlientuGrupuAtlase)
            r.KlientuGrupuAtlase->text = s.GroupCaption;
        if (r.AgentuAtlase)
            r.AgentuAtlase->text = s.AgentCaption;
    };
    FixedReport *r = nullptr;
    switch (kind) {
    case HoursByResponsible:
        if (!m_hours)
            m_hours = new TPrKlientuLaikiParAtbildigajiem(m_session, this);
        r = m_hours;
        r->ClientFilter = s.Clients;
        r->GroupFilter = s.Groups;
        r->AgentFilter = s.Agents;
        r->QuickRep1.title = QStringLiteral("KLIENTU LAIKI PAR ATBILDĪGAJIEM. Periods ") + period;
        break;
    case ClientBalance: {
        TPrKlBilance &b = PrKlBilance(m_session, this);
        b.ClientFilter = s.Clients;
        b.OverdueToToday = 1;
        r = &b;
        break;
    }
    case PlannedPayments:
        if (!m_planned)
            m_planned = new TPrPlanApm(m_session, this);
        m_planned->ClientFilter = s.Clients;
        m_planned->GroupFilter = s.Groups;
        m_planned->ByDueDate = true;
        m_planned->MinOverdueDays = 1;
        m_planned->QuickRep1.title = QStringLiteral("PLĀNOJAMĀS APMAKSAS PAR ") + period;
        if (m_planned->MinOverdueDays > 0)
            m_planned->QuickRep1.title += QStringLiteral(" ar kav.dienām >")
                                          + QString::number(m_planned->MinOverdueDays);
        r = m_planned;
        break;
    case IssuedInvoices:
        if (!m_invoices)
            m_invoices = new TPrIzrRekini(m_session, this);
        r = m_invoices;
        r->ClientFilter = s.Clients;
        r->GroupFilter = s.Groups;
        r->QuickRep1.title = QStringLiteral("IZRAKSTĪTIE RĒĶINI PAR ") + period;
        break;
    default:
        if (!m_months)
            m_months = new TPrStundasPaMenesiem(m_session, this);
        r = m_months;
        r->GroupFilter = s.Groups;
        r->AgentFilter = s.Agents;
        r->ClientFilter = s.Clients;
        r->QuickRep1.title
                = QStringLiteral("LAIKA PATĒRIŅŠ PAR KLIENTIEM (MĒNEŠU GRIEZUMĀ) ") + period;
        break;
    }
    captions(*r);
    r->DateFrom = from;
    r->DateTo = to;
    return *r;
}

void TAtskaites::btAtskaiteClick()
{
    ConfigureReport(rdAtskVeids->checkedId()).preview(this);
}

} // namespace reports
