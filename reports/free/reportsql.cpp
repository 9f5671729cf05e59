#include "reports/free/reportsql.h"

#include "platform/codec.h"
#include "platform/error.h"

#include <QFile>
#include <QSaveFile>

namespace reports::freereport {

namespace {

// The text without its last n characters; empty when it is shorter.
QString chopped(const QString &s, qsizetype n)
{
    return s.size() > n ? s.left(s.size() - n) : QString();
}

// A comment value must not end the comment early.
QString commentValue(QString value)
{
    return value.replace(QLatin1String("*/"), QLatin1String("* /"));
}

// True only for digits with at most one '.' or ',' among them. "12,5" and ".5" pass, while "",
// "1.2.3" and "-4" fail, so a sign or a blank makes buildReport stop with the row's "nav skaitlis"
// error.
bool isNumberText(const QString &value)
{
    int separators = 0;
    int digits = 0;
    for (const QChar c : value) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (c == QLatin1Char('.') || c == QLatin1Char(','))
            ++separators;
        else
            return false;
    }
    return digits > 0 && separators <= 1;
}

// " AND (" + the filter without its leading " AND " + " ) ": the closing blank lets the text be
// read back as rows.
QString wrappedFilter(const QString &filter)
{
    // For " AND A = 1" this gives " AND (A = 1 ) "; a text without the leading word is wrapped as
    // it is.
    const QLatin1String andWord(" AND ");
    return andWord + QLatin1Char('(')
           + (filter.startsWith(andWord) ? filter.mid(andWord.size()) : filter)
           + QLatin1String(" ) ");
}

bool isNullOperator(const QString &op)
{
    return op == QLatin1String("IS NULL") || op == QLatin1String("IS NOT NULL");
}

} // namespace

// The builder's hold on fb::Sql::assembled(): the one class that can make its key, defined here
// and nowhere else, so that no other code can call it.
class ReportStatement
{
public:
    static fb::Sql of(const QString &statement)
    {
        return fb::Sql::assembled(fb::Sql::AssemblyKey(), statement);
    }
};

QString beforeDot(const QString &s)
{
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    return dot < 0 ? s : s.left(dot);
}

// The duplicate check uses fromItems, which holds full names, so a table reached from several
// columns or filter rows is listed once. An empty name, as TableOfField gives for a field with no
// table, adds nothing. A name starting with 'A' goes in without that letter and with no ", " after
// it; the separators the others leave are trimmed when the FROM line is made.
void AddFromTable(SqlBuilderState &state, const QString &table)
{
    if (table.isEmpty() || state.fromItems.contains(table))
        return;
    state.fromItems << table;
    if (table.startsWith(QLatin1Char('A')))
        state.FromList += table.mid(1);
    else
        state.FromList += table + QLatin1String(", ");
}

// Examples: "T.C" gives "T" and "SUM( T.C)" gives "T". "C" and "F(C)" give nothing, and so does
// "T.F(x)", whose dot comes before the bracket.
QString TableOfField(const QString &fieldName)
{
    const qsizetype open = fieldName.indexOf(QLatin1Char('('));
    const qsizetype dot = fieldName.indexOf(QLatin1Char('.'));
    if (open < 0)
        return dot < 0 ? QString() : fieldName.left(dot);
    if (dot <= open)
        return QString();
    return fieldName.mid(open + 1, dot - open - 1).trimmed();
}

namespace {

void joinChain(SqlBuilderState &state,
               const FieldList &allFields,
               const QString &fieldName,
               QSet<QString> &visited)
{
    const QString table = TableOfField(fieldName);
    // visited stops a table reached again through a circular relation from recursing without end.
    if (table.isEmpty() || visited.contains(table))
        return;
    visited.insert(table);
    // Only the record that brought the table's dictionary in: a table reached along two paths
    // (a case's client and the entry's client) joins along the first one only.
    for (const FieldPtr &r : allFields) {
        // A record relates to this table when its FILE_RELA starts with the table's name. Its own
        // table and this one both join the FROM list, and "FIELD_NAME = FILE_RELA" goes into the
        // WHERE once, kept in step in WhereText and runWhereText.
        if (beforeDot(r->FILE_RELA) != table || r->FILE_RELA.isEmpty())
            continue;
        AddFromTable(state, table);
        AddFromTable(state, beforeDot(r->FIELD_NAME));
        const QString join = r->FIELD_NAME + QLatin1String(" = ") + r->FILE_RELA;
        if (!state.joins.contains(join)) {
            state.joins.insert(join);
            if (!state.WhereText.isEmpty()) {
                state.WhereText += QLatin1String(" AND ");
                state.runWhereText += QLatin1String(" AND ");
            }
            state.WhereText += join;
            state.runWhereText += join;
        }
        // The recursion follows the record's own table, so the chain climbs one relation per level
        // until no record points to the table. Example: for C.NAME, a record B.X with FILE_RELA
        // C.ID adds B, C and "B.X = C.ID", then looks for a record relating to B.
        joinChain(state, allFields, r->FIELD_NAME, visited);
        break;
    }
}

} // namespace

