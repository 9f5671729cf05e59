/*
 * Turns unbilled journal entries into invoice drafts: Word documents filled from templates, one
 * per case. entriesFrom and draftFrom build the FROM and WHERE over O_ZURNALS and its joins,
 * binding the client and the case. draftServiceTotals and draftLineSums add up the entries the way
 * the invoice would. buildDraft combines a select of service lines and totals with a select of
 * expense lines, and fills the chosen template through MakeDOC_List. The two public makers read
 * the template paths from the registry key, ask for any that are missing, build a draft for each
 * case and write the paths back. DraftQuery starts the session transaction before each select.
 */
#include "journal/invoices/invoicedrafts.h"

#include "core/procs/rounding.h"
#include "core/session/mainformdati.h"
#include "documents/templates/wordtemplates.h"
#include "journal/invoices/invoicedocument.h"
#include "journal/invoices/invoicing.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/word/document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace journal {

namespace {

const QString JournalKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\o_zurnalsEdit");
// Expenses are entries with TIPS 1; services have TIPS 0 or null (DraftServiceKind). Entries of
// any other TIPS fall in neither group.
const fb::Sql ExpenseKind = "N_PRECE.TIPS=1";

// Each entry gives a registry value name, a dialog title and a default file. The positions matter:
// callers index this list with InvoiceTemplates::WithExpenses and WithoutExpenses, and copy the
// answers into InvoiceTemplates by position.
QList<TemplateSetting> draftTemplateSettings()
{
    return {{QStringLiteral("RekinaProjektaFailsArIzdevumiem"),
             QStringLiteral("Izvēlaties rēķina projekta šablonu ar izdevumiem bez atlaides"),
             QStringLiteral("CorvantisRekinaProjekts.doc")},
            {QStringLiteral("RekinaProjektaFailsArIzdevumiemArAtlaidi"),
             QStringLiteral("Izvēlaties rēķina projekta šablonu ar izdevumiem ar atlaidi"),
             QStringLiteral("CorvantisRekinaProjektsArAtlaidi.doc")},
            {QStringLiteral("RekinaProjektaFailsBezIzdevumiem"),
             QStringLiteral("Izvēlaties rēķina projekta šablonu bez izdevumiem bez atlaides"),
             QStringLiteral("CorvantisRekinaProjektsBezIzdevumiem.doc")},
            {QStringLiteral("RekinaProjektaFailsBezIzdevumiemArAtlaidi"),
             QStringLiteral("Izvēlaties rēķina projekta šablonu bez izdevumiem ar atlaidi"),
             QStringLiteral("CorvantisRekinaProjektsBezIzdevumiemArAtlaidi.doc")}};
}

double money(double value)
{
    // Rounds to cents with halves going away from zero; every amount a draft shows passes through
    // here.
    return core::RoundHalfAway(2, value);
}

// A select on the session's transaction with the selection's values bound.
struct DraftQuery
{
    // The select text is sql, then conditions, then tail, so tail (a GROUP BY or ORDER BY) must
    // come after the selection's WHERE terms. The transaction is started before the parameters are
    // bound.
    DraftQuery(core::TMainFormDati &session,
               const core::BoundSql &sql,
               const core::BoundSql &conditions,
               const fb::Sql &tail = fb::Sql())
        : q(session.CORVANTIS_DB_TRAN, sql.sql + conditions.sql + tail)
    {
        session.CORVANTIS_DB_TRAN.startIfNeeded();
        q.setParams(sql.values);
        q.setParams(conditions.values);
    }
    fb::Query q;
};

bool hasRow(core::TMainFormDati &session,
            const core::BoundSql &sql,
            const core::BoundSql &conditions)
{
    DraftQuery d(session, sql, conditions);
    d.q.open();
    // True only when a first row exists and its first column is positive. For COUNT(*) that means
    // at least one entry; for SELECT ISN it means the first ISN is above 0.
    return !d.q.eof() && d.q.field(0).asInt() > 0;
}

bool removeOldDraft(const QString &path)
{
    // QFileInfo::exists is false for a dangling symlink, so the isSymLink test makes such a link
    // get removed rather than skipped.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    if (QFile::remove(path))
        return true;
    // On failure the caller stops making drafts, so the message warns that no draft will be made.
    platform::dialogs().message(QStringLiteral("Neizdevās izdzēst failu ") + path
                                + QStringLiteral("\nVarbūt vēl ir atvērts ?\nRēķina projektu "
                                                 "izveidot neizdosies"));
    return false;
}

} // namespace

