/*
 * Pays one invoice through a modal dialog. payInvoice first asks PaymentRules whether the invoice
 * may be paid at all, then reuses or creates the single dialog held in the global ApmaksatRekinu
 * for the given session. It presets the dialog through setInvoice and runs it. btApmaksatClick
 * collects the typed date, document, amount and type and checks them with PaymentRules. It then
 * pays through payInvoice on the session transaction, rolling back with rollbackRetaining on an
 * exception. paid() tells the caller whether a payment was written.
 */
#include "payments/received/apmaksatrekinu.h"

#include "core/procs/rounding.h"
#include "core/session/mainformdati.h"
#include "core/ui/lookuplist.h"
#include "core/ui/refusals.h"
#include "core/ui/toolwindow.h"
#include "payments/received/paymentrules.h"
#include "payments/received/paymentstore.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TApmaksatRekinu *ApmaksatRekinu = nullptr;

TApmaksatRekinu::TApmaksatRekinu(core::TMainFormDati &session, QWidget *owner)
    : QDialog(owner)
    , m_session(session)
{
    setObjectName(QStringLiteral("ApmaksatRekinu"));
    setWindowTitle(QStringLiteral("Rēķina apmaksa"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // The payment date starts at today each time the dialog is built, not each time it is shown.
    m_date = core::dateEdit(QStringLiteral("shApmaksDatums"), this);
    m_date->setDate(QDate::currentDate());
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("shApmaksDok"));
    m_number->setMaxLength(100);
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("shSumma"));
    m_amount->setAlignment(Qt::AlignRight);
    grid->addWidget(new QLabel(QStringLiteral("Apmaksas datums :"), this), 0, 0);
    grid->addWidget(m_date, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Apmaksas dokuments :"), this), 1, 0);
    grid->addWidget(m_number, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Summa :"), this), 2, 0);
    grid->addWidget(m_amount, 2, 1);
    layout->addLayout(grid);
    auto *group = new QGroupBox(QStringLiteral("Apmaksas veids"), this);
    auto *groupLayout = new QVBoxLayout(group);
    m_type = new QComboBox(group);
    m_type->setObjectName(QStringLiteral("ISAPMAKSVEIDS"));
    m_type->setMaxVisibleItems(30);
    m_type->setMinimumWidth(240);
    groupLayout->addWidget(m_type);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    auto *pay = new QPushButton(QStringLiteral("A&pmaksāt"), this);
    pay->setObjectName(QStringLiteral("btApmaksat"));
    pay->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("&Aizvērt"), this);
    close->setObjectName(QStringLiteral("btAizvert"));
    buttons->addStretch();
    buttons->addWidget(pay);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    core::connectGuarded(pay, &QPushButton::clicked, this, [this] { btApmaksatClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TApmaksatRekinu::reloadTypes(int preset)
{
    // Refills the type box from the payment types read on the session transaction, so types added
    // since the last use appear.
    core::fillLookup(m_type, payments::paymentTypeItems(m_session.CORVANTIS_DB_TRAN));
    // The invoice's own type, else the first by name.
    if (m_type->findData(preset) >= 0)
        core::selectKey(m_type, preset);
}

void TApmaksatRekinu::setInvoice(int invoiceIsn)
{
    m_invoice = invoiceIsn;
    // Reset here, so a reused dialog never reports the previous invoice's payment.
    m_paid = false;
    const payments::InvoiceToPay s
            = payments::readInvoiceToPay(m_session.CORVANTIS_DB_TRAN, invoiceIsn);
    reloadTypes(s.type);
    m_number->setText(s.number);
    // The open amount is rounded half away from zero to cents, then printed with 'g' and 15
    // digits. For example 12.3 shows as "12.3" without trailing zeros or floating noise.
    m_amount->setText(QString::number(core::RoundHalfAway(2, s.open), 'g', 15));
}

void TApmaksatRekinu::btApmaksatClick()
{
    payments::TypedInvoicePayment typed;
    typed.date = m_date->date();
    typed.number = m_number->text();
    // No selected type gives 0, which checkInvoicePayment then judges.
    typed.type = m_type->currentIndex() < 0 ? 0 : m_type->currentData().toInt();
    typed.amount = m_amount->text();
    payments::PaymentRules rules(m_session);
    // A refusal returns before anything is written and leaves the dialog open on the input.
    if (const auto refusal = rules.checkInvoicePayment(typed)) {
        core::showRefusal(*refusal, this);
        return;
    }
    const payments::PaymentInput p = typed.input();
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    try {
        const auto result = rules.payInvoice(m_invoice, p);
        // Any result other than Paid shows the "already paid" refusal. Either way control falls
        // through to accept() below.
        if (result == payments::PaymentRules::PayResult::Paid)
            m_paid = true;
        else
            core::showRefusal(payments::invoicePaidRefusal(), this);
    } catch (const fb::CodePageError &e) {
        // Undone as any failed payment, but the dialog stays open on the box to mend.
        if (tran.active())
            tran.rollbackRetaining();
        core::showCodePageRefusal(e, this);
        return;
    } catch (const std::exception &e) {
        // After any other failure the transaction is rolled back but kept open. The message is
        // shown and the dialog still closes through accept(), with m_paid false.
        if (tran.active())
            tran.rollbackRetaining();
        platform::dialogs().message(QStringLiteral("Apmaksu izdarīt neizdevās !!! ")
                                    + platform::errorMessage(e));
    }
    // Reached after a payment, after the "already paid" refusal and after a general failure; only
    // a refused input and a code-page error return earlier.
    accept();
}

bool payInvoice(core::TMainFormDati &session, int invoiceIsn, QWidget *owner)
{
    // The invoice is checked before any dialog exists, so a refused invoice never opens one.
    if (const auto refusal = payments::PaymentRules(session).checkInvoiceToPay(invoiceIsn)) {
        core::showRefusal(*refusal, owner);
        return false;
    }
    // A dialog built for another session is deleted. Its destroyed signal then clears the global,
    // so the next test creates a fresh dialog for this session.
    if (ApmaksatRekinu && &ApmaksatRekinu->session() != &session)
        delete ApmaksatRekinu;
    if (!ApmaksatRekinu) {
        ApmaksatRekinu = new TApmaksatRekinu(session, owner);
        // Clears the global whenever the dialog is destroyed, whoever deletes it, so the pointer
        // never dangles.
        QObject::connect(ApmaksatRekinu, &QObject::destroyed, [] { ApmaksatRekinu = nullptr; });
    }
    ApmaksatRekinu->setInvoice(invoiceIsn);
    ApmaksatRekinu->exec();
    // The pointer is tested again because the dialog may have been destroyed while exec() ran.
    return ApmaksatRekinu && ApmaksatRekinu->paid();
}