void AddJoinChain(SqlBuilderState &state, const FieldList &allFields, const QString &fieldName)
{
    // Each field gets a fresh visited set, yet a join needed by two fields is still written once,
    // because state.joins outlives the call.
    QSet<QString> visited;
    joinChain(state, allFields, fieldName, visited);
}

QString operatorSql(const QString &op)
{
    static const QHash<QString, QString> map = {
            {QStringLiteral("Vienāds"), QStringLiteral(" = ")},
            {QStringLiteral("Pilnīgi vienāds"), QStringLiteral(" = ")},
            {QStringLiteral("Nav vienāds"), QStringLiteral(" != ")},
            {QStringLiteral("Lielāks"), QStringLiteral(" > ")},
            {QStringLiteral("Lielāks vienāds"), QStringLiteral(" >= ")},
            {QStringLiteral("Mazāks"), QStringLiteral(" < ")},
            {QStringLiteral("Mazāks vienāds"), QStringLiteral(" <= ")},
            {QStringLiteral("IS NULL"), QStringLiteral(" IS NULL ")},
            {QStringLiteral("IS NOT NULL"), QStringLiteral(" IS NOT NULL ")},
    };
    // Two grid texts give " = ", so ParseWhereClause reads either one back as "Vienāds". Any other
    // text, including the markers and an empty cell, gives an empty string, which buildReport
    // takes as a row to skip.
    return map.value(op);
}

