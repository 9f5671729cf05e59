/*
 * Turns the journal's selection into SQL conditions and builds the list statement with its joins,
 * computed sum and sort order, and supplies the text rules the entry panel relies on. Those rules
 * convert edit masks into Qt input masks, compute the quick periods, read and write durations as
 * hours or "h:mm", and price an entry. Document links are stored as one string with each path
 * followed by "|", which splitDocLinks and joinDocLinks take apart and put together.
 */
#include "journal/entries/journalrules.h"

#include "core/procs/dates.h"
#include "core/procs/numberrules.h"
#include "platform/error.h"

#include <QRegularExpression>
#include <QTime>

#include <cmath>

namespace journal {

// Every condition starts with " AND ", so journalSelectSql can append the result after its "WHERE
// 1=1". A filter value of zero or below adds no condition.
core::BoundSql journalConditions(const JournalFilter &filter, const core::VisibleAgents &visible)
{
    using Choice = JournalFilter::Choice;
    core::BoundSql c;
    c.add(" AND (O_ZURNALS.DATUMS BETWEEN :DATUMS_NO AND :DATUMS_LIDZ) ");
    // Both period bounds are bound as datetimes at 00:00.
    c.values.insert(QStringLiteral("DATUMS_NO"), QDateTime(filter.from, QTime(0, 0)));
    c.values.insert(QStringLiteral("DATUMS_LIDZ"), QDateTime(filter.to, QTime(0, 0)));
    if (filter.agent > 0)
        c.add(" AND O_ZURNALS.ISAGENTS=:FLT_AGENTS", QStringLiteral("FLT_AGENTS"), filter.agent);
    // The visible-agents condition is added even when a single agent is chosen, so a choice can
    // never widen what the user may see.
    c.add(core::visibleAgentsCondition(visible, "O_ZURNALS.ISAGENTS"));
    if (filter.client > 0)
        c.add(" AND O_ZURNALS.ISKLIENTS=:FLT_KLIENTS",
              QStringLiteral("FLT_KLIENTS"),
              filter.client);
    if (filter.serviceGroup > 0)
        c.add(" AND N_PRECE.ISPRGRUPA=:FLT_PRGRUPA",
              QStringLiteral("FLT_PRGRUPA"),
              filter.serviceGroup);
    if (filter.responsible > 0)
        c.add(" AND N_LIETA.ISAGENTS=:FLT_ATBILDIGAIS",
              QStringLiteral("FLT_ATBILDIGAIS"),
              filter.responsible);
    // A NULL flag counts as not invoiced, the same as 'F'.
    if (filter.invoiced == Choice::Without)
        c.add(" AND (O_ZURNALS.REKINS_IZRAKSTITS IS NULL OR "
              "O_ZURNALS.REKINS_IZRAKSTITS='F')");
    else if (filter.invoiced == Choice::Only)
        c.add(" AND O_ZURNALS.REKINS_IZRAKSTITS='T'");
    if (filter.excluded == Choice::Without)
        c.add(" AND (O_ZURNALS.NEIEKLAUT_REKINA IS NULL OR "
              "O_ZURNALS.NEIEKLAUT_REKINA='F')");
    else if (filter.excluded == Choice::Only)
        c.add(" AND O_ZURNALS.NEIEKLAUT_REKINA='T'");
    // Both sides are upper-cased, so the substring match ignores case.
    if (!filter.description.isEmpty())
        c.add(" AND UPPER(O_ZURNALS.TXT_REKINA) CONTAINING :TXT ",
              QStringLiteral("TXT"),
              filter.description.toUpper());
    return c;
}

fb::Sql journalSelectSql(const fb::Sql &conditions, const QString &orderText)
{
    // The invoice number is joined (outer joins first, as Firebird wants them beside their
    // table), so the list needs no statement per row.
    fb::Sql sql
            = "SELECT O_ZURNALS.*, N_KLIENTS.GNOS KLIENTS, N_AGENTS.UZVARDS, N_AGENTS.VARDS, "
              "N_PRECE.GNOS PRECE, N_PRGRUPA.GNOS PR_GRUPA, N_PRECE.DAUDZUMS_GABALI, N_PRECE.TIPS, "
              "N_LIGUMS.NUMURS, N_LIETA.GNOS LIETA_GNOS, N_ATBILDIGAIS.UZVARDS ATBILDIG_UZVARDS, "
              "N_ATBILDIGAIS.VARDS ATBILDIG_VARDS, "
              "O_ZURNALS.CENA*O_ZURNALS.ILGUMS_REKINA*(1+O_ZURNALS.NODOKLIS/100)"
              "*(1+O_ZURNALS.ATLAIDE/100) SUMMA, "
              "O_PAVOUT_HD.ISN REKINA_ISN, O_PAVOUT_HD.NUMURS REKINA_NUMURS, "
              "O_PAVOUT_HD.DATUMS REKINA_DATUMS "
              "FROM O_ZURNALS LEFT JOIN O_PAVOUT_DT ON O_PAVOUT_DT.ISN = O_ZURNALS.ISPAVOUTDT "
              "LEFT JOIN O_PAVOUT_HD ON O_PAVOUT_HD.ISN = O_PAVOUT_DT.ISPAVOUTHD "
              "JOIN N_KLIENTS ON O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN "
              "JOIN N_AGENTS ON O_ZURNALS.ISAGENTS = N_AGENTS.ISN "
              "JOIN N_PRECE ON O_ZURNALS.ISPRECE = N_PRECE.ISN "
              "JOIN N_PRGRUPA ON N_PRECE.ISPRGRUPA = N_PRGRUPA.ISN "
              "JOIN N_LIGUMS ON O_ZURNALS.ISLIGUMS = N_LIGUMS.ISN "
              "JOIN N_LIETA ON O_ZURNALS.ISLIETA = N_LIETA.ISN "
              "JOIN N_AGENTS N_ATBILDIGAIS ON N_LIETA.ISAGENTS = N_ATBILDIGAIS.ISN "
              "WHERE 1=1 ";
    // The conditions carry their own named values, which travel with the statement.
    sql += conditions;
    // The stored order text is mapped through journalSortOrders; when it yields nothing, the
    // statement gets no ORDER BY.
    const fb::Sql order = journalSortOrders().fromStored(orderText);
    if (!order.isEmpty())
        sql += " ORDER BY " + order;
    return sql;
}

// Reads the part before the first ";" as the mask and the third part as the blank character. For
// example, "000-00;1;_" becomes "999-99;_".
QString qtInputMask(const QString &editMask)
{
    const QStringList parts = editMask.split(QLatin1Char(';'));
    QString mask;
    bool escaped = false;
    // Some letters change meaning: a source '0' (required digit) becomes Qt's '9', and a source
    // '9' (optional digit) becomes Qt's '0'. L/l, A/a and C/c become A/a, N/n and X/x.
    for (const QChar c : parts.value(0)) {
        if (escaped) {
            // A character after a backslash keeps its backslash, so Qt takes it literally.
            mask += QLatin1Char('\\') + c;
            escaped = false;
            continue;
        }
        switch (c.unicode()) {
        case '\\':
            escaped = true;
            break;
        // '!' is dropped and has no counterpart here.
        case '!':
            break;
        case '0':
            mask += QLatin1Char('9');
            break;
        case '9':
            mask += QLatin1Char('0');
            break;
        case 'L':
            mask += QLatin1Char('A');
            break;
        case 'l':
            mask += QLatin1Char('a');
            break;
        case 'A':
            mask += QLatin1Char('N');
            break;
        case 'a':
            mask += QLatin1Char('n');
            break;
        case 'C':
            mask += QLatin1Char('X');
            break;
        case 'c':
            mask += QLatin1Char('x');
            break;
        // These pass through unchanged.
        case '#':
        case '>':
        case '<':
            mask += c;
            break;
        default:
            // Qt's own mask characters stand for themselves only when escaped.
            if (QStringLiteral("AaNnXxHhBbDd*[]{}").contains(c))
                mask += QLatin1Char('\\');
            mask += c;
        }
    }
    // Only the first character of the third part is used, and a space is used when that part is
    // missing or empty.
    const QString blank = parts.size() > 2 ? parts.at(2) : QString();
    // An empty mask yields an empty string, so the field gets no input mask at all.
    if (mask.isEmpty())
        return {};
    return mask + QLatin1Char(';') + (blank.isEmpty() ? QStringLiteral(" ") : blank.left(1));
}

const core::SortOrders &journalSortOrders()
{
    // Each row maps a column's field name to its ORDER BY expression; the name columns order by
    // surname, then given name. The table is built once, on first use.
    static const core::SortOrders orders{
            .rows = {{"PR_GRUPA", "N_PRGRUPA.GNOS"},
                     {"PRECE", "N_PRECE.GNOS"},
                     {"Fio", "N_AGENTS.UZVARDS, N_AGENTS.VARDS"},
                     {"KLIENTS", "N_KLIENTS.GNOS"},
                     {"LIETA_GNOS", "N_LIETA.GNOS"},
                     {"AtbildigaisFio", "N_ATBILDIGAIS.UZVARDS, N_ATBILDIGAIS.VARDS"},
                     {"shTxtRekina", "O_ZURNALS.TXT_REKINA"},
                     {"shIlgums", "O_ZURNALS.ILGUMS"},
                     {"shIlgumsRekina", "O_ZURNALS.ILGUMS_REKINA"},
                     {"DATUMS", "O_ZURNALS.DATUMS"}},
            .fallback = "",
            .otherFields = "O_ZURNALS.DATUMS",
            .reversible = true};
    return orders;
}

QStringList quickPeriodCaptions()
{
    // The order must match the indexes in quickPeriod: caption n selects case n.
    return {QStringLiteral("Šodien"),
            QStringLiteral("Šonedēļ"),
            QStringLiteral("Šomēnes"),
            QStringLiteral("Šogad"),
            QStringLiteral("Vakar"),
            QStringLiteral("Pagājušajā nedēļā"),
            QStringLiteral("Pagājušajā mēnesī"),
            QStringLiteral("Pagājušajā gadā"),
            QStringLiteral("No iepriekšējās nedēļāsākuma"),
            QStringLiteral("No iepriekšējā mēneša sākuma"),
            QStringLiteral("No iepriekšējā gada sākuma")};
}

// Cases 0–3 are the current day, week, month and year, and cases 4–7 the previous ones. Cases 8
// onward run from the start of the previous week, month or year up to `t`. Any index not listed,
// negative ones included, falls to the default case.
std::pair<QDate, QDate> quickPeriod(int index, const QDate &t)
{
    const QDate lastWeek = t.addDays(-7);
    const QDate lastMonth = core::AddMonths(-1, t);
    // "Last year" is taken as 365 days back, not as a calendar year.
    const QDate lastYear = t.addDays(-365);
    switch (index) {
    case 0:
        return {t, t};
    case 1:
        return {core::WeekBound(1, t), core::WeekBound(2, t)};
    case 2:
        return {core::FirstOfMonth(t), core::LastOfMonth(t)};
    case 3:
        return {core::YearBound(1, t), core::YearBound(2, t)};
    case 4:
        return {t.addDays(-1), t.addDays(-1)};
    case 5:
        return {core::WeekBound(1, lastWeek), core::WeekBound(2, lastWeek)};
    case 6:
        return {core::FirstOfMonth(lastMonth), core::LastOfMonth(lastMonth)};
    case 7:
        return {core::YearBound(1, lastYear), core::YearBound(2, lastYear)};
    case 8:
        return {core::WeekBound(1, lastWeek), t};
    case 9:
        return {core::FirstOfMonth(lastMonth), t};
    default:
        return {core::YearBound(1, lastYear), t};
    }
}

// Plain numbers, with no colon, are read by the shared number rules.
static std::optional<double> readNumber(const QString &text)
{
    return core::readTypedNumber(text);
}

// Returns hours. For example, "1:30" gives 1.5, "-1:30" gives -1.5, and "2:" gives 2 because empty
// minutes read as 0. Minutes are not capped at 59, so "0:90" gives 1.5. A sign after the colon, as
// in "1:-5", is refused.
std::optional<double> parseDuration(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return readNumber(text);
    // "-1:30" is minus an hour and a half: the sign stands for the whole duration, so hours and
    // minutes are whole numbers without one.
    static const QRegularExpression hoursForm(QStringLiteral("^([+-]?)(\\d+)$"));
    static const QRegularExpression minutesForm(QStringLiteral("^\\d*$"));
    const QRegularExpressionMatch hours = hoursForm.match(text.left(colon).trimmed());
    const QString minutes = text.mid(colon + 1).trimmed();
    if (!hours.hasMatch() || !minutesForm.match(minutes).hasMatch())
        return std::nullopt;
    const double size = hours.captured(2).toDouble() + minutes.toDouble() / 60.0;
    return hours.captured(1) == QLatin1String("-") ? -size : size;
}

QString formatDuration(double hours)
{
    // Whole minutes first, so that 0.99999 h reads "1:00", never "0:60"; the sign apart, so that
    // -0.5 h reads "-0:30".
    const long long minutes = std::llround(std::fabs(hours) * 60.0);
    // A value that rounds to zero minutes gets no sign, so -0.001 reads "0:00".
    const QString sign = hours < 0 && minutes != 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(minutes / 60) + QLatin1Char(':')
           + QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Swaps each colon for a dot, so "1:30" becomes "1.30". The text is not converted to decimal
// hours.
QString countedText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char(':'), QLatin1Char('.'));
    return out;
}