const fb::Sql DraftServiceKind = "(N_PRECE.TIPS=0 OR N_PRECE.TIPS IS NULL)";

namespace {

// `select` over the draft tables and joins, the entries `flags` admit, the kind of service (""
// for any) and the client (every client when negative) and, when not 0, the case.
core::BoundSql entriesFrom(const fb::Sql &select,
                           const fb::Sql &flags,
                           const fb::Sql &kind,
                           int client,
                           int caseKey,
                           const fb::Sql &joins = fb::Sql())
{
    // The client always: no client must never mean every client.
    core::BoundSql from;
    // A reference into from.sql, so the from.add calls below append to the same text and also bind
    // their values.
    fb::Sql &sql = from.sql;
    sql = select
          + fb::Sql(" FROM O_ZURNALS JOIN N_KLIENTS ON O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN "
                    "JOIN N_LIGUMS ON O_ZURNALS.ISLIGUMS = N_LIGUMS.ISN "
                    "JOIN N_LIETA ON O_ZURNALS.ISLIETA = N_LIETA.ISN "
                    "JOIN N_AGENTS ON O_ZURNALS.ISAGENTS = N_AGENTS.ISN "
                    "JOIN N_PRECE ON O_ZURNALS.ISPRECE = N_PRECE.ISN")
          + joins + fb::Sql(" WHERE ") + flags;
    if (!kind.isEmpty())
        sql += fb::Sql(" AND ") + kind;
    // Only a negative client drops the client filter; a client of 0 still filters on ISKLIENTS=0.
    // A caseKey of 0 or less covers all cases.
    if (client >= 0)
        from.add(
                " AND O_ZURNALS.ISKLIENTS=:DRAFT_KLIENTS", QStringLiteral("DRAFT_KLIENTS"), client);
    if (caseKey > 0)
        from.add(" AND O_ZURNALS.ISLIETA=:DRAFT_LIETA", QStringLiteral("DRAFT_LIETA"), caseKey);
    return from;
}

} // namespace

core::BoundSql
draftFrom(const fb::Sql &select, const fb::Sql &kind, int client, int caseKey, const fb::Sql &joins)
{
    // Unbilled means that neither the exclude flag nor the invoiced flag is 'T'; NULL counts as
    // 'F'.
    return entriesFrom(select,
                       fb::Sql("(O_ZURNALS.NEIEKLAUT_REKINA IS NULL OR "
                               "O_ZURNALS.NEIEKLAUT_REKINA='F') AND "
                               "(O_ZURNALS.REKINS_IZRAKSTITS IS NULL OR "
                               "O_ZURNALS.REKINS_IZRAKSTITS='F')"),
                       kind,
                       client,
                       caseKey,
                       joins);
}

QString noDraftMessage(core::TMainFormDati &session, int client, const core::BoundSql &conditions)
{
    // Counts service entries of any case that are already invoiced or marked as excluded. If there
    // is at least one, the first message is chosen; otherwise the gap is blamed on there being
    // only expenses.
    const bool allInvoiced = hasRow(session,
                                    entriesFrom(fb::Sql("SELECT COUNT(*)"),
                                                fb::Sql("(O_ZURNALS.NEIEKLAUT_REKINA='T' OR "
                                                        "O_ZURNALS.REKINS_IZRAKSTITS='T')"),
                                                DraftServiceKind,
                                                client,
                                                0),
                                    conditions);
    if (allInvoiced)
        return QStringLiteral("Nebija ierakstu, kam veidot rēķina projektu !!!\nVisi izvēlētie"
                              " pakalpojumu ieraksti jau ir iekļauti rēķinos vai atzīmēti"
                              " neiekļaušanai rēķinā.");
    return QStringLiteral("Nebija ierakstu, kam veidot rēķina projektu !!!\nIespējams, ka ir "
                          "tikai izdevumi bez pakalpojumiem.");
}