BuiltReport buildReport(const ReportChoices &c, const FieldList &allFields)
{
    BuiltReport out;
    SqlBuilderState s;
    QString pixels;

    const auto anyTicked = [](const EntryList &list) {
        return std::any_of(list.begin(), list.end(), [](const ListEntry &e) { return e.checked; });
    };
    // Grouping is needed when sums are ticked and totalled in the statement rather than as
    // subtotals, or when any group entry is ticked.
    const bool aggregate = (!c.subtotals && anyTicked(c.sum)) || anyTicked(c.group);

    for (const ListEntry &col : c.columns) {
        const QString &f = col.field.FIELD_NAME;
        // A column is summable only when it is numeric and both the group and the sum lists have
        // entries, ticked or not. Every other column is selected as it is; in an aggregate it is
        // grouped in the statement or, with subtotals, named for the printed group sums.
        const bool plain
                = c.group.empty() || c.sum.empty() || col.field.FIELD_TYPE != QLatin1String("N");
        if (plain) {
            s.SelectList += f + QLatin1String(", ");
            if (aggregate) {
                if (c.subtotals)
                    s.SubtotalGroupNames += f + QLatin1String(", ");
                else
                    s.GroupByList += f + QLatin1String(", ");
            }
        } else {
            QString item = f + QLatin1String(", ");
            // Only sum mode 0 or subtotals look at the sum list. Without subtotals, the first
            // ticked match turns the item into SUM(f). With subtotals, the column stays bare in
            // the SELECT and each ticked match names it in SubtotalSumNames.
            if (c.sumMode == 0 || c.subtotals) {
                for (const ListEntry &e : c.sum) {
                    if (!e.checked || e.field.FIELD_NAME != f)
                        continue;
                    if (c.subtotals) {
                        s.SubtotalSumNames += f + QLatin1String(", ");
                    } else {
                        item = QLatin1String("SUM(") + f + QLatin1String("), ");
                        break;
                    }
                }
            }
            s.SelectList += item;
            static const QStringList aggregateSigns = {QStringLiteral("SUM("),
                                                       QStringLiteral("-"),
                                                       QStringLiteral("*"),
                                                       QStringLiteral("/"),
                                                       QStringLiteral("+")};
            // A numeric column is grouped unless its item holds SUM( or an arithmetic sign. "T.N,
            // " is grouped, while "SUM(T.N), " is not, and neither is an expression field such as
            // "T.A*T.B".
            if (aggregate && !c.subtotals
                && std::none_of(aggregateSigns.begin(),
                                aggregateSigns.end(),
                                [&](const QString &x) { return item.contains(x); }))
                s.GroupByList += f + QLatin1String(", ");
        }
        AddFromTable(s, TableOfField(f));
        AddJoinChain(s, allFields, f);
        // Widths are kept in column order for the PIXELS line; widths 80 and 120 become "80,120"
        // once the last comma is chopped.
        pixels += QString::number(col.field.PixelWidth) + QLatin1Char(',');
    }

    for (const ListEntry &e : c.sort) {
        if (!e.checked)
            continue;
        // ORDER BY uses 1-based positions in the SELECT list. A sort entry on the third column
        // adds "3, ", one not among the columns adds nothing, and one matching two columns adds
        // both positions.
        for (size_t j = 0; j < c.columns.size(); ++j)
            if (c.columns[j].field.FIELD_NAME == e.field.FIELD_NAME)
                s.OrderByList += QString::number(j + 1) + QLatin1String(", ");
    }

    // Seeded with the heading text, so the first row never counts as following an OR or an opening
    // bracket.
    QString previous = QStringLiteral("Izteiksme"); // the heading row's column 1
    int paramNo = 0;
    // Holds row indexes rather than a count, so an unclosed bracket can be reported at its own
    // row.
    std::vector<size_t> openRows; // the opening brackets not closed yet
    // The message names the row 1-based and the partly filled result is returned with it.
    const auto rowError = [&out](size_t row, const char *what) {
        out.error = QStringLiteral("Filtra rindā Nr ") + QString::number(row + 1) + QLatin1Char(' ')
                    + QString::fromUtf8(what) + QStringLiteral(" !!!");
        return out;
    };
    for (size_t i = 0; i < c.filter.size(); ++i) {
        const FilterRow &row = c.filter[i];
        const QString &op = row.cells[1];
        // previous moves on for every row, skipped ones included, so andRule compares with the row
        // just above in the grid.
        const QString prevOp = previous;
        previous = op;
        const bool full = !row.cells[0].isEmpty() && !op.isEmpty() && !row.cells[2].isEmpty();
        // Rows missing a cell are skipped, except markers and the null operators, which need no
        // value.
        if (!full && !isMarker(op) && !isNullOperator(op))
            continue;
        // An AND goes before a condition or an opening bracket only when some WHERE or filter text
        // is already there and the row above is neither OR nor an opening bracket. With joins
        // already in WhereText, the first condition thus starts with " AND ", which wrappedFilter
        // strips.
        const auto andRule = [&] {
            if ((!s.WhereText.isEmpty() || !s.FilterText.isEmpty()) && prevOp != OrMarker
                && prevOp != OpenMarker) {
                s.FilterText += QLatin1String(" AND ");
                s.runFilterText += QLatin1String(" AND ");
            }
        };
        if (op == OrMarker) {
            // The OR is written bare; on the next row andRule sees it as prevOp and adds no AND.
            s.FilterText += QLatin1String(" OR ");
            s.runFilterText += QLatin1String(" OR ");
            continue;
        }
        if (op == OpenMarker) {
            openRows.push_back(i);
            andRule();
            s.FilterText += QLatin1String(" ( ");
            s.runFilterText += QLatin1String(" ( ");
            continue;
        }
        if (op == CloseMarker) {
            if (openRows.empty())
                return rowError(i, "aizverošajai iekavai nav atbilstošas atverošās iekavas");
            // A closing bracket with no opening one left stops the generation with the error
            // above.
            openRows.pop_back();
            s.FilterText += QLatin1String(" ) ");
            s.runFilterText += QLatin1String(" ) ");
            continue;
        }
        // A condition needs its field and an operator the statement knows.
        if (!row.field || row.cells[0].isEmpty() || operatorSql(op).isEmpty())
            continue;
        const ReportField &field = *row.field;
        QString literal, param;
        if (!isNullOperator(op)) {
            const QString &value = row.cells[2];
            // Parameters are numbered only for conditions with a value, in grid order: two
            // conditions around an IS NULL get :P1 and :P2.
            const QString name = QStringLiteral("P%1").arg(++paramNo);
            param = QLatin1Char(':') + name;
            // Text and date values become quoted literals with each quote doubled, while the
            // parameter keeps the typed text as it is, because a bound value needs no quoting.
            if (field.FIELD_TYPE == QLatin1String("C") || field.FIELD_TYPE == QLatin1String("D")) {
                literal = QLatin1Char('\'')
                          + QString(value).replace(QLatin1String("'"), QLatin1String("''"))
                          + QLatin1Char('\'');
                s.params.insert(name, value);
            } else {
                // Numbers must pass isNumberText. A decimal comma becomes a dot in both the
                // literal and the bound value, so "12,5" is written and bound as "12.5".
                if (!isNumberText(value))
                    return rowError(i, "nav skaitlis");
                literal = QString(value).replace(QLatin1Char(','), QLatin1Char('.'));
                s.params.insert(name, literal);
            }
        }
        andRule();
        // The two filter texts differ only in the value: FilterText carries the literal that the
        // file keeps, and runFilterText the :P name that runs. For the null operators, nothing
        // follows the operator in either.
        s.FilterText += QLatin1Char(' ') + field.FIELD_NAME + operatorSql(op) + literal;
        s.runFilterText += QLatin1Char(' ') + field.FIELD_NAME + operatorSql(op) + param;
        // The filter field's table and joins come in as a column's would, so filtering on a field
        // that is not shown still joins its table.
        AddFromTable(s, TableOfField(field.FIELD_NAME));
        AddJoinChain(s, allFields, field.FIELD_NAME);
    }

    // Of several unclosed brackets, the last one opened is reported.
    if (!openRows.empty())
        return rowError(openRows.back(), "atverošā iekava nav aizvērta");

    if (!s.FilterText.isEmpty()) {
        // With no joins, the filter becomes the whole WHERE after one leading blank.
        if (s.WhereText.isEmpty()) {
            s.WhereText = QLatin1Char(' ') + s.FilterText;
            s.runWhereText = QLatin1Char(' ') + s.runFilterText;
        } else {
            // The user's conditions are one whole after the joins: bare, an OR among them would
            // let rows through that no join holds together.
            s.WhereText += wrappedFilter(s.FilterText);
            s.runWhereText += wrappedFilter(s.runFilterText);
        }
    }

    // Tables left ", " behind them; the loop trims every trailing comma and blank, so the FROM
    // line ends with a table name.
    QString from = s.FromList.trimmed();
    while (from.endsWith(QLatin1Char(',')))
        from = from.left(from.size() - 1).trimmed();

    QStringList run;
    // chopped drops the trailing ", " of the select list; with no columns the line is just "SELECT
    // ".
    out.statementLines << QStringLiteral("SELECT ") + chopped(s.SelectList, 2);
    out.statementLines << QStringLiteral("  FROM ") + from;
    // The run copy shares the SELECT and FROM lines and the GROUP BY and ORDER BY tail; only its
    // WHERE line differs.
    run = out.statementLines;
    if (!s.WhereText.isEmpty()) {
        out.statementLines << QStringLiteral("  WHERE ") + s.WhereText;
        run << QStringLiteral("  WHERE ") + s.runWhereText;
    }
    QStringList tail;
    if (!s.GroupByList.isEmpty())
        tail << QStringLiteral("  GROUP BY ") + chopped(s.GroupByList, 2);
    if (!s.OrderByList.isEmpty())
        tail << QStringLiteral("  ORDER BY ") + chopped(s.OrderByList, 2);
    out.statementLines << tail;
    run << tail;

    const auto comment = [](const char *key, const QString &value) {
        return QStringLiteral("/* ") + QLatin1String(key) + QLatin1Char('=') + commentValue(value)
               + QStringLiteral(" */");
    };
    out.definitionLines << comment("SAKUMS", c.rootDictionary);
    out.definitionLines << out.statementLines;
    out.definitionLines << comment("PIXELS", chopped(pixels, 1)) << comment("HEAD_1", c.head1)
                        << comment("HEAD_2", c.head2) << comment("HEAD_3", c.head3)
                        << comment("FOOT", c.foot) << comment("DECIMAL", c.decimals)
                        << comment("LAPA", QString::number(c.pageFormat))
                        << comment("SUMFLAG", QString::number(c.sumMode))
                        << comment("STARPSUMFLAG",
                                   c.subtotals ? QStringLiteral("-1") : QStringLiteral("0"))
                        << comment("GROUPSTARPSUM", chopped(s.SubtotalGroupNames, 2))
                        << comment("SUM_AR_STARPSUM", chopped(s.SubtotalSumNames, 2));
    // Only the statement runs; the comment lines stay in the file.
    out.text = out.statementLines.join(QString());
    // As with text, the lines are joined with nothing, their own leading blanks keeping the
    // clauses apart. ReportStatement is how this file makes an fb::Sql from assembled text.
    out.run = {ReportStatement::of(run.join(QString())), s.params};
    out.filterText = s.FilterText;
    return out;
}

