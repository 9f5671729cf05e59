#include "journal/invoices/pavoutfiltrs.h"

#include "core/procs/dates.h"
#include "core/session/mainformdati.h"
#include "core/ui/toolwindow.h"
#include "platform/fb/database.h"
#include "platform/registry.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

To_pavoutFiltrs *o_pavoutFiltrs = nullptr;

namespace {

const QString kKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\o_pavoutFiltrs");

} // namespace

To_pavoutFiltrs::To_pavoutFiltrs(TMainFormDati &session, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("o_pavoutFiltrs"));
    setWindowTitle(QStringLiteral("Rēķinu atlase"));
    auto *grid = new QGridLayout(this);
    m_from = core::dateEdit("dtDatumsNo", this);
    m_to = core::dateEdit("dtDatumsLidz", this);
    m_serviceFrom = core::dateEdit("dtRekinaDatumsNo", this);
    m_serviceTo = core::dateEdit("dtRekinaDatumsLidz", this);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("edNrPavadz"));
    m_number->setMaxLength(40);
    m_client = new QComboBox(this);
    m_client->setObjectName(QStringLiteral("cmbN_KLIENTS"));
    m_client->setMinimumWidth(260);
    auto *clear = new QToolButton(this);
    clear->setObjectName(QStringLiteral("btDelKlients"));
    clear->setText(QStringLiteral("X"));
    connect(clear, &QToolButton::clicked, this, [this] { m_client->setCurrentIndex(-1); });

    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Rēķina datums"), this), row, 0);
    grid->addWidget(m_from, row, 1);
    grid->addWidget(m_to, row, 2);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("Pakalpojuma periods"), this), row, 0);
    grid->addWidget(m_serviceFrom, row, 1);
    grid->addWidget(m_serviceTo, row, 2);
    grid->addWidget(new QLabel(QStringLiteral("(rēķina izdrukā)"), this), row, 3);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("Rēķina Nr."), this), row, 0);
    grid->addWidget(m_number, row, 1, 1, 2);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("Klients"), this), row, 0);
    grid->addWidget(m_client, row, 1, 1, 2);
    grid->addWidget(clear, row, 3);
    ++row;
    auto *box = new QGroupBox(QStringLiteral("Apmaksāts/Neapmaksāts"), this);
    box->setObjectName(QStringLiteral("rdbApmaksa"));
    auto *boxLayout = new QHBoxLayout(box);
    m_paid = new QButtonGroup(box);
    const QStringList items{QStringLiteral("Visas"),
                            QStringLiteral("Tikai neapmaksātie"),
                            QStringLiteral("Tikai apmaksātie")};
    for (int i = 0; i < items.size(); ++i) {
        auto *r = new QRadioButton(items[i], box);
        m_paid->addButton(r, i);
        boxLayout->addWidget(r);
    }
    grid->addWidget(box, row, 0, 1, 4);
    ++row;
    auto *go = new QPushButton(QStringLiteral("Atlasīt"), this);
    go->setObjectName(QStringLiteral("btAtlasit"));
    go->setDefault(true);
    connect(go, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(go, row, 3);

    m_from->setDate(QDate(1900, 1, 1));
    m_to->setDate(QDate(3000, 1, 1));
    const QDate today = QDate::currentDate();
    m_serviceFrom->setDate(FirstOfMonth(today));
    m_serviceTo->setDate(LastOfMonth(today));
    int paid = 0;
    platform::Registry reg;
    if (reg.openKey(kKey, false)) {
        if (auto d = reg.readDateTime(QStringLiteral("DatumsNo")))
            m_from->setDate(d->date());
        if (auto d = reg.readDateTime(QStringLiteral("DatumsLidz")))
            m_to->setDate(d->date());
        m_number->setText(reg.readString(QStringLiteral("NrPavadz")).value_or(QString()));
        paid = reg.readInteger(QStringLiteral("Apmaksats")).value_or(0);
        if (auto d = reg.readDateTime(QStringLiteral("RekinaDatumsNo")))
            m_serviceFrom->setDate(d->date());
        if (auto d = reg.readDateTime(QStringLiteral("RekinaDatumsLidz")))
            m_serviceTo->setDate(d->date());
    }
    if (QAbstractButton *b = m_paid->button(paid >= 0 && paid <= 2 ? paid : 0))
        b->setChecked(true);
}

To_pavoutFiltrs::~To_pavoutFiltrs()
{
    platform::Registry reg;
    if (!reg.openKey(kKey, true))
        return;
    reg.writeDateTime(QStringLiteral("DatumsNo"), QDateTime(m_from->date(), QTime(0, 0)));
    reg.writeDateTime(QStringLiteral("DatumsLidz"), QDateTime(m_to->date(), QTime(0, 0)));
    reg.writeDateTime(QStringLiteral("RekinaDatumsNo"),
                      QDateTime(m_serviceFrom->date(), QTime(0, 0)));
    reg.writeDateTime(QStringLiteral("RekinaDatumsLidz"),
                      QDateTime(m_serviceTo->date(), QTime(0, 0)));
    reg.writeString(QStringLiteral("NrPavadz"), m_number->text());
    reg.writeInteger(QStringLiteral("Apmaksats"), m_paid->checkedId());
}

void To_pavoutFiltrs::showEvent(QShowEvent *e)
{
    reloadClients();
    QDialog::showEvent(e);
}

void To_pavoutFiltrs::reloadClients()
{
    const int current = m_client->currentIndex() < 0 ? 0 : m_client->currentData().toInt();
    m_client->clear();
    m_session.CORVANTIS_DB_TRAN.startIfNeeded();
    fb::Query q(m_session.CORVANTIS_DB_TRAN,
                QStringLiteral("SELECT N_KLIENTS.ISN, N_KLIENTS.GNOS FROM N_KLIENTS WHERE "
                               "N_KLIENTS.ISN>1 ORDER BY N_KLIENTS.GNOS"));
    for (const fb::Query &row : q.rows())
        m_client->addItem(row.field(1).asString(), row.field(0).asInt());
    m_client->setCurrentIndex(current ? m_client->findData(current) : -1);
}

journal::InvoiceFilter To_pavoutFiltrs::filter() const
{
    journal::InvoiceFilter f;
    f.from = m_from->date();
    f.to = m_to->date();
    f.number = m_number->text();
    f.client = m_client->currentIndex() < 0 ? 0 : m_client->currentData().toInt();
    f.paid = std::max(0, m_paid->checkedId());
    return f;
}

void To_pavoutFiltrs::moveToDate(const QDate &date)
{
    m_from->setDate(date);
    m_to->setDate(date);
    m_paid->button(0)->setChecked(true);
    m_number->clear();
}

QDate To_pavoutFiltrs::servicePeriodStart() const
{
    return m_serviceFrom->date();
}

QDate To_pavoutFiltrs::servicePeriodEnd() const
{
    return m_serviceTo->date();
}
