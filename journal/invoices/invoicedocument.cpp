/*
 * Prints an invoice as a Word document from stored invoice data and holds the helpers that shape
 * the document's SQL columns and texts. printInvoiceDocument() reads the four template paths from
 * the registry, asks for the missing ones and checks the office details. It hands the paths to
 * BuildInvoiceDocument() and writes them back afterwards. BuildInvoiceDocument() reads the invoice
 * header and lines, sums them in cents, settles the discount or advance row, and builds two bound
 * queries, services with the header and the expenses, for documents::MakeDOC_List. A first
 * successful document stores the advance it took off, under row locks, so that later prints and
 * other desks see it.
 */
#include "journal/invoices/invoicedocument.h"

#include "core/procs/dates.h"
#include "core/procs/rounding.h"
#include "core/procs/settingsstore.h"
#include "core/session/mainformdati.h"
#include "documents/templates/folders.h"
#include "documents/templates/wordtemplates.h"
#include "journal/invoices/invoicing.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace journal {

namespace {

// Registry key under which the four template paths are read and written.
const QString InvoiceKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\o_pavout");

// Each setting holds a registry value name, the file dialog's title and a preset file name. The
// order must match InvoiceTemplates::paths, which printInvoiceDocument() fills index for index
// from this list.
QList<TemplateSetting> invoiceTemplateSettings()
{
    return {{QStringLiteral("RekinaProjektaFailsArIzdevumiem"),
             QStringLiteral("Izvēlaties rēķina šablonu ar izdevumiem"),
             QStringLiteral("CorvantisRekins.doc")},
            {QStringLiteral("RekinaProjektaFailsArIzdevumiemArAtlaidi"),
             QStringLiteral("Izvēlaties rēķina šablonu ar izdevumiem ar atlaidi"),
             QStringLiteral("CorvantisRekinsArAtlaidi.doc")},
            {QStringLiteral("RekinaProjektaFailsBezIzdevumiem"),
             QStringLiteral("Izvēlaties rēķina šablonu bez izdevumiem"),
             QStringLiteral("CorvantisRekinsBezIzdevumiem.doc")},
            {QStringLiteral("RekinaProjektaFailsBezIzdevumiemArAtlaidi"),
             QStringLiteral("Izvēlaties rēķina šablonu bez izdevumiem ar atlaidi"),
             QStringLiteral("CorvantisRekinsBezIzdevumiemArAtlaidi.doc")}};
}

// Rounds to cents through core::RoundHalfAway(2, …); every amount this file sums or prints goes
// through it.
double money(double value)
{
    return core::RoundHalfAway(2, value);
}

// The advance an invoice's document first took off, kept with the invoice for its reprints.
void keepAdvance(fb::Transaction &tran, int invoice, double advance)
{
    // The AVANSS IS NULL condition lets only the first keeper write; a later call, from any desk,
    // leaves the stored advance as it is.
    fb::Query(tran, "UPDATE O_PAVOUT_HD SET AVANSS = :A WHERE ISN = :K AND AVANSS IS NULL")
            .exec({{QStringLiteral("A"), advance}, {QStringLiteral("K"), invoice}});
}

// The client's payments holding an advance, then the invoice, read afresh and locked in the
// order spreading an advance locks them, so that two desks never take one advance twice. Gives
// what the invoice holds now: the advance another desk's document kept meanwhile, and its paid
// amount.
struct InvoiceAsStored
{
    std::optional<double> keptAdvance;
    double paid = 0;
};
InvoiceAsStored lockForAdvance(fb::Transaction &tran, int client, int invoice)
{
    // allRows() fetches every matching payment, so the lock reaches each of them before the
    // invoice row is locked.
    fb::Query payments(tran,
                       "SELECT ISN FROM O_APMAKS_HD WHERE ISKLIENTS = :K AND PARPALIKUMS <> 0 "
                       "WITH LOCK");
    payments.setParam(QStringLiteral("K"), client);
    payments.allRows();
    fb::Query own(tran, "SELECT AVANSS, APMAKS_SUM FROM O_PAVOUT_HD WHERE ISN = :K WITH LOCK");
    own.setParam(QStringLiteral("K"), invoice);
    own.open();
    InvoiceAsStored stored;
    // With no invoice row the result keeps no advance and a paid amount of 0.
    if (!own.eof()) {
        if (!own.field(0).isNull())
            stored.keptAdvance = own.field(0).asDouble();
        stored.paid = own.field(1).asDouble();
    }
    return stored;
}

} // namespace

QStringList readTemplatePaths(const QString &key, const QList<TemplateSetting> &settings)
{
    // Gives one entry per setting, in order, and an empty one when the key cannot be opened or the
    // value is missing, so indexes stay aligned with settings.
    QStringList paths;
    platform::Registry registry;
    const bool open = registry.openKey(key, false);
    for (const TemplateSetting &s : settings)
        paths << (open ? registry.readString(s.value).value_or(QString()) : QString());
    return paths;
}

