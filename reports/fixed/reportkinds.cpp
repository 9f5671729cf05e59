/*
 * Lists the launcher's fixed reports, each with a caption, a right and a factory, and formats a
 * request's period for the report titles.
 */
#include "reports/fixed/reportkinds.h"

#include "reports/fixed/prizrrekini.h"
#include "reports/fixed/prklbilance.h"
#include "reports/fixed/prklientulaiki.h"
#include "reports/fixed/prplanapm.h"
#include "reports/fixed/prstundas.h"

namespace reports {

namespace {

// Allocates a new report and hands owner to its constructor. The caller receives a reference to
// the heap object.
template<class Report>
FixedReport &make(core::TMainFormDati &session, QObject *owner)
{
    return *new Report(session, owner);
}

// The invoice window may have made the one balance report already.
FixedReport &balance(core::TMainFormDati &session, QObject *owner)
{
    return PrKlBilance(session, owner);
}

} // namespace

QString ReportRequest::period() const
{
    return shortDate(from) + QLatin1Char('-') + shortDate(to);
}

const QList<FixedReportKind> &fixedReportKinds()
{
    // Built on the first call and shared after that. The row order is the launcher's radio-button
    // order. Every right here is empty, so no report asks for more than the launcher's own.
    static const QList<FixedReportKind> kinds{
            {QStringLiteral("Tolmera laiki ar atbildīgajiem"),
             QString(),
             &make<TPrKlientuLaikiParAtbildigajiem>},
            {QStringLiteral("Klientu bilance"), QString(), &balance},
            {QStringLiteral("Plānojamās apmaksas"), QString(), &make<TPrPlanApm>},
            {QStringLiteral("Izrakstītie rēķini"), QString(), &make<TPrIzrRekini>},
            {QStringLiteral("Stundu izlietojums pa mēnešiem"),
             QString(),
             &make<TPrStundasPaMenesiem>},
    };
    return kinds;
}

} // namespace reports