bool DraftServiceTotals::englishWords() const
{
    // Any language other than empty or exactly "LV" gives English period words, while
    // englishContract requires "EN" in any case. So "lv" gives English words but not the English
    // contract.
    return !(language.isEmpty() || language == QLatin1String("LV"));
}

bool DraftServiceTotals::englishContract() const
{
    return language.toUpper() == QLatin1String("EN");
}

namespace {

// The lines of the entries of `kind` added up as the invoice made of them adds them; the entries'
// quantities into `quantity`. With `group`, only the entries under that fixed fee, VAT exemption
// and language.
LineSums draftLineSums(core::TMainFormDati &session,
                       const fb::Sql &kind,
                       int client,
                       int caseKey,
                       const core::BoundSql &conditions,
                       const QVariantList &group = {},
                       double *quantity = nullptr)
{
    LineSums sums;
    DraftQuery d(session,
                 draftFrom(fb::Sql("SELECT O_ZURNALS.CENA, O_ZURNALS.ILGUMS_REKINA, "
                                   "O_ZURNALS.ATLAIDE, O_ZURNALS.NODOKLIS, "
                                   "N_LIGUMS.FIX_SUMMA, N_KLIENTS.NAVPVNNOD, "
                                   "N_KLIENTS.VALODA"),
                           kind,
                           client,
                           caseKey),
                 conditions);
    // Raw field values are compared with group, so an entry joins the sums only when its fixed
    // fee, VAT exemption and language all equal the group's.
    for (const fb::Query &row : d.q.rows()) {
        if (!group.isEmpty()
            && QVariantList{row.field(4).value(), row.field(5).value(), row.field(6).value()}
                       != group)
            continue;
        // The quantity adds up raw billed hours, before any rounding.
        const double hours = row.field(1).asDouble();
        sums.add(row.field(0).asDouble(), hours, row.field(2).asDouble(), row.field(3).asDouble());
        if (quantity)
            *quantity += hours;
    }
    return sums;
}

} // namespace

double DraftServiceTotals::shownDiscount() const
{
    // For example, gross 300.00 and net 270.00 show a discount of 30.00.
    return money(gross - net);
}

DraftServiceTotals draftServiceTotals(core::TMainFormDati &session,
                                      int client,
                                      int caseKey,
                                      const core::BoundSql &conditions)
{
    DraftServiceTotals t;
    DraftQuery d(
            session,
            draftFrom(fb::Sql("SELECT SUM(O_ZURNALS.ILGUMS_REKINA) ILGUMS_REKINA, "
                              "sum(O_ZURNALS.CENA*O_ZURNALS.ILGUMS_REKINA*O_ZURNALS.ATLAIDE/100) "
                              "ATLAIDESUMMA, N_LIGUMS.FIX_SUMMA, N_KLIENTS.NAVPVNNOD, "
                              "N_KLIENTS.VALODA"),
                      DraftServiceKind,
                      client,
                      caseKey),
            conditions,
            fb::Sql(" GROUP BY N_LIGUMS.FIX_SUMMA, N_KLIENTS.NAVPVNNOD, N_KLIENTS.VALODA"));
    d.q.open();
    // With no unbilled service entries the totals stay at their defaults, which are zero amounts
    // and an empty language.
    if (d.q.eof())
        return t;
    // Only the first group row is read, so the hours and discount come from one fixed fee,
    // exemption and language group even if the entries span several.
    t.hours = d.q.field(0).asDouble();
    t.fixedFee = d.q.field(2).asDouble();
    // A fixed fee takes no discount (fixedFeeLine), whatever its entries have.
    t.discount = t.fixedFee != 0 ? 0 : d.q.field(1).asDouble();
    t.vatExempt = d.q.field(3).asString().trimmed();
    t.language = d.q.field(4).asString().trimmed();
    // The group is captured before close, because the fields are read from the open query.
    const QVariantList group{d.q.field(2).value(), d.q.field(3).value(), d.q.field(4).value()};
    d.q.close();
    // The amounts as the invoice of these entries will hold them.
    const LineSums sums
            = draftLineSums(session, DraftServiceKind, client, caseKey, conditions, group);
    t.gross = sums.gross;
    t.net = sums.net;
    t.vat = sums.vat;
    return t;
}

