/*
 * Sets up the session object: its connection with no path yet and the WIN1257_LV character set,
 * and a shared transaction over it. It also clears the global pointer when that instance is
 * destroyed, and copies the office settings out of the settings store.
 */
#include "core/session/mainformdati.h"

#include "core/procs/settingsstore.h"

namespace core {

TMainFormDati *MainFormDati = nullptr;

// The transaction is built on CORVANTIS_DB, which the header declares first, so the connection
// exists when the transaction is constructed.
TMainFormDati::TMainFormDati()
    : CORVANTIS_DB(fb::ConnectionParams::withSettings(QString(), QStringLiteral("WIN1257_LV")))
    , CORVANTIS_DB_TRAN(CORVANTIS_DB, fb::TransactionParams::shared())
{}

TMainFormDati::~TMainFormDati()
{
    // Only the registered instance resets the global, so destroying any other instance leaves it
    // pointing where it was.
    if (MainFormDati == this)
        MainFormDati = nullptr;
}

TMainFormDati &sessionOf()
{
    if (!MainFormDati)
        throw fb::DbError(QStringLiteral("No session"));
    return *MainFormDati;
}

void TMainFormDati::LoadSystemSettings()
{
    const core::OfficeSettings office = core::SettingsStore(CORVANTIS_DB_TRAN).office();
    OrganisationName = office.name;
    OrganisationRegNo = office.regNo;
    InvoiceDocFormat = office.invoiceDocFormat;
    DiscountServiceIsn = office.discountService;
}

} // namespace core
