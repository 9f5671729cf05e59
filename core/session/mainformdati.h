#pragma once

#include "platform/fb/database.h"

#include <QColor>
#include <QString>

namespace core {

// The session: the program's one connection and shared transaction, the logged-on user's values
// and the office settings every window reads.
class TMainFormDati
{
public:
    TMainFormDati();
    ~TMainFormDati();
    TMainFormDati(const TMainFormDati &) = delete;
    TMainFormDati &operator=(const TMainFormDati &) = delete;

    // Fills the office settings from N_ISI, creating its one row (ISN 10) when it is missing.
    void LoadSystemSettings();

    fb::Database CORVANTIS_DB;
    fb::Transaction CORVANTIS_DB_TRAN;

    int CurrentUserIsn = 0;
    int CurrentAgentIsn = 0;
    int LogonIsn = 0;
    QColor RequiredFieldColor;
    int DiscountServiceIsn = 0;
    int InvoiceDocFormat = 0;
    QString CurrentUserName;
    QString CurrentUserRights;
    QString ReportOutputFolder;
    QString VisibleAgentList;
    QString OrganisationName;
    QString OrganisationRegNo;
    QString FreeReportDbPath;
};

// The one instance, set when the session is created and never changed.
extern TMainFormDati *MainFormDati;

// The session itself; throws fb::DbError when there is none.
TMainFormDati &sessionOf();

} // namespace core