double draftDiscountPercent(core::TMainFormDati &session,
                            int client,
                            int caseKey,
                            const core::BoundSql &conditions)
{
    // The entries the invoice makes lines of, in the order of its lines.
    core::BoundSql from
            = draftFrom(fb::Sql("SELECT O_ZURNALS.ATLAIDE"), DraftServiceKind, client, caseKey);
    // Only entries that both carry a discount and have billed hours count; the first of them by
    // date and then ISN gives the one percent the draft shows.
    from.add(" AND O_ZURNALS.ATLAIDE != 0 AND O_ZURNALS.ILGUMS_REKINA <> 0");
    DraftQuery d(session, from, conditions, fb::Sql(" ORDER BY O_ZURNALS.DATUMS, O_ZURNALS.ISN"));
    d.q.open();
    // Returns 0 when no entry qualifies.
    return d.q.eof() ? 0 : d.q.field(0).asDouble();
}

QList<DraftCase>
draftCases(core::TMainFormDati &session, int client, const core::BoundSql &conditions)
{
    QList<DraftCase> cases;
    DraftQuery d(session,
                 draftFrom(fb::Sql("SELECT O_ZURNALS.ISLIETA, O_ZURNALS.ISKLIENTS, "
                                   "N_KLIENTS.GNOS KLIENTS"),
                           DraftServiceKind,
                           client,
                           0),
                 conditions,
                 fb::Sql(" GROUP BY O_ZURNALS.ISLIETA, O_ZURNALS.ISKLIENTS, "
                         "N_KLIENTS.GNOS"));
    for (const fb::Query &row : d.q.rows())
        cases.append({row.field(1).asInt(), row.field(0).asInt(), row.field(2).asString()});
    return cases;
}

void draftServiceAmounts(const DraftServiceTotals &t, double &services, double &net, double &vat)
{
    // A fixed fee replaces the line amounts entirely, and its VAT depends on the client's
    // exemption text.
    if (t.fixedFee != 0) {
        const LineAmounts fee = fixedFeeAmounts(t.fixedFee, isVatExempt(t.vatExempt));
        services = fee.net;
        net = fee.net;
        vat = fee.vat;
    } else {
        services = money(t.gross);
        net = money(t.net);
        vat = money(t.vat);
    }
}

std::pair<QDate, QDate> selectionPeriod(const core::BoundSql &conditions)
{
    // Missing keys give invalid dates.
    return {conditions.values.value(QStringLiteral("DATUMS_NO")).toDate(),
            conditions.values.value(QStringLiteral("DATUMS_LIDZ")).toDate()};
}

QString draftFileName(const QString &clientName, int n)
{
    // For client "A. B." and n 3 the suffix is "_3.docx". The cleaned name is cut by characterCut
    // to fit 100 characters and the byte room left after the encoded suffix.
    const QString suffix = QStringLiteral("_%1.docx").arg(n);
    QString name = platform::fileNameText(clientName);
    name.truncate(platform::characterCut(
            name, 100, word::SavedNameMaxBytes - QFile::encodeName(suffix).size()));
    name = platform::fileNameText(name); // no blank or dot left before the suffix
    // A name that cleans down to nothing still gets a usable file name.
    if (name.isEmpty())
        name = QStringLiteral("klients");
    return name + suffix;
}

