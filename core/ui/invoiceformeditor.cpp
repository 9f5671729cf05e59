#include "core/ui/invoiceformeditor.h"

namespace core {

namespace {

DesignerHostCalls &calls()
{
    static DesignerHostCalls inUse;
    return inUse;
}

} // namespace

void setDesignerHostCalls(DesignerHostCalls replacement)
{
    calls() = std::move(replacement);
}

DesignerHostCalls designerHostCalls()
{
    return calls();
}

QString SampleInvoiceQuery()
{
    return QStringLiteral(
            "SELECT N_KLIENTS.GNOS AS KLIENTS, N_KLIENTS.REGNR AS REGNR,"
            " N_KLIENTS.PVNKODS AS PVNKODS, N_KLIENTS.JURIDADRESE AS JURIDADRESE,"
            " '01.01.2016' AS DATUMS,"
            " N_LIETA.NUMURS || ' ' || N_LIETA.GNOS AS NUMURS,"
            " '01.01.2016-31.12.2018' AS PERIODS,"
            " '2016. gada janvāris-decembris' AS PERIODS_VARDI,"
            " 'Juridisko pakalpojumu sniegšana saskaņā ar' AS LIGUMS_TXT,"
            " N_LIGUMS.GNOS AS LIGUMS_GNOS, N_LIETA.GNOS AS LIETA_GNOS, N_AGENTS.INOS AS INOS,"
            " '4h 00 min' AS KOPA_STUNDAS, '300.00' AS PAKALPOJUMISUMMA, '' AS IZDEVUMISUMMA,"
            " '300.00' AS BEZPVNSUMMA, '42.00' AS PVNKOPSUMMA, '342.00' AS KOPSUMMA,"
            " '' AS ATLAIDE_TXT, 0.00 AS ATLAIDESUMMA, '' AS AVANSS_TXT, 0.00 AS AVANSSSUMMA,"
            " '01.01.2016' AS ZURNALS_DATUMS, 'Zemes grāmata ...' AS TXT_REKINA,"
            " 10.12 AS CENA, 3.13 AS ILGUMSREKINA, 2.12 AS ILGUMSREKINAH, 100.15 AS SUMMA"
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
            " N_LIGUMS.GNOS, N_LIETA.GNOS, N_LIETA.NUMURS, N_AGENTS.INOS");
}

void OpenInvoiceFormEditor()
{
    // Copied: the designer runs modally, and nothing it does may change the calls under it.
    const DesignerHostCalls host = calls();
    // The start-up connects the designer host before the menu can be used.
    if (!host.CreateDesignerHost || !host.LoadDesignerData || !host.DesignNewReport)
        return;
    host.CreateDesignerHost();
    host.LoadDesignerData(SampleInvoiceQuery(), {});
    host.DesignNewReport(QString());
}

} // namespace core