void writeDefinitionFile(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += platform::toWin1257(line) + "\r\n";
    // QSaveFile writes to a temporary file, and only commit replaces the target. A failed or short
    // write therefore leaves any earlier definition file as it was before the error is thrown.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw platform::Error(QStringLiteral("Nevar ierakstīt failu ") + path + QLatin1Char('\n')
                              + file.errorString());
}

QStringList readDefinitionFile(const QString &path)
{
    QFile file(path);
    // Far beyond any report a person builds; a larger file is not one of ours.
    constexpr qint64 MaxBytes = 4 * 1024 * 1024;
    // A file that cannot be opened and one over the limit both read as an empty list.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxBytes)
        return {};
    const QString text = platform::fromWin1257(file.readAll());
    // Lines are split on LF and any CR before it is chopped, so CRLF files as written here and LF
    // files read alike. The empty item after a final line end is dropped: "A\r\nB\r\n" gives "A"
    // and "B".
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList splitItems(const QString &text)
{
    QStringList items;
    QString rest = text;
    while (!rest.isEmpty()) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        if (comma < 0) {
            items << rest;
            break;
        }
        items << rest.left(comma);
        // Each item ends at a comma, and the next starts two characters on, past the blank that ",
        // " lists hold. "A, B, C" gives A, B and C, and a trailing ", " leaves no empty last item.
        rest = rest.mid(comma + 2);
    }
    return items;
}