namespace {

// The template of a draft, by whether its expenses' quantity is not 0 and whether it shows a
// discount or an advance.
using DraftTemplate = std::function<QString(bool expenses, bool discount)>;

// Makes one draft at outputPath for one client and case, and returns the path MakeDOC_List gives
// back, or an empty string after an error message.
QString buildDraft(core::TMainFormDati &session,
                   const DraftTemplate &chooseTemplate,
                   int client,
                   int caseKey,
                   const core::BoundSql &conditions,
                   const QString &outputPath)
{
    platform::BusyCursor busy;
    const auto [first, last] = selectionPeriod(conditions);
    const DraftServiceTotals t = draftServiceTotals(session, client, caseKey, conditions);
    const QString words = periodInWords(first, last, t.englishWords());

    double services, total, totalVat;
    draftServiceAmounts(t, services, total, totalVat);

    const double percent
            = t.discount != 0 ? draftDiscountPercent(session, client, caseKey, conditions) : 0;

    double quantity = 0;
    // Expenses are not filtered by group; all of the case's expense entries add to the totals and
    // to the quantity that picks the template.
    const LineSums expenseSums
            = draftLineSums(session, ExpenseKind, client, caseKey, conditions, {}, &quantity);
    quantity = money(quantity);
    const double expenses = money(expenseSums.net);
    total += expenses;
    totalVat += money(expenseSums.vat);
    // The advance is taken only when there is no discount, and it is measured on the total
    // including expenses. This differs from the report query, which reads the advance whatever the
    // discount.
    const double advance = t.discount == 0 ? draftAdvance(session, client, total + totalVat) : 0;

    const QString period = periodText(first, last);
    ComputedColumns computed;
    fb::Sql main = fb::Sql("SELECT N_KLIENTS.GNOS KLIENTS, N_KLIENTS.REGNR, "
                           "N_KLIENTS.PVNKODS, N_KLIENTS.JURIDADRESE, ")
                   + computed.text(fb::Sql("DATUMS"), first.toString(QStringLiteral("dd.MM.yyyy")))
                   + fb::Sql(", %1 NUMURS, ")
                             .arg(unlessPlaceholder(fb::Sql("N_LIETA.ISN"),
                                                    fb::Sql("N_LIETA.NUMURS||' '||N_LIETA.GNOS")))
                   + computed.text(fb::Sql("PERIODS"), period) + fb::Sql(", ")
                   + computed.text(fb::Sql("PERIODS_VARDI"), words) + fb::Sql(", ");
    main += contractColumns(t.englishContract());
    main += caseColumns()
            + totalsColumns({t.hours, services, expenses, total, totalVat, advance}, computed)
            + fb::Sql("O_ZURNALS.DATUMS ZURNALS_DATUMS, "
                      "O_ZURNALS.TXT_REKINA, N_AGENTS.INOS, O_ZURNALS.CENA, ")
            + hoursMinutesSql(fb::Sql("O_ZURNALS.ILGUMS_REKINA"), fb::Sql("IlgumsRekinaH"))
            + fb::Sql(", ");
    // Under a fixed fee each line shows 0.00. Otherwise, for CENA 50, ILGUMS_REKINA 2 and ATLAIDE
    // 10, the amount is 50*2*(1+10/100) = 110.
    const fb::Sql lineAmount = t.fixedFee != 0 ? fb::Sql("0.00")
                                               : fb::Sql("O_ZURNALS.CENA*O_ZURNALS."
                                                         "ILGUMS_REKINA*(1+O_ZURNALS."
                                                         "ATLAIDE/100)");
    main += lineAmount + fb::Sql(" SUMMA, ");
    double shownAmount = 0;
    // The ATLAIDE columns hold either the discount or the advance, never both, and the discount is
    // preferred. The template is chosen "with discount" in either case.
    if (t.discount != 0) {
        shownAmount = t.shownDiscount();
        main += computed.text(fb::Sql("ATLAIDE_TXT"), discountText(percent)) + fb::Sql(", ")
                + computed.amount(fb::Sql("ATLAIDESUMMA"), shownAmount);
    } else if (advance != 0) {
        shownAmount = advance;
        main += fb::Sql(" 'Avanss/Retainer' ATLAIDE_TXT, ")
                + computed.amount(fb::Sql("ATLAIDESUMMA"), shownAmount);
    } else {
        main += fb::Sql(" '' ATLAIDE_TXT, 0.00 ATLAIDESUMMA");
    }
    main += fb::Sql(", ") + computed.text(fb::Sql("ATLAIDESUMMA_TXT"), documentAmount(shownAmount))
            + fb::Sql(", ") + lineAmountColumns(fb::Sql("O_ZURNALS.CENA"), lineAmount, fb::Sql())
            + fb::Sql(", ") + officeColumns();
    const fb::Sql order = fb::Sql(" ORDER BY N_PRECE.TIPS, O_ZURNALS.DATUMS");
    // officeJoin is passed as the joins argument, so it lands after the standard joins and before
    // the WHERE.
    const core::BoundSql serviceFrom
            = draftFrom(fb::Sql(), DraftServiceKind, client, caseKey, officeJoin());
    main += serviceFrom.sql + conditions.sql + order;
    QVariantMap values = conditions.values;
    values.insert(serviceFrom.values);

    // The second select has its own computed columns but shares the value map. Its draftFrom binds
    // the same DRAFT_KLIENTS and DRAFT_LIETA names with the same client and case.
    ComputedColumns computedSecond;
    const fb::Sql second = "SELECT "
                           + expenseColumns({"O_ZURNALS.DATUMS",
                                             "O_ZURNALS.TXT_REKINA",
                                             "O_ZURNALS.CENA",
                                             "O_ZURNALS.ILGUMS_REKINA",
                                             "O_ZURNALS.ATLAIDE"},
                                            period,
                                            expenses,
                                            computedSecond)
                           + draftFrom(fb::Sql(), ExpenseKind, client, caseKey).sql + conditions.sql
                           + order;

    // The expenses flag is a nonzero rounded quantity, not merely the presence of expense entries.
    const QString templatePath = chooseTemplate(quantity != 0, t.discount != 0 || advance != 0);
    try {
        return documents::MakeDOC_List(
                {templatePath},
                {{main, computed.values(values)}, {second, computedSecond.values(values)}},
                session.CORVANTIS_DB.path(),
                outputPath);
    } catch (const platform::Error &e) {
        // The failure becomes a message and an empty result, which callers leave out of their
        // lists of drafts made.
        platform::dialogs().message(draftFailedText(e.message()));
        return QString();
    }
}

} // namespace

