/*
 * Builds the modal payment-selection dialog and turns its state into a payments::PaymentFilter.
 * The dialog holds a period row with an all-dates box, a document-number box, a two-choice
 * remainder radio group, a payment-type lookup and a client lookup. The number, remainder choice
 * and all-dates box are read from and written to the registry by readChoices and writeChoices. The
 * destructor stores the choices and clears the global o_apmaksFiltrs pointer, and reloadLookups
 * refills the type combo after the base class reloads its own lookups.
 */
#include "payments/received/apmaksfiltrs.h"

#include "core/session/mainformdati.h"
#include "payments/received/apmaksdati.h"
#include "payments/received/paymentstore.h"
#include "platform/registry.h"
#include "reference/clients/clientstore.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

// Points at the open dialog; the destructor resets it to null only while it still points at the
// dialog being destroyed.
To_apmaksFiltrs *o_apmaksFiltrs = nullptr;

To_apmaksFiltrs::To_apmaksFiltrs(core::TMainFormDati &session, QWidget *parent)
    : core::SelectionDialog(session,
                            QStringLiteral("o_apmaksFiltrs"),
                            QStringLiteral("Apmaksu atlase"),
                            QStringLiteral("Software\\OSTRELM\\Corvantis\\o_apmaksFiltrs"),
                            parent,
                            Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint
                                    | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    auto *grid = new QGridLayout(this);
    m_allDates = new QCheckBox(QStringLiteral("Visi datumi"), this);
    m_allDates->setObjectName(QStringLiteral("chkVisiDatumi"));
    // periodRow comes from the base class; the all-dates box is appended to that row so it sits
    // beside the period fields.
    QHBoxLayout *period = periodRow();
    period->addWidget(m_allDates);
    grid->addWidget(new QLabel(QStringLiteral("Apmaksas dat."), this), 0, 0);
    grid->addLayout(period, 0, 1, 1, 2);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("edNrPavadz"));
    // paymentListQuery matches this text exactly against NUMURS, and only when it is not empty.
    m_number->setMaxLength(20);
    grid->addWidget(new QLabel(QStringLiteral("Apmaksas Nr."), this), 1, 0);
    grid->addWidget(m_number, 1, 1, 1, 2);

    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("Parpalikums"));
    auto *radios = new QHBoxLayout(box);
    m_remainder = new QButtonGroup(box);
    const QStringList choices{QStringLiteral("Visas apmaksas"),
                              QStringLiteral("Tikai ar pārpalikumu")};
    for (int i = 0; i < choices.size(); ++i) {
        auto *r = new QRadioButton(choices[i], box);
        // The button ids, 0 and 1, are the values stored under "Parpalik"; filter() treats id 1 as
        // "only payments with a remainder".
        m_remainder->addButton(r, i);
        radios->addWidget(r);
    }
    // Checking button 0 here means the group always has a checked button, so writeChoices stores 0
    // or 1 rather than -1.
    m_remainder->button(0)->setChecked(true);
    grid->addWidget(box, 2, 0, 1, 3);

    int row = 3;
    m_type = placeLookup(grid,
                         row,
                         lookup(QStringLiteral("cmbN_APMVEIDS"),
                                QStringLiteral("btDelApmVeidi"),
                                core::BlankItem::First),
                         QStringLiteral("Apmaksas veids :"));
    // This combo is not kept in a member; filter() reads the chosen client through the base
    // class's client().
    placeLookup(grid,
                row,
                clientLookup(QStringLiteral("btDelKlients"),
                             core::BlankItem::First,
                             reference::loadClients),
                QStringLiteral("Klients :"));
    QPushButton *ok = selectButton(QStringLiteral("btClose"));
    ok->setDefault(true);
    grid->addWidget(ok, row, 1, 1, 2, Qt::AlignRight);

    // Called after every widget exists, because readChoices writes into m_number, m_remainder and
    // m_allDates.
    restoreChoices();
    setModal(true);
}

To_apmaksFiltrs::~To_apmaksFiltrs()
{
    // Runs while the widgets are still alive, since writeChoices reads them.
    keepChoices();
    if (o_apmaksFiltrs == this)
        o_apmaksFiltrs = nullptr;
}

void To_apmaksFiltrs::readChoices(const platform::Registry &reg)
{
    m_number->setText(reg.readString(QStringLiteral("NrPavadz")).value_or(QString()));
    const int remainder = reg.readInteger(QStringLiteral("Parpalik")).value_or(0);
    // Any stored value other than 1, including a missing entry read as 0, selects "Visas
    // apmaksas".
    if (QAbstractButton *b = m_remainder->button(remainder == 1 ? 1 : 0))
        b->setChecked(true);
    // A missing "VisiDatumi" entry leaves the box in its current state.
    if (const auto v = reg.readBool(QStringLiteral("VisiDatumi")))
        m_allDates->setChecked(*v);
}

void To_apmaksFiltrs::writeChoices(platform::Registry &reg) const
{
    reg.writeString(QStringLiteral("NrPavadz"), m_number->text());
    reg.writeInteger(QStringLiteral("Parpalik"), m_remainder->checkedId());
    reg.writeBool(QStringLiteral("VisiDatumi"), m_allDates->isChecked());
}

payments::PaymentFilter To_apmaksFiltrs::filter() const
{
    payments::PaymentFilter f;
    f.from = periodFrom();
    f.to = periodTo();
    f.allDates = m_allDates->isChecked();
    f.number = m_number->text();
    // paymentListQuery adds the type and client conditions only when these values are above 0.
    f.onlyWithRemainder = m_remainder->checkedId() == 1;
    f.type = core::selectedKey(m_type);
    f.client = client();
    return f;
}

void To_apmaksFiltrs::moveToDay(const QDate &day)
{
    // Cleared first, because paymentListQuery ignores the period whenever allDates is set.
    m_allDates->setChecked(false);
    setPeriod(day, day);
    m_number->clear();
}

void To_apmaksFiltrs::reloadLookups()
{
    core::SelectionDialog::reloadLookups();
    // The type combo is owned here, not by the base class, so it is refilled separately with the
    // blank entry kept first.
    refill(m_type, payments::paymentTypeItems(session().CORVANTIS_DB_TRAN), core::BlankItem::First);
}