namespace {

// The position of the nearest separator outside quotes, or the end.
qsizetype conditionEnd(const QString &text)
{
    static const QStringList separators = {QStringLiteral(" AND "),
                                           QStringLiteral(" OR "),
                                           QStringLiteral(" ( "),
                                           QStringLiteral(" ) ")};
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\'')) {
            // Each quote flips the state, so a doubled quote inside a value flips it twice and
            // leaves it quoted. In "T.C = 'X AND Y' OR T.N = 1" the end falls at " OR ", not
            // inside the value.
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        for (const QString &sep : separators)
            if (QStringView(text).mid(i).startsWith(sep))
                return i;
    }
    return text.size();
}

// A condition read as its words: the field, the word after it and the rest after that word.
struct ConditionWords
{
    QString name, rest, word, afterWord;
};

// Example: "T.N >= 5" gives name "T.N", word ">=" and afterWord "5", while "T.N IS NULL" gives
// word "IS" and afterWord "NULL". A condition without a blank is all name.
ConditionWords conditionWords(const QString &condition)
{
    ConditionWords w;
    const qsizetype blank = condition.indexOf(QLatin1Char(' '));
    w.name = blank < 0 ? condition : condition.left(blank);
    w.rest = blank < 0 ? QString() : condition.mid(blank + 1).trimmed();
    const qsizetype restBlank = w.rest.indexOf(QLatin1Char(' '));
    w.word = restBlank < 0 ? w.rest : w.rest.left(restBlank);
    w.afterWord = restBlank < 0 ? QString() : w.rest.mid(restBlank + 1);
    return w;
}

bool isBareName(const QString &text)
{
    return !text.isEmpty() && !text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('\''));
}

// A join the generation writes: a field, "=" and the related table's key, nothing quoted. What
// the user types is quoted or a number, so a value holding " = O_" stays a condition.
bool isJoinCondition(const ConditionWords &w)
{
    return w.word == QLatin1String("=") && isBareName(w.name) && isBareName(w.afterWord)
           && (w.afterWord.startsWith(QLatin1String("N_"))
               || w.afterWord.startsWith(QLatin1String("O_")));
}

