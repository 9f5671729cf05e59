/*
 * Defines the period dialog for a client balance and uses it for one client. askClientBalance()
 * stops with a message when no client is given. Otherwise it resets both dates, shows the dialog
 * modally and builds a ClientBalanceRequest from the dates and the client's GNOS caption.
 */
#include "journal/invoices/getlaikaperiods.h"

#include "core/procs/lookups.h"
#include "core/ui/singleinstance.h"
#include "core/ui/toolwindow.h"
#include "platform/dialogs.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TGetLaikaPeriods *GetLaikaPeriods = nullptr;

// The only button, Veidot, is the default and accepts the dialog; no cancel button is made.
TGetLaikaPeriods::TGetLaikaPeriods(QWidget *owner)
    : QDialog(owner)
    , dtDatumsNo(core::dateEdit("dtDatumsNo"))
    , dtDatumsLidz(core::dateEdit("dtDatumsLidz"))
{
    setObjectName(QStringLiteral("GetLaikaPeriods"));
    setWindowTitle(QStringLiteral("Laika periods"));
    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("Datums")));
    dates->addWidget(dtDatumsNo);
    dates->addWidget(new QLabel(QStringLiteral("-")));
    dates->addWidget(dtDatumsLidz);
    auto *create = core::named(new QPushButton(QStringLiteral("Veidot")), "btVeidot");
    create->setDefault(true);
    connect(create, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(create);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addLayout(buttons);
}

std::optional<ClientBalanceRequest>
askClientBalance(core::TMainFormDati &session, int clientIsn, QWidget *owner, QDate today)
{
    if (clientIsn == 0) {
        platform::dialogs().message(QStringLiteral("Nav izvēlēts klients, kam veidot bilanci !!!"));
        return std::nullopt;
    }
    // The dialog comes through the GetLaikaPeriods global and core::ensureInstance(). Both dates
    // are set again on every call, so earlier choices are not offered again.
    TGetLaikaPeriods *dialog = core::ensureInstance(GetLaikaPeriods, owner);
    dialog->dtDatumsNo->setDate(QDate(2016, 10, 1));
    dialog->dtDatumsLidz->setDate(QDate(today.year(), 12, 31));
    dialog->exec(); // the dates shown count however it was closed
    ClientBalanceRequest request;
    // The request's filter holds this single client key, and overdueToToday keeps its default of
    // 1.
    request.clients = core::KeyFilter::one(clientIsn);
    request.dateFrom = dialog->dtDatumsNo->date();
    request.dateTo = dialog->dtDatumsLidz->date();
    request.clientName = core::LookupText(
            session, QStringLiteral("N_KLIENTS"), clientIsn, QStringLiteral("GNOS"));
    return request;
}