void writeTemplatePaths(const QString &key,
                        const QList<TemplateSetting> &settings,
                        const QStringList &paths)
{
    platform::Registry registry;
    // If the key cannot be opened for writing nothing is stored; otherwise values are written
    // pairwise up to the shorter list.
    if (!registry.openKey(key, true))
        return;
    for (qsizetype i = 0; i < settings.size() && i < paths.size(); ++i)
        registry.writeString(settings.at(i).value, paths.at(i));
}

// paths must hold at least as many entries as settings. An empty stored path first tries the
// proposed template named after the preset's base name with .docx, so CorvantisRekins.doc gives
// CorvantisRekins.docx. A proposal that is found is used without entering paths, so it never
// reaches the registry. Otherwise an empty or missing file is asked for, and the answer goes into
// paths.
QStringList askMissingTemplates(const QList<TemplateSetting> &settings, QStringList &paths)
{
    QStringList used;
    bool all = true;
    for (qsizetype i = 0; i < settings.size(); ++i) {
        const TemplateSetting &s = settings.at(i);
        if (paths.at(i).isEmpty()) {
            const QString proposed = documents::proposedTemplate(
                    QFileInfo(s.presetName).completeBaseName() + QStringLiteral(".docx"));
            if (!proposed.isEmpty()) {
                used << proposed;
                continue;
            }
        }
        if (paths.at(i).isEmpty() || !QFileInfo(paths.at(i)).isFile()) {
            platform::FileDialogRequest request;
            request.caption = s.title;
            request.initialPath = QDir::current().filePath(s.presetName);
            request.filter = QStringLiteral("Word dokumenti|*.docx;*.doc");
            request.defaultExtension = QStringLiteral("docx");
            paths[i] = platform::dialogs().openFile(request);
        }
        // One failed answer empties the result, but the loop still asks for the templates that
        // remain.
        all = all && !paths.at(i).isEmpty() && QFileInfo(paths.at(i)).isFile();
        used << paths.at(i);
    }
    return all ? used : QStringList();
}

QString periodInWords(const QDate &from, const QDate &to, bool english)
{
    // Only the year of from is written. With from in March and to in May, the text is the year, ".
    // gada ", the March name, "-" and the May name. When both dates fall in the same month, the
    // containment check adds nothing.
    const QString year = from.toString(QStringLiteral("yyyy"));
    QString text = year + (english ? QStringLiteral(". year ") : QStringLiteral(". gada "))
                   + core::MonthName(from.month(), english);
    const QString last = core::MonthName(to.month(), english);
    if (!text.contains(last))
        text += QLatin1Char('-') + last;
    return text;
}

QString periodText(const QDate &from, const QDate &to)
{
    // Both dates as dd.MM.yyyy, joined by a hyphen with no spaces.
    return from.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('-')
           + to.toString(QStringLiteral("dd.MM.yyyy"));
}

