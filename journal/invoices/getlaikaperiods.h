#pragma once

#include "core/procs/boundsql.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <optional>

class QDateEdit;
namespace core {
class TMainFormDati;
}

// "Laika periods": the period of the client balance report.
class TGetLaikaPeriods : public QDialog
{
    Q_OBJECT

public:
    explicit TGetLaikaPeriods(QWidget *owner = nullptr);

    QDateEdit *dtDatumsNo;
    QDateEdit *dtDatumsLidz;
};

extern TGetLaikaPeriods *GetLaikaPeriods;

// What the client balance report is given for one client.
struct ClientBalanceRequest
{
    core::KeyFilter clients; // the one client
    QDate dateFrom;
    QDate dateTo;
    int overdueToToday = 1;
    QString clientName; // the caption of KlientuAtlase
};

// The balance of the current invoice's client: without a client the user is told and nothing
// follows; otherwise the period is asked (always offered from 01.10.2016 to the end of this
// year) and, however the dialog is closed, the request for the report comes back.
std::optional<ClientBalanceRequest> askClientBalance(core::TMainFormDati &session,
                                                     int clientIsn,
                                                     QWidget *owner,
                                                     QDate today = QDate::currentDate());