// VAT and discount are percentages applied one after the other. For example, price 10, quantity 2,
// VAT 21 and discount -10 gives 10·2·1.21·0.9 = 21.78. journalSelectSql computes the same SUMMA in
// SQL.
double entrySum(double price, double quantity, double vat, double discount)
{
    return price * quantity * (1 + vat / 100) * (1 + discount / 100);
}

// With a special price (flag 1), the price is replaced and the discount left as it was. Any other
// flag keeps the service price and sets the discount. Without a special, the discount also keeps
// its previous value.
void PriceEntry::apply(const Service &service,
                       bool vatExempt,
                       const std::optional<Special> &special)
{
    vat = vatExempt ? 0 : service.vat;
    price = service.price;
    if (special) {
        if (special->flag == 1)
            price = special->price;
        else
            discount = special->discount;
    }
}

double PriceEntry::sum(double quantity) const
{
    return entrySum(price, quantity, vat, discount);
}

// Formats the invoice as its number, a hyphen and the date, as in "17-05.01.yyyy" form with day
// and month in two digits.
QString invoiceNumberText(const QString &number, const QDate &date)
{
    return number + QLatin1Char('-') + date.toString(QStringLiteral("dd.MM.yyyy"));
}

QStringList splitDocLinks(const QString &links)
{
    QStringList out = links.split(QLatin1Char('|'));
    // Each stored link ends with "|", so "a|b|" splits into "a", "b" and an empty tail. An empty
    // string splits into a single empty item, which this line removes, leaving an empty list.
    out.removeLast(); // the tail after the last "|"
    return out;
}

// Throws on the first path that contains "|", since reading it back would split it into two links.
// No paths gives an empty string.
QString joinDocLinks(const QStringList &paths)
{
    QString out;
    for (const QString &p : paths) {
        if (const auto refusal = docLinkRefusal(p, QString()))
            throw platform::Error(refusal->message);
        out += p + QLatin1Char('|');
    }
    return out;
}

// `field` is passed through into the refusal unchanged. A path without "|" gives no refusal.
std::optional<core::Refusal> docLinkRefusal(const QString &path, const QString &field)
{
    if (!path.contains(QLatin1Char('|')))
        return std::nullopt;
    return core::Refusal{QStringLiteral("Faila linkā nedrīkst būt rakstzīme \"|\": ar to "
                                        "atdala linkus !!!\n")
                                 + path,
                         field};
}

} // namespace journal
