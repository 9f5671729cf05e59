#include "journal/invoices/invoicedraftreport.h"

#include "core/procs/rounding.h"
#include "core/ui/invoiceformeditor.h"
#include "journal/invoices/invoicedocument.h"
#include "journal/invoices/invoicedrafts.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"
#include "platform/registry.h"

#include <QDir>
#include <QFileInfo>

namespace journal {

namespace {

const QString JournalKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\o_zurnalsEdit");
const QString LayoutValue = QStringLiteral("RekinaProjektaFailsQR2");

} // namespace

QString invoiceDraftReportSql(TMainFormDati &session,
                              int client,
                              int caseKey,
                              const SelectionConditions &conditions)
{
    const auto [first, last] = selectionPeriod(conditions);
    const DraftServiceTotals t = draftServiceTotals(session, client, caseKey, conditions);
    // The advance is read whatever the discount: the layout shows both.
    const double advance = clientAdvance(session, client);
    double services, net, vat;
    draftServiceAmounts(t, services, net, vat);

    QString sql = QStringLiteral("SELECT N_KLIENTS.GNOS KLIENTS, N_KLIENTS.REGNR, "
                                 "N_KLIENTS.PVNKODS, N_KLIENTS.JURIDADRESE, ")
                  + sqlLiteral(first.toString(QStringLiteral("dd.MM.yyyy")))
                  + QStringLiteral(" DATUMS, N_LIETA.NUMURS||' '||N_LIETA.GNOS NUMURS, ")
                  + sqlLiteral(periodText(first, last)) + QStringLiteral(" PERIODS, ")
                  + sqlLiteral(periodInWords(first, last, t.englishWords()))
                  + QStringLiteral(" PERIODS_VARDI, ") + contractColumns(t.englishContract())
                  + QStringLiteral(" N_LIETA.GNOS LIETA_GNOS,  N_AGENTS.INOS, ")
                  + sqlLiteral(HoursText(t.hours)) + QStringLiteral(" KOPA_STUNDAS, ")
                  + sqlLiteral(quotedAmount(services))
                  + QStringLiteral(" PAKALPOJUMISUMMA, '' IZDEVUMISUMMA, ")
                  + sqlLiteral(quotedAmount(net)) + QStringLiteral(" BEZPVNSUMMA, ")
                  + sqlLiteral(quotedAmount(vat)) + QStringLiteral(" PVNKOPSUMMA, ")
                  + sqlLiteral(quotedAmount(RoundHalfAway(2, net + vat - advance)))
                  + QStringLiteral(" KOPSUMMA, ");
    if (t.discount != 0)
        sql += discountColumns(draftDiscountPercent(session, client, caseKey, conditions),
                               t.discount)
               + QStringLiteral(" ATLAIDESUMMA, ");
    else
        sql += QStringLiteral(" '' ATLAIDE_TXT, 0.00 ATLAIDESUMMA, ");
    if (advance != 0)
        sql += QStringLiteral(" 'Avanss/Retainer' AVANSS_TXT, ") + bareAmount(advance)
               + QStringLiteral(" AVANSSSUMMA");
    else
        sql += QStringLiteral(" '' AVANSS_TXT, 0.00 AVANSSSUMMA");
    sql += draftFrom(DraftServiceKind, client, caseKey) + conditions.sql
           + QStringLiteral(" GROUP BY N_KLIENTS.GNOS, N_KLIENTS.REGNR, N_KLIENTS.PVNKODS, "
                            "N_KLIENTS.JURIDADRESE, N_LIGUMS.GNOS, N_LIETA.GNOS, N_LIETA.NUMURS, "
                            "N_LIGUMS.GNOS_EN, N_AGENTS.INOS");
    return sql;
}

int MakeInvoiceDraftReport(TMainFormDati &session,
                           int client,
                           const SelectionConditions &conditions)
{
    QString layout;
    {
        platform::Registry registry;
        if (registry.openKey(JournalKey, false))
            layout = registry.readString(LayoutValue).value_or(QString());
    }
    if (layout.isEmpty()) {
        platform::FileDialogRequest request;
        request.caption = QStringLiteral("Izvēlaties rēķina projekta faila šablonu");
        request.initialPath = QDir::current().filePath(QStringLiteral("RekinaProjekts.qr2"));
        request.filter = QStringLiteral("QR2 faili|*.QR2");
        request.defaultExtension = QStringLiteral("QR2");
        const QString chosen = platform::dialogs().openFile(request);
        if (!chosen.isEmpty() && !QFileInfo(chosen).isFile()) {
            platform::dialogs().message(QStringLiteral("QR2 Fails nav atrodams !!!"));
            return 0;
        }
        layout = chosen;
    }
    if (!QFileInfo(layout).isFile()) {
        platform::dialogs().message(QStringLiteral("Nav atrodams fails ") + layout);
        return 0;
    }
    {
        platform::Registry registry;
        if (registry.openKey(JournalKey, true))
            registry.writeString(LayoutValue, layout);
    }

    platform::BusyCursor busy;
    const core::DesignerHostCalls host = core::designerHostCalls();
    int shown = 0;
    for (const DraftCase &row : draftCases(session, client, conditions)) {
        const QString sql = invoiceDraftReportSql(session, row.client, row.caseKey, conditions);
        host.CreateDesignerHost();
        host.LoadDesignerData(sql, conditions.values);
        if (host.PreviewReportFile(layout))
            ++shown;
    }
    return shown;
}

} // namespace journal
