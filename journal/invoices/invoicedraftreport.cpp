/*
 * Builds the select that feeds a report-layout invoice draft for one case, and previews one such
 * draft for each case of a client. invoiceDraftReportQuery takes the service totals and amounts
 * from the invoicedrafts helpers. It then adds the period, discount and advance as computed
 * columns bound beside the selection's values. MakeInvoiceDraftReport settles on one layout file:
 * the registry value, else a proposed template, else a file the user picks, else the shipped
 * folder. It then loads and previews the query for every case that draftCases returns.
 * sampleInvoiceQuery is a fixed literal select that gives each field a sample value.
 */
#include "journal/invoices/invoicedraftreport.h"

#include "core/procs/rounding.h"
#include "core/ui/invoiceformeditor.h"
#include "documents/templates/folders.h"
#include "journal/invoices/invoicedocument.h"
#include "journal/invoices/invoicedrafts.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"
#include "platform/registry.h"

#include <QDir>
#include <QFileInfo>

namespace journal {

namespace {

// The same key that invoicedrafts.cpp keeps its template paths under; LayoutValue is the value
// that holds this report's layout path.
const QString JournalKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\o_zurnalsEdit");
const QString LayoutValue = QStringLiteral("RekinaProjektaFailsQR2");

} // namespace

core::BoundSql invoiceDraftReportQuery(core::TMainFormDati &session,
                                       int client,
                                       int caseKey,
                                       const core::BoundSql &conditions)
{
    // The dates are the DATUMS_NO and DATUMS_LIDZ values bound in conditions; when a key is absent
    // the date is an invalid QDate.
    const auto [first, last] = selectionPeriod(conditions);
    const DraftServiceTotals t = draftServiceTotals(session, client, caseKey, conditions);
    double services, net, vat;
    // With a fixed fee, services and net both become the fee's net; otherwise they are the rounded
    // gross, net and VAT of the service lines.
    draftServiceAmounts(t, services, net, vat);
    // The advance is read whatever the discount: the layout shows both.
    const double advance = draftAdvance(session, client, net + vat);

    // Every computed text and amount of this select goes through this one object, so that
    // columns.values at the end binds them all together with the selection's values.
    ComputedColumns columns;
    fb::Sql sql
            = fb::Sql("SELECT N_KLIENTS.GNOS KLIENTS, N_KLIENTS.REGNR, "
                      "N_KLIENTS.PVNKODS, N_KLIENTS.JURIDADRESE, ")
              + columns.text(fb::Sql("DATUMS"), first.toString(QStringLiteral("dd.MM.yyyy")))
              + fb::Sql(", N_LIETA.NUMURS||' '||N_LIETA.GNOS NUMURS, ")
              + columns.text(fb::Sql("PERIODS"), periodText(first, last)) + fb::Sql(", ")
              + columns.text(fb::Sql("PERIODS_VARDI"), periodInWords(first, last, t.englishWords()))
              + fb::Sql(", ") + contractColumns(t.englishContract(), fb::Sql("MIN(N_LIGUMS.ISN)"))
              + fb::Sql(" N_LIETA.GNOS LIETA_GNOS,  N_AGENTS.INOS, ")
              + columns.text(fb::Sql("KOPA_STUNDAS"), core::HoursText(t.hours)) + fb::Sql(", ")
              + columns.text(fb::Sql("PAKALPOJUMISUMMA"), documentAmount(services))
              + fb::Sql(", '' IZDEVUMISUMMA, ")
              + columns.text(fb::Sql("BEZPVNSUMMA"), documentAmount(net)) + fb::Sql(", ")
              + columns.text(fb::Sql("PVNKOPSUMMA"), documentAmount(vat)) + fb::Sql(", ")
              + columns.text(fb::Sql("KOPSUMMA"),
                             documentAmount(core::RoundHalfAway(2, net + vat - advance)))
              + fb::Sql(", ");
    // draftServiceTotals forces discount to 0 under a fixed fee, so a fixed-fee draft always gets
    // the empty text and 0.00 here.
    if (t.discount != 0)
        sql += columns.text(
                       fb::Sql("ATLAIDE_TXT"),
                       discountText(draftDiscountPercent(session, client, caseKey, conditions)))
               + fb::Sql(", ") + columns.amount(fb::Sql("ATLAIDESUMMA"), t.shownDiscount())
               + fb::Sql(", ");
    else
        sql += fb::Sql(" '' ATLAIDE_TXT, 0.00 ATLAIDESUMMA, ");
    // Neither branch ends in a comma, because the separator before the two text columns below
    // supplies it.
    if (advance != 0)
        sql += fb::Sql(" 'Avanss/Retainer' AVANSS_TXT, ")
               + columns.amount(fb::Sql("AVANSSSUMMA"), advance);
    else
        sql += fb::Sql(" '' AVANSS_TXT, 0.00 AVANSSSUMMA");
    // The two amounts as texts too, with the comma of the others, for a page of one style.
    sql += fb::Sql(", ")
           + columns.text(fb::Sql("ATLAIDESUMMA_TXT"),
                          documentAmount(t.discount != 0 ? t.shownDiscount() : 0))
           + fb::Sql(", ") + columns.text(fb::Sql("AVANSSSUMMA_TXT"), documentAmount(advance));
    // An empty select yields only the FROM and WHERE of unbilled service entries, with
    // DRAFT_KLIENTS and DRAFT_LIETA bound; conditions.sql follows it directly and extends that
    // WHERE.
    const core::BoundSql from = draftFrom(fb::Sql(), DraftServiceKind, client, caseKey);
    // The GROUP BY must name every plain column the select lists, including the ones
    // contractColumns emits, or the database rejects the query.
    sql += from.sql + conditions.sql
           + " GROUP BY N_KLIENTS.GNOS, N_KLIENTS.REGNR, N_KLIENTS.PVNKODS, "
             "N_KLIENTS.JURIDADRESE, N_LIGUMS.GNOS, N_LIETA.GNOS, N_LIETA.NUMURS, "
             "N_LIGUMS.GNOS_EN, N_AGENTS.INOS";
    // QMap::insert of a map overwrites keys it already holds, so on a shared name the draft's
    // client and case values win over the selection's.
    QVariantMap values = conditions.values;
    values.insert(from.values);
    return {sql, columns.values(values)};
}

int MakeInvoiceDraftReport(core::TMainFormDati &session,
                           int client,
                           const core::BoundSql &conditions,
                           const QString &layoutName)
{
    // The lookup order is the stored registry path, then a proposed template, then a dialog, then
    // the shipped folder; the first non-empty result wins.
    QString layout;
    {
        platform::Registry registry;
        // A key that fails to open leaves layout empty, and the search moves on to the proposed
        // template.
        if (registry.openKey(JournalKey, false))
            layout = registry.readString(LayoutValue).value_or(QString());
    }
    // None kept: the office's own copy of the shipped layout, else the shipped one. It is not
    // kept, so that a copy the office makes later takes its place.
    bool proposed = false;
    if (layout.isEmpty()) {
        layout = documents::proposedTemplate(layoutName);
        proposed = !layout.isEmpty();
    }
    // A cancelled dialog falls back to layoutName in the shipped templates folder. A chosen path
    // that is not a file stops everything and returns 0.
    if (layout.isEmpty()) {
        platform::FileDialogRequest request;
        request.caption = QStringLiteral("Izvēlaties rēķina projekta faila šablonu");
        request.initialPath = QDir::current().filePath(DraftLayoutFile);
        request.filter = QStringLiteral("QR2 faili|*.QR2");
        request.defaultExtension = QStringLiteral("QR2");
        const QString chosen = platform::dialogs().openFile(request);
        if (!chosen.isEmpty() && !QFileInfo(chosen).isFile()) {
            platform::dialogs().message(QStringLiteral("QR2 Fails nav atrodams !!!"));
            return 0;
        }
        layout = chosen.isEmpty() ? QDir(documents::shippedTemplatesFolder()).filePath(layoutName)
                                  : chosen;
    }
    // This check applies to every source, including a stored path whose file has since gone; in
    // that case nothing is previewed and the call returns 0.
    if (!QFileInfo(layout).isFile()) {
        platform::dialogs().message(QStringLiteral("Nav atrodams fails ") + layout);
        return 0;
    }
    // The stored path, a picked file or the shipped fallback is written back, so the next call
    // finds it first.
    if (!proposed) {
        platform::Registry registry;
        if (registry.openKey(JournalKey, true))
            registry.writeString(LayoutValue, layout);
    }

    platform::BusyCursor busy;
    const core::DesignerHostCalls host = core::designerHostCalls();
    int shown = 0;
    // With no cases a message explains why, the loop does nothing and 0 is returned.
    const QList<DraftCase> cases = draftCases(session, client, conditions);
    if (cases.isEmpty())
        platform::dialogs().message(noDraftMessage(session, client, conditions));
    // Each case gets a fresh designer host loaded with its own query; only previews that report
    // success are counted.
    for (const DraftCase &row : cases) {
        const core::BoundSql query
                = invoiceDraftReportQuery(session, row.client, row.caseKey, conditions);
        host.CreateDesignerHost();
        host.LoadDesignerData(query.sql, query.values);
        if (host.PreviewReportFile(layout))
            ++shown;
    }
    return shown;
}

// The column names match those of the draft selects so that the editor can offer them. Apart from
// the joined names and numbers, the values are literals, and the client, case and dates are fixed.
fb::Sql sampleInvoiceQuery()
{
    return "SELECT N_KLIENTS.GNOS AS KLIENTS, N_KLIENTS.REGNR AS REGNR,"
           " N_KLIENTS.PVNKODS AS PVNKODS, N_KLIENTS.JURIDADRESE AS JURIDADRESE,"
           " '01.01.2016' AS DATUMS,"
           " N_LIETA.NUMURS || ' ' || N_LIETA.GNOS AS NUMURS,"
           " '01.01.2016-31.12.2018' AS PERIODS,"
           " '2016. gada janvāris-decembris' AS PERIODS_VARDI,"
           " 'Juridisko pakalpojumu sniegšana saskaņā ar' AS LIGUMS_TXT,"
           " N_LIGUMS.GNOS AS LIGUMS_GNOS, N_LIETA.GNOS AS LIETA_GNOS, N_AGENTS.INOS AS INOS,"
           " '4h 00 min' AS KOPA_STUNDAS, '300,00' AS PAKALPOJUMISUMMA, '' AS IZDEVUMISUMMA,"
           " '300,00' AS BEZPVNSUMMA, '42,00' AS PVNKOPSUMMA, '342,00' AS KOPSUMMA,"
           " '' AS ATLAIDE_TXT, 0.00 AS ATLAIDESUMMA, '' AS AVANSS_TXT, 0.00 AS AVANSSSUMMA,"
           " '01.01.2016' AS ZURNALS_DATUMS, 'Zemes grāmata ...' AS TXT_REKINA,"
           " 10.12 AS CENA, 3.13 AS ILGUMSREKINA, 2.12 AS ILGUMSREKINAH, 100.15 AS SUMMA,"
           " '0,00' AS ATLAIDESUMMA_TXT, '0,00' AS AVANSSSUMMA_TXT"
           " FROM N_KLIENTS, O_ZURNALS, N_LIGUMS, N_LIETA, N_AGENTS, N_PRECE"
           " WHERE O_ZURNALS.ISKLIENTS=N_KLIENTS.ISN AND O_ZURNALS.ISLIGUMS=N_LIGUMS.ISN"
           " AND O_ZURNALS.ISLIETA=N_LIETA.ISN AND O_ZURNALS.ISPRECE=N_PRECE.ISN"
           " AND O_ZURNALS.ISAGENTS=N_AGENTS.ISN"
           " AND (O_ZURNALS.NEIEKLAUT_REKINA IS NULL OR O_ZURNALS.NEIEKLAUT_REKINA='F')"
           " AND (O_ZURNALS.REKINS_IZRAKSTITS IS NULL OR O_ZURNALS.REKINS_IZRAKSTITS='F')"
           " AND (N_PRECE.TIPS=0 OR N_PRECE.TIPS IS NULL)"
           " AND O_ZURNALS.ISKLIENTS=134 AND O_ZURNALS.ISLIETA=193"
           " AND (O_ZURNALS.DATUMS BETWEEN '01.01.2016' AND '31.12.2018')"
           " GROUP BY N_KLIENTS.GNOS, N_KLIENTS.REGNR, N_KLIENTS.PVNKODS, N_KLIENTS.JURIDADRESE,"
           " N_LIGUMS.GNOS, N_LIETA.GNOS, N_LIETA.NUMURS, N_AGENTS.INOS";
}

} // namespace journal