QString BuildInvoiceDraft(core::TMainFormDati &session,
                          const QString &withExpenses,
                          const QString &withoutExpenses,
                          int client,
                          int caseKey,
                          const core::BoundSql &conditions,
                          const QString &outputPath)
{
    // Only the expenses flag picks the template; the discount flag is ignored.
    return buildDraft(
            session,
            [&](bool expenses, bool) { return expenses ? withExpenses : withoutExpenses; },
            client,
            caseKey,
            conditions,
            outputPath);
}

QStringList MakeInvoiceDraftDocuments(core::TMainFormDati &session,
                                      int client,
                                      const core::BoundSql &conditions)
{
    const QList<TemplateSetting> settings = draftTemplateSettings();
    QStringList paths = readTemplatePaths(JournalKey, settings);
    const QStringList used = askMissingTemplates(settings, paths);
    // An empty list means no template was given, so nothing is made.
    if (used.isEmpty()) {
        platform::dialogs().message(QStringLiteral("DOC fails nav atrodams !!!"));
        return {};
    }
    if (!officeReadyFor(session, used))
        return {};
    InvoiceTemplates templates;
    // The loop assumes used holds one path per setting, in the order of draftTemplateSettings.
    for (int i = 0; i < 4; ++i)
        templates.paths[i] = used.at(i);

    platform::BusyCursor busy;
    const QList<DraftCase> cases = draftCases(session, client, conditions);

    // Drafts lie beside the office's template with expenses; beside a proposed one (the shipped
    // folder may be read-only) they go to the documents folder. A name that would lead elsewhere
    // is refused.
    const QDir folder
            = paths.at(InvoiceTemplates::WithExpenses).isEmpty()
                      ? QDir(documents::filledDocumentsFolder())
                      : QFileInfo(templates.path(InvoiceTemplates::WithExpenses)).absoluteDir();
    QStringList made;
    int n = 0;
    for (const DraftCase &row : cases) {
        ++n;
        // n counts every case, including refused ones, so file numbers stay tied to the case's
        // position.
        const QString path = folder.filePath(draftFileName(row.name, n));
        // A client name that would resolve outside the folder is reported and skipped; the other
        // cases still proceed.
        if (QFileInfo(path).absoluteDir() != folder) {
            platform::dialogs().message(draftFailedText(path));
            continue;
        }
        QString legacy = path;
        // For example, "X_1.docx" becomes "X_1.doc". Both the old and the new name must be cleared
        // before writing.
        legacy.chop(1); // the ".doc" a draft had before
        // One file that cannot be removed stops every later case as well; the drafts already made
        // are still returned.
        if (!removeOldDraft(legacy) || !removeOldDraft(path))
            break;

        // The template here depends on whether any expense entry exists, since the lambda ignores
        // buildDraft's quantity flag.
        const bool expenses = hasRow(
                session,
                draftFrom(fb::Sql("SELECT O_ZURNALS.ISN"), ExpenseKind, row.client, row.caseKey),
                conditions);
        // With a discount when the draft shows one or an advance, as the invoice chooses.
        const QString draft = buildDraft(
                session,
                [&](bool, bool discount) {
                    return templates.path(InvoiceTemplates::choose(expenses, discount));
                },
                row.client,
                row.caseKey,
                conditions,
                path);
        if (!draft.isEmpty())
            made << draft;
    }
    // Paths are written back even when the loop broke early or made nothing.
    writeTemplatePaths(JournalKey, settings, paths);
    if (cases.isEmpty())
        platform::dialogs().message(noDraftMessage(session, client, conditions));
    return made;
}