QString documentAmount(double amount)
{
    // Rounded first, then the dot is turned into a comma: 1234.5 gives "1234,50", with no
    // thousands separator.
    QString text = bareAmount(money(amount));
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

namespace {

// `expression` rounded to cents as a NUMERIC(18,2), halves away from zero from a fraction of
// 0.49999999 of a cent: as the database rounds each line for an invoice's totals, and as
// RoundHalfAway does for any line below a million. A cast alone rounds the binary value, so
// 184.63 x 5.5 (1015.465) would print 1015.46.
fb::Sql centsSql(const fb::Sql &expression)
{
    // Tracing the case above: ABS gives 1015.465, times 100 about 101546.5, TRUNC 101546. The
    // remainder is at least 0.49999999, so 1 is added, and 101547 * 0.01 gives 1015.47; SIGN
    // restores a negative value.
    return fb::Sql("(CAST(SIGN(%1) * (TRUNC(ABS(%1) * 100) + IIF(ABS(%1) * 100 - "
                   "TRUNC(ABS(%1) * 100) >= 0.49999999, 1, 0)) AS BIGINT) * 0.01)")
            .arg(expression);
}

} // namespace

fb::Sql documentAmountSql(const fb::Sql &expression, const fb::Sql &alias)
{
    // The cents value cast to text, with its decimal point turned into a comma and followed by
    // alias.
    return fb::Sql("REPLACE(CAST(%1 AS VARCHAR(24)), '.', ',') %2")
            .arg(centsSql(expression), alias);
}

// The quantity is rounded to cents before the zeros are trimmed, so 2.505 gives "2,51".
fb::Sql documentQuantitySql(const fb::Sql &expression, const fb::Sql &alias)
{
    // "2.50" -> "2.5", "2.00" -> "2.", then "2".
    return fb::Sql("REPLACE(TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM CAST(%1 AS "
                   "VARCHAR(24)))), '.', ',') %2")
            .arg(centsSql(expression), alias);
}

fb::Sql lineAmountColumns(const fb::Sql &price, const fb::Sql &amount, const fb::Sql &suffix)
{
    // Makes the text columns CENA<suffix>_TXT and SUMMA<suffix>_TXT; the suffix "2" names the
    // expense lines' columns, and an empty suffix names the services' columns.
    return documentAmountSql(price, fb::Sql("CENA%1_TXT").arg(suffix)) + ", "
           + documentAmountSql(amount, fb::Sql("SUMMA%1_TXT").arg(suffix));
}

fb::Sql expenseColumns(const ExpenseLineColumns &line,
                       const QString &period,
                       double expenses,
                       ComputedColumns &columns)
{
    // The line amount adds ATLAIDE as a percent: price 100, quantity 2 and ATLAIDE -10 give
    // 100*2*0.9 = 180. PERIODS2 and IZDEVUMISUMMA2 become parameters recorded in columns, whose
    // values() must go with the query.
    const fb::Sql amount = line.price + "*" + line.quantity + "*(1+" + line.discount + "/100)";
    return columns.text("PERIODS2", period) + ", "
           + columns.text("IZDEVUMISUMMA2", documentAmount(expenses)) + ", " + line.day
           + " ZURNALS_DATUMS2, " + line.text + " TXT_REKINA2, " + line.price + " CENA2, "
           + line.quantity + " ILGUMS_REKINA, " + amount + " SUMMA2, "
           + lineAmountColumns(line.price, amount, "2") + ", "
           + documentQuantitySql(line.quantity, "ILGUMS_REKINA_TXT");
}

fb::Sql officeColumns()
{
    // These columns refer to the BIROJS alias that officeJoin() introduces, so each needs the
    // other in the same query.
    return fb::Sql("BIROJS.ORGNOS BIROJA_NOSAUKUMS, BIROJS.ORGADR BIROJA_ADRESE, "
                   "BIROJS.REG_NR BIROJA_REGNR, BIROJS.PVN_KODS BIROJA_PVNKODS, "
                   "BIROJS.BANKNOS BIROJA_BANKA, BIROJS.BANKKODS BIROJA_BANKAS_KODS, "
                   "BIROJS.BANKKONTS BIROJA_KONTS");
}

fb::Sql officeJoin()
{
    // The one settings row; a database without it still gives the document, with no details.
    return fb::Sql(" LEFT JOIN (SELECT FIRST 1 ORGNOS, ORGADR, REG_NR, PVN_KODS, BANKNOS, "
                   "BANKKODS, BANKKONTS FROM N_ISI ORDER BY ISN) BIROJS ON 1=1");
}

QString startupOfficeText()
{
    return QStringLiteral("Biroja rekvizītos vēl ir sākotnējās vērtības (nosaukums vai "
                          "reģistrācijas Nr. \"%1\"), un dokumentā tās būtu pakalpojumu "
                          "sniedzējs. Ievadiet biroja datus izvēlnē \"Sistēmas iestatīšana\" un "
                          "veidojiet dokumentu vēlreiz !!!")
            .arg(core::startupOfficeValue());
}

bool officeReadyFor(core::TMainFormDati &session, const QStringList &templates)
{
    // A shipped template, or a copy of one under its name (as the office's own folder keeps it).
    const QDir shipped(documents::shippedTemplatesFolder());
    // A template counts as shipped when a file with its file name lies in the shipped folder,
    // whatever folder it was chosen from. When no template counts, the office details are not
    // checked.
    const bool anyShipped = std::any_of(templates.begin(), templates.end(), [&](const QString &t) {
        return !t.isEmpty() && QFileInfo(shipped.filePath(QFileInfo(t).fileName())).isFile();
    });
    if (!anyShipped)
        return true;
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    fb::Query q(tran, "SELECT FIRST 1 ORGNOS, REG_NR FROM N_ISI ORDER BY ISN");
    q.open();
    core::OfficeSettings office;
    // Without an N_ISI row, office keeps its default values for the startupDetails() check.
    if (!q.eof()) {
        office.name = q.field(0).asString();
        office.regNo = q.field(1).asString();
    }
    if (!office.startupDetails())
        return true;
    platform::dialogs().message(startupOfficeText());
    return false;
}

QString bareAmount(double amount)
{
    // A value that rounds to nothing reads "0.00", never "-0.00".
    const QString text = QString::number(amount, 'f', 2);
    // For example, -0.004 formats as "-0.00" and is returned as "0.00".
    return text == QLatin1String("-0.00") ? QStringLiteral("0.00") : text;
}

fb::Sql ComputedColumns::text(const fb::Sql &alias, const QString &value)
{
    // Long enough for the text in any of the database's character sets.
    const qsizetype length = std::max<qsizetype>(1, value.toUtf8().size());
    m_values.insert(QStringLiteral("C_") + alias.text(),
                    value.isNull() ? QStringLiteral("") : value);
    return fb::Sql("CAST(:C_%1 AS VARCHAR(%2)) %1").arg(alias, fb::Sql::number(length));
}

fb::Sql ComputedColumns::amount(const fb::Sql &alias, double value)
{
    // The value is stored already rounded to cents and bound as the parameter C_ plus alias.
    m_values.insert(QStringLiteral("C_") + alias.text(), money(value));
    return fb::Sql("CAST(:C_%1 AS NUMERIC(18,2)) %1").arg(alias);
}

QVariantMap ComputedColumns::values(const QVariantMap &selection) const
{
    QVariantMap all = selection;
    // Computed values replace selection entries that have the same key.
    all.insert(m_values);
    return all;
}

QString discountText(double percent)
{
    // The stored percent is negative for a discount, so it is negated and shown without decimals:
    // -10 gives "Atlaide/Discount 10%".
    return QStringLiteral("Atlaide/Discount ") + QString::number(-percent, 'f', 0)
           + QLatin1Char('%');
}

// For -1.5 hours, ROUND(1.5*60) gives 90 minutes, 90/60 gives 1 and MOD gives 30, so the text is
// "-1h 30 min"; 0.05 hours gives "0h 03 min".
fb::Sql hoursMinutesSql(const fb::Sql &column, const fb::Sql &alias)
{
    // Whole minutes first, so that 1.9999 h reads "2h 00 min", never "1h 60 min"; the sign apart
    // as the total's text has it.
    return fb::Sql("TRIM(IIF(%1 < 0, '-', '')) || "
                   "CAST(CAST(ROUND(ABS(%1)*60, 0) AS BIGINT) / 60 AS VARCHAR(20)) || 'h ' "
                   "|| LPAD(CAST(MOD(CAST(ROUND(ABS(%1)*60, 0) AS BIGINT), 60) AS "
                   "VARCHAR(2)), 2, '0') || ' min' %2")
            .arg(column, alias);
}

// A service marked 'T' in DAUDZUMS_GABALI shows its quantity as a number, and any other shows
// hours and minutes. Both inner expressions get an empty alias, so only this column carries alias.
fb::Sql lineDurationSql(const fb::Sql &column, const fb::Sql &alias)
{
    // A counted service's quantity is no time.
    return fb::Sql("IIF(N_PRECE.DAUDZUMS_GABALI = 'T', %1, %2) %3")
            .arg(documentQuantitySql(column, fb::Sql()), hoursMinutesSql(column, fb::Sql()), alias);
}

fb::Sql unlessPlaceholder(const fb::Sql &key, const fb::Sql &value)
{
    // Gives NULL when the key is NULL or 1, and value otherwise.
    return fb::Sql("IIF(%1 IS NULL OR %1 = 1, NULL, %2)").arg(key, value);
}

fb::Sql contractColumns(bool english, const fb::Sql &contractKey)
{
    // Both texts end with a comma, as caseColumns() and totalsColumns() also do, so
    // BuildInvoiceDocument() can append the next columns directly.
    return fb::Sql(" %1 LIGUMS_TXT, %2 LIGUMS_GNOS, ")
            .arg(unlessPlaceholder(
                         contractKey,
                         english ? fb::Sql("'Law service according to '")
                                 : fb::Sql("'Juridisko pakalpojumu sniegšana saskaņā ar'")),
                 unlessPlaceholder(contractKey,
                                   english ? fb::Sql("N_LIGUMS.GNOS_EN")
                                           : fb::Sql("N_LIGUMS.GNOS")));
}

fb::Sql caseColumns(const fb::Sql &caseKey)
{
    return fb::Sql(" %1 LIETA_TXT, %2 LIETA_GNOS, ")
            .arg(unlessPlaceholder(caseKey, fb::Sql("'Lieta:'")),
                 unlessPlaceholder(caseKey, fb::Sql("N_LIETA.GNOS")));
}

fb::Sql totalsColumns(const DocumentTotals &t, ComputedColumns &columns)
{
    // toPay takes the advance off net plus VAT: with net 100, VAT 21 and advance 30, KOPSUMMA
    // reads "91,00" and KOPSUMMA_NUM "91.00". Every value goes in as a text parameter through
    // columns.
    const double toPay = money(t.net + t.vat - t.advance);
    struct Column
    {
        fb::Sql alias;
        QString value;
    };
    const Column values[] = {{"KOPA_STUNDAS", core::HoursText(t.hours)},
                             {"PAKALPOJUMISUMMA", documentAmount(t.services)},
                             {"IZDEVUMISUMMA", documentAmount(t.expenses)},
                             {"BEZPVNSUMMA", documentAmount(t.net)},
                             {"PVNKOPSUMMA", documentAmount(t.vat)},
                             {"KOPSUMMA", documentAmount(toPay)},
                             {"KOPSUMMA_NUM", bareAmount(toPay)}};
    fb::Sql sql;
    for (const auto &[alias, value] : values)
        sql += columns.text(alias, value) + ", ";
    return sql;
}

double clientAdvance(core::TMainFormDati &session, int client, int invoice)
{
    // An invoice's payments settle first the advance its document took off, as spreading the
    // advance onto it does: what is spread is no longer reserved, what is not yet spread is.
    fb::Query q(session.CORVANTIS_DB_TRAN,
                "SELECT COALESCE((SELECT SUM(O_APMAKS_HD.PARPALIKUMS) FROM O_APMAKS_HD "
                "WHERE O_APMAKS_HD.ISKLIENTS = :K), 0) - COALESCE((SELECT "
                "SUM(O_PAVOUT_HD.AVANSS - COALESCE(O_PAVOUT_HD.APMAKS_SUM, 0)) FROM O_PAVOUT_HD "
                "WHERE O_PAVOUT_HD.ISKLIENTS = :K AND O_PAVOUT_HD.ISN <> :I AND "
                "O_PAVOUT_HD.AVANSS - COALESCE(O_PAVOUT_HD.APMAKS_SUM, 0) >= 0.005), 0) "
                "FROM RDB$DATABASE");
    q.setParam(QStringLiteral("K"), client);
    q.setParam(QStringLiteral("I"), invoice);
    q.open();
    return money(q.field(0).asDouble());
}

double draftAdvance(core::TMainFormDati &session, int client, double total)
{
    // Clamped between 0 and the rounded total, or 0 when the total is negative: 300 available
    // against a total of 250 gives 250, and -20 available gives 0.
    return std::clamp(clientAdvance(session, client), 0.0, std::max(0.0, money(total)));
}

QString invoiceDocumentName(const QString &number, const QString &client)
{
    // Each part passes through platform::fileNameText(), and empty results are left out, so a
    // missing number gives the client alone.
    QStringList parts;
    for (const QString &part : {number, client}) {
        const QString text = platform::fileNameText(part);
        if (!text.isEmpty())
            parts << text;
    }
    return parts.join(u' ');
}

QString draftFailedText(const QString &reason)
{
    return QStringLiteral("Neizdevās izveidot rēķina projektu !!! \n\n (") + reason
           + QLatin1Char(')');
}

QString printInvoiceDocument(core::TMainFormDati &session,
                             int invoice,
                             const QDate &periodFrom,
                             const QDate &periodTo)
{
    // A non-positive invoice key returns an empty path without any message.
    if (invoice <= 0)
        return QString();
    const QList<TemplateSetting> settings = invoiceTemplateSettings();
    QStringList paths = readTemplatePaths(InvoiceKey, settings);
    const QStringList used = askMissingTemplates(settings, paths);
    if (used.isEmpty()) {
        platform::dialogs().message(QStringLiteral("DOC fails nav atrodams !!!"));
        return QString();
    }
    // A failed check has already shown its message, so nothing more is said here.
    if (!officeReadyFor(session, used))
        return QString();
    InvoiceTemplates templates;
    // used holds one path per setting, four here, in the order of invoiceTemplateSettings().
    for (int i = 0; i < 4; ++i)
        templates.paths[i] = used.at(i);
    const QString made = BuildInvoiceDocument(session, templates, invoice, periodFrom, periodTo);
    // The paths are written back after the build, whatever it returned. Only answers from the file
    // dialog differ from what was read, since proposed templates never enter paths.
    writeTemplatePaths(InvoiceKey, settings, paths);
    return made;
}

QString BuildInvoiceDocument(core::TMainFormDati &session,
                             const InvoiceTemplates &templates,
                             int invoice,
                             const QDate &periodFrom,
                             const QDate &periodTo,
                             const QString &outputPath)
{
    platform::BusyCursor busy;
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    // The header: client and language, also for an invoice without service lines. The amounts
    // are the stored lines' alone: a fixed fee was stored as a line when the invoice was made, and
    // today's contract or client settings must not reprice an invoice already issued.
    int client = 0;
    QString language, documentName;
    std::optional<double> keptAdvance; // the advance taken off when the document was first made
    {
        fb::Query q(tran,
                    "SELECT O_PAVOUT_HD.ISKLIENTS, N_KLIENTS.VALODA, O_PAVOUT_HD.NUMURS, "
                    "N_KLIENTS.GNOS, O_PAVOUT_HD.AVANSS FROM O_PAVOUT_HD "
                    "LEFT JOIN N_KLIENTS ON O_PAVOUT_HD.ISKLIENTS = N_KLIENTS.ISN "
                    "WHERE O_PAVOUT_HD.ISN=:K");
        q.setParam(QStringLiteral("K"), invoice);
        q.open();
        // An unknown invoice returns an empty path without any message.
        if (q.eof())
            return QString();
        client = q.field(0).asInt();
        language = q.field(1).asString().trimmed();
        documentName = invoiceDocumentName(q.field(2).asString(), q.field(3).asString());
        if (!q.field(4).isNull())
            keptAdvance = q.field(4).asDouble();
    }

    // Every line's amounts rounded to cents once, as the invoice's stored totals take them, so
    // that the printed lines add up to the printed totals: services (and their hours, counted
    // services apart), the discount service's lines, expenses.
    struct Sums
    {
        double gross = 0, net = 0, vat = 0;
    };
    Sums serviceSums, discountLines, expenseSums;
    double hours = 0, discount = 0, percent = 0, expenseCount = 0;
    int serviceLines = 0;
    {
        fb::Query q(tran,
                    "SELECT O_PAVOUT_DT.CENA, O_PAVOUT_DT.DAUDZUMS, "
                    "O_PAVOUT_DT.ATLAIDE, O_PAVOUT_DT.NODOKLIS, N_PRECE.TIPS, "
                    "O_PAVOUT_DT.ISPRECE, N_PRECE.DAUDZUMS_GABALI FROM O_PAVOUT_DT "
                    "JOIN N_PRECE ON O_PAVOUT_DT.ISPRECE = N_PRECE.ISN WHERE "
                    "O_PAVOUT_DT.ISPAVOUTHD = :K ORDER BY O_PAVOUT_DT.ISN");
        q.setParam(QStringLiteral("K"), invoice);
        // A discount-service line whose product has TIPS 1 counts in both the discount and the
        // expense sums.
        for (const fb::Query &row : q.rows()) {
            const double price = row.field(0).asDouble(), quantity = row.field(1).asDouble(),
                         percentOf = row.field(2).asDouble();
            const LineAmounts line
                    = lineAmounts(price, quantity, percentOf, row.field(3).asDouble());
            const bool expense = row.field(4).asInt() == 1;
            const bool discountService = row.field(5).asInt() == session.DiscountServiceIsn;
            if (discountService) {
                discountLines.net += line.net;
                discountLines.vat += line.vat;
            }
            if (expense) {
                expenseCount += quantity;
                expenseSums.net += line.net;
                expenseSums.vat += line.vat;
            }
            if (expense || discountService)
                continue;
            // For services, hours skip the counted ('T') ones, gross adds each line's price times
            // quantity in cents, and discount adds the unrounded percent part, which is negative
            // for a discount. percent becomes the first non-zero ATLAIDE in ISN order.
            ++serviceLines;
            if (row.field(6).asString() != QLatin1String("T"))
                hours += quantity;
            serviceSums.gross += money(price * quantity);
            serviceSums.net += line.net;
            serviceSums.vat += line.vat;
            discount += price * quantity * percentOf / 100;
            if (percent == 0)
                percent = percentOf;
        }
    }
    const double gross = money(serviceSums.gross), net = money(serviceSums.net),
                 vat = money(serviceSums.vat);

    // The period words are English for any language other than empty or LV, while the contract
    // text below is English only for EN, so another code gets English words with the Latvian
    // contract text.
    const bool english = !(language.isEmpty() || language == QLatin1String("LV"));
    const QString words = periodInWords(periodFrom, periodTo, english);

    double lineDiscountNet = 0, lineDiscountVat = 0, advance = 0;
    // A first document takes the advance under lock until it keeps what it took.
    std::optional<fb::ChangeUnit> taking;
    std::optional<double> ownPaid; // a first document's: what the invoice was paid
    // An advance is considered only when there is no percent discount and no net on the
    // discount-service lines, and those lines' VAT is dropped when their net is 0.
    if (discount == 0) {
        lineDiscountNet = money(discountLines.net);
        lineDiscountVat = money(discountLines.vat);
        if (lineDiscountNet == 0) {
            lineDiscountVat = 0;
            // Without a kept advance, the header's value is read again under lock. Only if it is
            // still empty is the available advance computed, together with the invoice's own paid
            // amount.
            if (!keptAdvance) {
                taking.emplace(tran);
                const InvoiceAsStored stored = lockForAdvance(tran, client, invoice);
                keptAdvance = stored.keptAdvance;
                if (!keptAdvance) {
                    advance = clientAdvance(session, client, invoice);
                    ownPaid = stored.paid;
                }
            }
            if (keptAdvance)
                advance = *keptAdvance;
        }
    }

    // percent is cleared when the percents took off nothing, for example a percent on a
    // zero-amount line.
    double total = money(net + lineDiscountNet), totalVat = money(vat + lineDiscountVat);
    if (discount == 0)
        percent = 0;

    // Expenses join after the discount lines, so total is services plus line discounts plus
    // expenses.
    const double expenses = money(expenseSums.net);
    total += expenses;
    totalVat += money(expenseSums.vat);

    // The advance pays at most the invoice, and a first document's no more than is still to pay
    // on it (its own payments are payments, not an advance): the amount to pay is never below
    // zero, so that its words, which write no sign, say what its figures say.
    if (ownPaid)
        advance = std::min(advance, money(total + totalVat - *ownPaid));
    // With total 100, VAT 21, 50 paid and 200 available, the first step gives 71 and the clamp
    // keeps 71 within 0..121, leaving 50 to pay.
    advance = money(std::clamp(advance, 0.0, std::max(0.0, money(total + totalVat))));

    const QString period = periodText(periodFrom, periodTo);
    // The invoice's own columns: client, number, period, contract, totals, the discount line and
    // the office's details.
    ComputedColumns computed;
    fb::Sql header = fb::Sql("N_KLIENTS.GNOS KLIENTS, N_KLIENTS.REGNR, "
                             "N_KLIENTS.PVNKODS, N_KLIENTS.JURIDADRESE, O_PAVOUT_HD.DATUMS, "
                             "O_PAVOUT_HD.NUMURS NUMURS, ")
                     + computed.text(fb::Sql("PERIODS"), period) + fb::Sql(", ")
                     + computed.text(fb::Sql("PERIODS_VARDI"), words) + fb::Sql(", ");
    header += contractColumns(language.toUpper() == QLatin1String("EN"));
    header += caseColumns()
              + totalsColumns({hours, gross, expenses, total, totalVat, advance}, computed);
    // The discount row shows for a percent discount, an advance or a discount-service net. With
    // none of these it is blank with 0.00. With only an advance it shows the advance. With
    // discount-service lines alone it shows their net with the sign turned. Otherwise it shows the
    // percent text and gross minus net, so 200 and 180 give 20.
    const bool shownDiscount = discount != 0 || advance != 0 || lineDiscountNet != 0;
    fb::Sql discountColumns;
    double shownAmount = 0;
    if (!shownDiscount) {
        discountColumns = fb::Sql(" '' ATLAIDE_TXT, 0.00 ATLAIDESUMMA");
    } else if (discount == 0 && lineDiscountNet == 0) {
        shownAmount = advance;
        discountColumns = fb::Sql(" 'Avanss/Retainer' ATLAIDE_TXT, ")
                          + computed.amount(fb::Sql("ATLAIDESUMMA"), shownAmount);
    } else if (percent == 0) {
        shownAmount = -money(lineDiscountNet);
        discountColumns = fb::Sql(" 'Atlaide/Discount' ATLAIDE_TXT, ")
                          + computed.amount(fb::Sql("ATLAIDESUMMA"), shownAmount);
    } else {
        // What the percents took off the rounded lines: the services less it is their total.
        shownAmount = money(gross - net);
        discountColumns = computed.text(fb::Sql("ATLAIDE_TXT"), discountText(percent))
                          + fb::Sql(", ") + computed.amount(fb::Sql("ATLAIDESUMMA"), shownAmount);
    }
    discountColumns += fb::Sql(", ")
                       + computed.text(fb::Sql("ATLAIDESUMMA_TXT"), documentAmount(shownAmount))
                       + fb::Sql(", ") + officeColumns();

    // The same amount formula as expenseColumns(), applied to the service lines.
    const fb::Sql lineAmount = fb::Sql("O_PAVOUT_DT.CENA*O_PAVOUT_DT.DAUDZUMS*"
                                       "(1+O_PAVOUT_DT.ATLAIDE/100)");
    const fb::Sql serviceColumns
            = fb::Sql("O_PAVOUT_DT.PAKALP_DAT ZURNALS_DATUMS, "
                      "O_PAVOUT_DT.KOMENTARS TXT_REKINA, O_PAVOUT_DT.CENA, ")
              + lineDurationSql(fb::Sql("O_PAVOUT_DT.DAUDZUMS"), fb::Sql("IlgumsRekinaH"))
              + fb::Sql(", ") + lineAmount + fb::Sql(" SUMMA, ")
              + lineAmountColumns(fb::Sql("O_PAVOUT_DT.CENA"), lineAmount, fb::Sql());

    // The expense columns record their parameters apart from the header's, so each query gets the
    // values its own SQL uses.
    ComputedColumns computedSecond;
    const fb::Sql expenseLines = expenseColumns({"O_PAVOUT_DT.PAKALP_DAT",
                                                 "O_PAVOUT_DT.KOMENTARS",
                                                 "O_PAVOUT_DT.CENA",
                                                 "O_PAVOUT_DT.DAUDZUMS",
                                                 "O_PAVOUT_DT.ATLAIDE"},
                                                period,
                                                expenses,
                                                computedSecond);

    const fb::Sql order = fb::Sql(" ORDER BY N_PRECE.TIPS, O_PAVOUT_DT.PAKALP_DAT");
    const fb::Sql headerFrom
            = fb::Sql(" FROM O_PAVOUT_HD LEFT JOIN N_KLIENTS ON O_PAVOUT_HD.ISKLIENTS = "
                      "N_KLIENTS.ISN "
                      "LEFT JOIN N_LIGUMS ON O_PAVOUT_HD.ISLIGUMS = N_LIGUMS.ISN "
                      "LEFT JOIN N_LIETA ON O_PAVOUT_HD.ISLIETA = N_LIETA.ISN")
              + officeJoin();
    // The lines of one kind joined to the header's one row, which stays without them.
    const auto linesOf = [](const fb::Sql &condition) {
        // The kind's condition sits in the join rather than in WHERE, so the LEFT JOIN keeps the
        // header row when no line matches.
        return fb::Sql(" LEFT JOIN O_PAVOUT_DT ON O_PAVOUT_HD.ISN = O_PAVOUT_DT.ISPAVOUTHD "
                       "AND O_PAVOUT_DT.ISPRECE IN (SELECT N_PRECE.ISN FROM N_PRECE WHERE "
                       "%1) LEFT JOIN N_PRECE ON O_PAVOUT_DT.ISPRECE = N_PRECE.ISN "
                       "WHERE O_PAVOUT_HD.ISN = :K")
                .arg(condition);
    };
    // Selects service lines alone, under the same condition as the main query, for the branch
    // without services, where it matches no row.
    const fb::Sql serviceLinesFrom = fb::Sql(
            " FROM O_PAVOUT_DT JOIN N_PRECE ON O_PAVOUT_DT.ISPRECE = N_PRECE.ISN WHERE "
            "O_PAVOUT_DT.ISPAVOUTHD = :K AND (N_PRECE.TIPS=0 OR N_PRECE.TIPS IS NULL) AND "
            "O_PAVOUT_DT.ISPRECE != :ATLAIDE");
    const QVariantMap keys{{QStringLiteral("K"), invoice},
                           {QStringLiteral("ATLAIDE"), session.DiscountServiceIsn}};

    core::BoundSql main, second;
    // With services, the main query carries the header, the services and the discount row with
    // computed's values, and the second query carries the expenses.
    if (serviceLines > 0) {
        main = {fb::Sql("SELECT ") + header + serviceColumns + fb::Sql(", ") + discountColumns
                        + headerFrom
                        + linesOf(fb::Sql("(N_PRECE.TIPS=0 OR N_PRECE.TIPS IS NULL) AND "
                                          "N_PRECE.ISN != :ATLAIDE"))
                        + order,
                computed.values(keys)};
        second = {fb::Sql("SELECT ") + expenseLines
                          + fb::Sql(" FROM N_KLIENTS, O_PAVOUT_HD, O_PAVOUT_DT, N_LIGUMS, "
                                    "N_PRECE WHERE O_PAVOUT_HD.ISN = "
                                    "O_PAVOUT_DT.ISPAVOUTHD AND O_PAVOUT_HD.ISKLIENTS = "
                                    "N_KLIENTS.ISN AND O_PAVOUT_HD.ISLIGUMS = N_LIGUMS.ISN "
                                    "AND O_PAVOUT_DT.ISPRECE = N_PRECE.ISN AND "
                                    "N_PRECE.TIPS=1 AND O_PAVOUT_HD.ISN = :K")
                          + order,
                  computedSecond.values(keys)};
    } else {
        // No service lines: the main query has no rows, so the services' table goes, and the
        // invoice's own columns come with the expenses, where the markers find what the main
        // query lacks; the header's row stays even without expenses.
        main = {fb::Sql("SELECT ") + serviceColumns + serviceLinesFrom + order, keys};
        // This query's values merge computedSecond over computed over keys, because its SQL uses
        // both sets of parameters.
        second = {fb::Sql("SELECT ") + header + expenseLines + fb::Sql(", ") + discountColumns
                          + headerFrom + linesOf(fb::Sql("N_PRECE.TIPS=1")) + order,
                  computedSecond.values(computed.values(keys))};
    }

    // The template depends on whether any expense quantity was summed, so zero-quantity expenses
    // count as none, and on whether the discount row shows.
    const QString templatePath
            = templates.path(InvoiceTemplates::choose(expenseCount != 0, shownDiscount));
    QString made;
    try {
        made = documents::MakeDOC_List({templatePath},
                                       {main, second},
                                       session.CORVANTIS_DB.path(),
                                       outputPath,
                                       documentName);
    } catch (const platform::Error &e) {
        // On failure the change unit is ended without its commit, keepAdvance is never reached,
        // and an empty path is returned.
        taking.reset();
        platform::dialogs().message(draftFailedText(e.message()));
        return QString();
    }
    // Only a first document that was made keeps its advance, and a discounted invoice skipped the
    // advance branch, so it keeps 0. Any change unit opened, for the locks or here, is committed
    // at the end, also when no document was made.
    if (!keptAdvance && !made.isEmpty()) {
        if (!taking)
            taking.emplace(tran);
        keepAdvance(tran, invoice, advance);
    }
    if (taking)
        taking->commit();
    return made;
}

} // namespace journal
