/*
 * Builds the invoice list's selection dialog on core::SelectionDialog, which supplies the
 * invoice-date range (fromEdit, toEdit, periodFrom, periodTo), the client look-up and the
 * setPeriod call. This dialog adds a service period, an invoice number and a three-way payment
 * state. The constructor lays out the widgets, presets the service period from today's month and
 * then calls restoreChoices. readChoices and writeChoices map the dialog's own fields to registry
 * values. filter() packs the current choices into a journal::InvoiceFilter, and moveToDate narrows
 * the range to one day.
 */
#include "journal/invoices/pavoutfiltrs.h"

#include "core/procs/dates.h"
#include "core/ui/toolwindow.h"
#include "platform/registry.h"
#include "reference/clients/clientstore.h"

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

To_pavoutFiltrs::To_pavoutFiltrs(core::TMainFormDati &session, QWidget *parent)
    : core::SelectionDialog(session,
                            QStringLiteral("o_pavoutFiltrs"),
                            QStringLiteral("Rēķinu atlase"),
                            QStringLiteral("Software\\OSTRELM\\Corvantis\\o_pavoutFiltrs"),
                            parent)
{
    auto *grid = new QGridLayout(this);
    m_serviceFrom = core::dateEdit("dtRekinaDatumsNo", this);
    m_serviceTo = core::dateEdit("dtRekinaDatumsLidz", this);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("edNrPavadz"));
    m_number->setMaxLength(40);
    // The client box has no blank item and is filled by reference::loadClients; the Lookup returns
    // the box and its clear button, placed side by side on the client row.
    const Lookup client = clientLookup(
            QStringLiteral("btDelKlients"), core::BlankItem::No, reference::loadClients);
    client.box->setMinimumWidth(260);

    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Rēķina datums"), this), row, 0);
    grid->addWidget(fromEdit(), row, 1);
    grid->addWidget(toEdit(), row, 2);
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
    grid->addWidget(client.box, row, 1, 1, 2);
    grid->addWidget(client.clear, row, 3);
    ++row;
    auto *box = new QGroupBox(QStringLiteral("Apmaksāts/Neapmaksāts"), this);
    box->setObjectName(QStringLiteral("rdbApmaksa"));
    auto *boxLayout = new QHBoxLayout(box);
    m_paid = new QButtonGroup(box);
    const QStringList items{QStringLiteral("Visas"),
                            QStringLiteral("Tikai neapmaksātie"),
                            QStringLiteral("Tikai apmaksātie")};
    // Button ids follow the item order: 0 "Visas", 1 "Tikai neapmaksātie", 2 "Tikai apmaksātie".
    // The same ids are stored under "Apmaksats" and handed on as InvoiceFilter::paid.
    for (int i = 0; i < items.size(); ++i) {
        auto *r = new QRadioButton(items[i], box);
        m_paid->addButton(r, i);
        boxLayout->addWidget(r);
    }
    // "Visas" is the default until restoreChoices runs below.
    m_paid->button(0)->setChecked(true);
    grid->addWidget(box, row, 0, 1, 4);
    ++row;
    QPushButton *go = selectButton(QStringLiteral("btAtlasit"));
    go->setDefault(true);
    grid->addWidget(go, row, 3);

    // The service period starts as FirstOfMonth and LastOfMonth of today. It is set before
    // restoreChoices, so stored dates replace it.
    const QDate today = QDate::currentDate();
    m_serviceFrom->setDate(core::FirstOfMonth(today));
    m_serviceTo->setDate(core::LastOfMonth(today));
    restoreChoices();
}

To_pavoutFiltrs::~To_pavoutFiltrs()
{
    // The destructor keeps the current choices.
    keepChoices();
}

void To_pavoutFiltrs::readChoices(const platform::Registry &reg)
{
    m_number->setText(reg.readString(QStringLiteral("NrPavadz")).value_or(QString()));
    // A missing key reads as 0. A stored value outside 0..2, such as 5 or -1, also checks button 0
    // ("Visas").
    const int paid = reg.readInteger(QStringLiteral("Apmaksats")).value_or(0);
    if (QAbstractButton *b = m_paid->button(paid >= 0 && paid <= 2 ? paid : 0))
        b->setChecked(true);
    // Each service date is replaced only when its key exists; otherwise the month default stays.
    if (auto d = reg.readDateTime(QStringLiteral("RekinaDatumsNo")))
        m_serviceFrom->setDate(d->date());
    if (auto d = reg.readDateTime(QStringLiteral("RekinaDatumsLidz")))
        m_serviceTo->setDate(d->date());
}

void To_pavoutFiltrs::writeChoices(platform::Registry &reg) const
{
    // Dates are stored as start-of-day datetimes, and readChoices keeps only their date part.
    reg.writeDateTime(QStringLiteral("RekinaDatumsNo"), m_serviceFrom->date().startOfDay());
    reg.writeDateTime(QStringLiteral("RekinaDatumsLidz"), m_serviceTo->date().startOfDay());
    reg.writeString(QStringLiteral("NrPavadz"), m_number->text());
    // checkedId() is -1 when no button is checked, and that value is written as it stands.
    reg.writeInteger(QStringLiteral("Apmaksats"), m_paid->checkedId());
}

journal::InvoiceFilter To_pavoutFiltrs::filter() const
{
    journal::InvoiceFilter f;
    f.from = periodFrom();
    f.to = periodTo();
    f.number = m_number->text();
    f.client = client();
    // Clamps a -1 from an unchecked group to 0, so the filter never carries a negative payment
    // state.
    f.paid = std::max(0, m_paid->checkedId());
    return f;
}

void To_pavoutFiltrs::moveToDate(const QDate &date)
{
    // Both ends become the same day, so the list shows only invoices of that date; the client
    // choice is left as it was.
    setPeriod(date, date);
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