FilterRow conditionRow(const ConditionWords &w, const FieldLookup &lookup, bool *ok)
{
    *ok = false;
    FilterRow row;
    if (isJoinCondition(w))
        return row;
    const FieldPtr field = lookup ? lookup(w.name) : nullptr;
    if (!field)
        return row;
    *ok = true;
    row.cells[0] = field->FIELD_DESC;
    row.field = *field;
    const QString &rest = w.rest;
    const QString &word = w.word;
    static const QList<std::pair<QString, QString>> ops = {
            {QStringLiteral("="), QStringLiteral("Vienāds")},
            {QStringLiteral("=="), QStringLiteral("Pilnīgi vienāds")},
            {QStringLiteral("!="), QStringLiteral("Nav vienāds")},
            {QStringLiteral(">"), QStringLiteral("Lielāks")},
            {QStringLiteral(">="), QStringLiteral("Lielāks vienāds")},
            {QStringLiteral("<"), QStringLiteral("Mazāks")},
            {QStringLiteral("<="), QStringLiteral("Mazāks vienāds")},
    };
    QString value;
    bool found = false;
    // The word after the field must equal a sign exactly. buildReport writes " = " for both equal
    // operators, so a condition it wrote reads back as "Vienāds".
    for (const auto &[sign, op] : ops) {
        if (word == sign) {
            row.cells[1] = op;
            value = w.afterWord;
            found = true;
            break;
        }
    }
    // Without a sign, the null operators are matched on the start of the rest. Anything else
    // leaves the operator cell empty and takes the whole rest as the value.
    if (!found) {
        if (rest.startsWith(QLatin1String("IS NULL")))
            row.cells[1] = QStringLiteral("IS NULL");
        else if (rest.startsWith(QLatin1String("IS NOT NULL")))
            row.cells[1] = QStringLiteral("IS NOT NULL");
        else
            value = rest;
    }
    // A quoted value loses its outer quotes and its doubled quotes, undoing buildReport's quoting:
    // "'A''B'" gives "A'B". Numbers stay as written, with a dot.
    if (value.startsWith(QLatin1Char('\''))) {
        value = value.size() >= 2 ? value.mid(1, value.size() - 2) : QString();
        value.replace(QLatin1String("''"), QLatin1String("'"));
    }
    row.cells[2] = value;
    return row;
}

} // namespace

std::vector<FilterRow> ParseWhereClause(const QString &whereText, const FieldLookup &lookup)
{
    std::vector<FilterRow> rows;
    // Records whether any join condition was read, which is what lets the outer brackets be taken
    // as the generation's own.
    bool joined = false;
    QString text = whereText;
    const auto marker = [&rows](const QString &m) {
        FilterRow row;
        row.cells[1] = m;
        rows.push_back(row);
    };
    while (!text.isEmpty()) {
        qsizetype lead = 0;
        while (lead < text.size() && text.at(lead) == QLatin1Char(' '))
            ++lead;
        text = text.mid(lead);
        if (text.isEmpty())
            break;
        // Brackets and OR become marker rows, while AND becomes no row, since buildReport puts AND
        // between rows by itself. Only the word is cut; the blank after it is skipped on the next
        // turn.
        if (text.startsWith(QLatin1Char('('))) {
            marker(OpenMarker);
            text = text.mid(1);
        } else if (text.startsWith(QLatin1Char(')'))) {
            marker(CloseMarker);
            text = text.mid(1);
        } else if (text.startsWith(QLatin1String("OR "))) {
            marker(OrMarker);
            text = text.mid(2);
        } else if (text.startsWith(QLatin1String("AND "))) {
            text = text.mid(3);
        } else {
            // Anything else is a condition up to the next separator outside quotes; join
            // conditions and unknown fields give no row.
            const qsizetype end = conditionEnd(text);
            const QString condition = text.left(end).trimmed();
            text = text.mid(end);
            const ConditionWords words = conditionWords(condition);
            joined = joined || isJoinCondition(words);
            bool ok = false;
            FilterRow row = conditionRow(words, lookup, &ok);
            if (ok)
                rows.push_back(row);
            if (end == 0) // a separator the steps above do not take: drop it
                text = text.mid(1);
        }
    }
    // After joins the generation brackets the user's conditions as a whole; the brackets are
    // its own, not a row. (A pair the user set around them all means the same, and goes too.)
    if (joined && rows.size() >= 2 && rows.front().cells[1] == OpenMarker
        && rows.back().cells[1] == CloseMarker) {
        // This finds the close that matches the first open; closing 0 means none found yet, since
        // row 0 is an opening marker. Only when that match is the last row does the pair go. For
        // "(", A, ")", OR, "(", B, ")" the first pair closes at row 2, so both pairs stay.
        int depth = 0;
        size_t closing = 0;
        for (size_t i = 0; i < rows.size() && closing == 0; ++i) {
            depth += rows[i].cells[1] == OpenMarker;
            if (rows[i].cells[1] == CloseMarker && --depth == 0)
                closing = i;
        }
        if (closing == rows.size() - 1) {
            rows.pop_back();
            rows.erase(rows.begin());
        }
    }
    return rows;
}

} // namespace reports::freereport