QStringList makeInvoiceDraftsForAllClients(core::TMainFormDati &session,
                                           const core::BoundSql &conditions)
{
    const QList<TemplateSetting> all = draftTemplateSettings();
    // Only the two templates without discount are used, and the first gets a title without the
    // discount wording.
    QList<TemplateSetting> settings{all.at(InvoiceTemplates::WithExpenses),
                                    all.at(InvoiceTemplates::WithoutExpenses)};
    settings[0].title = QStringLiteral("Izvēlaties rēķina projekta šablonu ar izdevumiem");
    QStringList paths = readTemplatePaths(JournalKey, settings);
    const QStringList used = askMissingTemplates(settings, paths);
    if (used.isEmpty()) {
        platform::dialogs().message(QStringLiteral("DOC fails nav atrodams !!!"));
        return {};
    }
    if (!officeReadyFor(session, used))
        return {};
    platform::BusyCursor busy;
    QList<std::pair<int, int>> rows;
    {
        // The scope closes this query before the drafts run their own selects on the same
        // transaction.
        DraftQuery d(session,
                     draftFrom(fb::Sql("SELECT O_ZURNALS.ISKLIENTS, O_ZURNALS.ISLIETA"),
                               DraftServiceKind,
                               -1,
                               0),
                     conditions,
                     fb::Sql(" GROUP BY O_ZURNALS.ISKLIENTS, O_ZURNALS.ISLIETA"));
        for (const fb::Query &row : d.q.rows())
            rows.append({row.field(0).asInt(), row.field(1).asInt()});
    }
    QStringList made;
    for (const auto &[client, caseKey] : std::as_const(rows)) {
        const QString draft
                = BuildInvoiceDraft(session, used.at(0), used.at(1), client, caseKey, conditions);
        if (!draft.isEmpty())
            made << draft;
    }
    writeTemplatePaths(JournalKey, settings, paths);
    if (rows.isEmpty())
        platform::dialogs().message(noDraftMessage(session, -1, conditions));
    return made;
}

} // namespace journal
