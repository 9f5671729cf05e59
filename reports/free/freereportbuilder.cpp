/*
 * Holds the state behind a free-report window and the checks that keep dictionary text fit to go
 * into SQL. LoadDictionary reads dictionary rows through the caller's reader and holds every name
 * to the caller's checks. It fills the flat field list, the filter's field combo and the field
 * tree, then follows relations into further dictionaries. Ticking a tree node toggles its field in
 * the column, sort, sum and group lists, and the filter grid keeps one trailing empty row that the
 * editing methods preserve. BuildReportSql turns the choices into a statement and a definition
 * file; LoadDefinition reads such lines back and needs the dictionary loaded first, since it
 * matches names through findNode.
 */
#include "reports/free/freereportbuilder.h"

#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/registry.h"

#include <QRegularExpression>

namespace reports::freereport {

namespace {

// The text of a comment line after its key, up to the blank before "*/".
QString commentText(const QString &line, qsizetype from)
{
    QString text = line.mid(from);
    const qsizetype end = text.lastIndexOf(QLatin1String("*/"));
    if (end >= 0)
        text = text.left(end);
    if (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// A part of a line from a 0-based position with a length that may come out negative.
QString part(const QString &line, qsizetype from, qsizetype length)
{
    return length > 0 ? line.mid(from, length) : QString();
}

} // namespace

std::optional<Lookup> parseLookup(const QString &callKlasf)
{
    QString rest = callKlasf;
    // Each call cuts the text before the next dash out of rest. Only the last piece loses a
    // trailing CRLF, because only the key column ends the stored text.
    const auto take = [&rest](bool last) {
        qsizetype dash = rest.indexOf(QLatin1Char('-'));
        QString piece = dash < 0 ? rest : rest.left(dash);
        rest = dash < 0 ? QString() : rest.mid(dash + 1);
        if (last && piece.endsWith(QLatin1String("\r\n")))
            piece.chop(2);
        return piece;
    };
    // A text with no dash names no look-up at all.
    if (!rest.contains(QLatin1Char('-')))
        return std::nullopt;
    take(false); // a prefix that is not used
    Lookup l;
    l.table = take(false);
    l.listColumn = take(false);
    // Example: "X-N_KLIENTS-GNOS-ISN\r\n" gives table N_KLIENTS, list column GNOS and key column
    // ISN. Anything after a fourth dash is left in rest and ignored.
    l.keyColumn = take(true);
    // All three parts must pass the plain-name check, because they are later joined into
    // statements.
    if (!fb::isPlainName(l.table) || !fb::isPlainName(l.listColumn)
        || !fb::isPlainName(l.keyColumn))
        return std::nullopt;
    return l;
}

QStringList listValues(const QString &callKlasf)
{
    // Only one trailing empty part is removed, so "T;F;" gives T and F, and an empty text gives an
    // empty list.
    QStringList values = callKlasf.split(QLatin1Char(';'));
    if (!values.isEmpty() && values.last().isEmpty())
        values.removeLast();
    return values;
}

namespace {

core::Refusal invalidField(const QString &text)
{
    // The message names the whole refused text.
    return {QStringLiteral("Lauks nav derīgs: ") + text, {}};
}

} // namespace

bool isFirebirdFunction(const QString &word)
{
    // Firebird 3's own scalar and aggregate functions, as its Language Reference lists them
    // (those whose arguments need keywords, such as CAST or EXTRACT, still fail the field's
    // grammar). Left out: GEN_ID and RDB$SET_CONTEXT, which change the database's or the
    // session's state, and RDB$GET_CONTEXT, which reads the session's. A function a database
    // declares itself is none of Firebird's; keywords (OR, IN, AND, NOT, EXISTS, SELECT) none.
    static const QSet<QString> functions = [] {
        // The names are uppercase, and the match is case-sensitive. The token grammar only passes
        // uppercase words here.
        const QString names = QStringLiteral(
                "ABS ACOS ASCII_CHAR ASCII_VAL ASIN ATAN ATAN2 AVG BIN_AND BIN_NOT BIN_OR BIN_SHL "
                "BIN_SHR BIN_XOR BIT_LENGTH CAST CEIL CEILING CHAR_LENGTH CHAR_TO_UUID "
                "CHARACTER_LENGTH COALESCE COS COSH COT COUNT DATEADD DATEDIFF DECODE EXP EXTRACT "
                "FLOOR GEN_UUID HASH IIF LEFT LIST LN LOG LOG10 LOWER LPAD MAX MAXVALUE MIN "
                "MINVALUE MOD NULLIF OCTET_LENGTH OVERLAY PI POSITION POWER RAND REPLACE REVERSE "
                "RIGHT ROUND RPAD SIGN SIN SINH SQRT SUBSTRING SUM TAN TANH TRIM TRUNC UPPER "
                "UUID_TO_CHAR");
        // Built once, on first use, by the static initialiser.
        const QStringList list = names.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return QSet<QString>(list.begin(), list.end());
    }();
    return functions.contains(word);
}

std::optional<core::Refusal> checkFieldExpression(const QString &expression,
                                                  const QSet<QString> &catalogue,
                                                  const QSet<QString> &secret)
{
    // \G anchors each match at pos, so no character can be skipped. The groups are: TABLE.COLUMN
    // (1, 2); a name followed by "(" (3), where the lookahead leaves the bracket for the next
    // token; a number (4); and one operator, bracket or comma (5). A bare name that has no dot and
    // no "(" matches nothing and is refused.
    static const QRegularExpression token(QStringLiteral(
            "\\G\\s*(?:([A-Z][A-Z0-9_$]*)\\.([A-Z][A-Z0-9_$]*)|([A-Z][A-Z0-9_$]*)(?=\\s*\\()"
            "|([0-9]+(?:\\.[0-9]+)?)|([-+*/(),]))"));
    int names = 0;
    int depth = 0; // brackets open
    qsizetype pos = 0;
    // Example: "ROUND(T.A / 100, 2)" passes ROUND as a function and T.A as a catalogue column
    // (names 1), and the brackets go to depth 1 and back to 0, so it is accepted.
    const QString text = expression.trimmed();
    // A comment would hide the rest of the statement.
    if (text.contains(QLatin1String("--")) || text.contains(QLatin1String("/*"))
        || text.contains(QLatin1String("*/")))
        return invalidField(expression);
    while (pos < text.size()) {
        const auto m = token.match(text, pos);
        // No match means a character or word outside the grammar, such as a lowercase name or a
        // quote.
        if (!m.hasMatch() || m.capturedLength() == 0)
            return invalidField(expression);
        if (m.hasCaptured(1)) {
            const QString name = m.captured(1) + QLatin1Char('.') + m.captured(2);
            // The password rule is checked before the catalogue, so a hidden column always gets
            // the password message even if it is catalogued.
            if (name == PasswordColumn || secret.contains(name))
                return core::Refusal{
                        QStringLiteral("Lietotāju paroles atskaitēs nerāda: ") + expression, {}};
            if (!catalogue.contains(name))
                return core::Refusal{QStringLiteral("Datu bāzē nav lauka ") + name, {}};
            ++names;
        } else if (m.hasCaptured(3)) {
            if (!isFirebirdFunction(m.captured(3)))
                return core::Refusal{QStringLiteral("Lauks nav derīgs: ") + expression
                                             + QStringLiteral(" (") + m.captured(3)
                                             + QStringLiteral(" nav Firebird funkcija)"),
                                     {}};
        } else if (m.captured(5) == QLatin1String("(")) {
            ++depth;
        } else if (m.captured(5) == QLatin1String(")") && --depth < 0) {
            return invalidField(expression);
        }
        pos = m.capturedEnd();
    }
    // At least one column is required, so a constant such as "1+2" is refused, as are brackets
    // left open.
    if (names == 0 || depth != 0)
        return invalidField(expression);
    return std::nullopt;
}

namespace {

// TABLE.COLUMN, each a plain name: all a relation may be.
bool isColumnName(const QString &name)
{
    // "A.B.C" splits into three parts and fails; so does a name without a dot.
    const QStringList parts = name.split(QLatin1Char('.'));
    return parts.size() == 2 && fb::isPlainName(parts[0]) && fb::isPlainName(parts[1]);
}

bool isHeading(const DictionaryRow &row)
{
    // Heading rows carry FIELD_NUM 0 and no relation; their FIELD_NAME names a dictionary table,
    // not a column.
    return row.FIELD_NUM == 0 && row.field.FILE_RELA.isEmpty();
}

// Why a dictionary row may not go into a statement, naming the row; none when it may.
std::optional<core::Refusal> checkRow(const DictionaryRow &row,
                                      const ReportField &field,
                                      const FreeReportBuilder::NameChecks &checks)
{
    // A missing field check refuses every name rather than letting names through unchecked.
    const auto check = [&checks](const QString &name) -> std::optional<core::Refusal> {
        if (!checks.field)
            return invalidField(name);
        return checks.field(name);
    };
    // A heading's name is a plain name of the dictionary database's, the rest the catalogue's.
    std::optional<core::Refusal> refusal;
    // Heading names go to the heading check, which judges them against the dictionary database;
    // all other names go to the field check.
    if (isHeading(row)) {
        if (!fb::isPlainName(field.FIELD_NAME) || !checks.heading)
            refusal = invalidField(field.FIELD_NAME);
        else
            refusal = checks.heading(field.FIELD_NAME);
    } else {
        refusal = check(field.FIELD_NAME);
    }
    if (refusal)
        return refusal;
    // A relation is one column, joined as FIELD_NAME = FILE_RELA.
    if (!field.FILE_RELA.isEmpty()) {
        // The relation must be exactly one TABLE.COLUMN before it is also held to the field check.
        if (!isColumnName(field.FILE_RELA))
            return core::Refusal{QStringLiteral("Lauka ") + field.FIELD_NAME
                                         + QStringLiteral(" saite nav derīga: ") + field.FILE_RELA,
                                 {}};
        if ((refusal = check(field.FILE_RELA)))
            return refusal;
    }
    // A look-up's table and columns are held to the catalogue as the fields are.
    if (!field.CALL_KLASF.contains(QLatin1Char(';'))) {
        if (const std::optional<Lookup> lookup = parseLookup(field.CALL_KLASF)) {
            for (const QString &column : {lookup->listColumn, lookup->keyColumn}) {
                // Both look-up columns are checked as TABLE.COLUMN against the same field check,
                // and the refusal is wrapped with the field's name.
                if (const auto r = check(lookup->table + QLatin1Char('.') + column))
                    return core::Refusal{QStringLiteral("Lauka ") + field.FIELD_NAME
                                                 + QStringLiteral(" izvēles saraksts nav derīgs: ")
                                                 + r->message,
                                         {}};
            }
        }
    }
    return std::nullopt;
}

} // namespace

FreeReportBuilder::FreeReportBuilder(const QString &rootDictionary, platform::Dialogs &dialogs)
    : m_dialogs(dialogs)
{
    m_choices.rootDictionary = rootDictionary;
    // The filter always keeps one trailing empty row. deleteFilterRow never removes it, and
    // LoadDefinition inserts before it.
    m_choices.filter.resize(1);
}

std::vector<int> FreeReportBuilder::treeOrder() const
{
    std::vector<int> order;
    // Depth-first, each node before its children, roots in m_roots order; this is the order
    // findNode searches.
    std::function<void(int)> walk = [&](int n) {
        order.push_back(n);
        for (int c : m_nodes[size_t(n)].children)
            walk(c);
    };
    for (int r : m_roots)
        walk(r);
    return order;
}

int FreeReportBuilder::findNode(const QString &fieldName) const
{
    // Linear in the number of nodes on each call; the first match wins when names repeat.
    for (int n : treeOrder())
        if (m_nodes[size_t(n)].field->FIELD_NAME == fieldName)
            return n;
    return -1;
}

void FreeReportBuilder::LoadDictionary(const QString &table,
                                       const DictionaryReader &reader,
                                       const NameChecks &checks)
{
    // A dictionary reached twice is read once.
    if (m_readDictionaries.contains(table))
        return;
    // The table is marked before reading, so dictionaries that refer to each other cannot recurse
    // forever. A table that fails stays marked and is not retried.
    m_readDictionaries.insert(table);
    QStringList queue;
    try {
        if (!fb::isPlainName(table))
            throw platform::Error(QStringLiteral("Nederīgs tabulas nosaukums"));
        // An exception from the reader or from a refused row stops this table, and the rows
        // already added stay. The queued dictionaries are then not read, because the catch
        // returns.
        const std::vector<DictionaryRow> rows = reader(table);
        for (const DictionaryRow &row : rows) {
            auto field = std::make_shared<ReportField>(row.field);
            // Names are uppercased so that findNode, the checks and the relation lookup compare
            // like with like.
            field->FIELD_NAME = field->FIELD_NAME.toUpper();
            field->FILE_RELA = field->FILE_RELA.toUpper();
            field->PixelWidth = 0;
            // Names go into statements and look-ups.
            if (const std::optional<core::Refusal> refusal = checkRow(row, *field, checks))
                throw platform::Error(refusal->message);
            m_allFields.push_back(field);
            // Rows without FIELD_MAST or FIELD_DESC are kept in AllFields but never shown in the
            // tree or combo.
            if (!row.FIELD_MAST.isEmpty() && !field->FIELD_DESC.isEmpty()) {
                // A heading names no column: the filter never offers it.
                const bool heading = isHeading(row);
                if (!heading)
                    m_combo.push_back(field);
                TreeNode node;
                node.field = field;
                node.heading = heading;
                // Taken before push_back, so it is the new node's index.
                const int index = int(m_nodes.size());
                // A numbered row gets a check box and hangs under the node whose FIELD_NAME equals
                // this table's name, normally a heading read earlier. If there is none, it becomes
                // a root.
                if (row.FIELD_NUM != 0) {
                    node.state = 1;
                    const int heading = findNode(table);
                    node.parent = heading;
                    m_nodes.push_back(node);
                    if (heading >= 0)
                        m_nodes[size_t(heading)].children.push_back(index);
                    else
                        m_roots.push_back(index);
                } else {
                    // An unnumbered row is a root without a check box (state 0).
                    m_nodes.push_back(node);
                    m_roots.push_back(index);
                }
            }
            if (!field->FILE_RELA.isEmpty()) {
                const QString t = beforeDot(field->FILE_RELA);
                // AllFields already holds this row's field, so a relation into its own table never
                // queues anything.
                const bool known = std::any_of(
                        m_allFields.begin(), m_allFields.end(), [&t](const FieldPtr &f) {
                            return beforeDot(f->FIELD_NAME) == t;
                        });
                if (!known && !t.isEmpty()) {
                    // The dictionary name is "D" plus the table name without its first character,
                    // so a table N_X queues D_X. Each name is queued at most once per call.
                    const QString dictionary = QLatin1Char('D') + t.mid(1);
                    if (!queue.contains(dictionary))
                        queue << dictionary;
                }
            }
        }
    } catch (const std::exception &e) {
        // platform::Error carries its own message text; any other exception falls back to what(),
        // decoded as local 8-bit.
        const auto *err = dynamic_cast<const platform::Error *>(&e);
        m_dialogs.message(QStringLiteral("Radušās problēmas ar sākuma datu ielasīšanu - tabula ")
                          + table + QStringLiteral(" !!! ")
                          + (err ? err->message() : QString::fromLocal8Bit(e.what())));
        return;
    }
    // Queued dictionaries are read only after this table's rows all succeeded. Each one then
    // passes through the already-read check above.
    for (const QString &next : queue)
        LoadDictionary(next, reader, checks);
}

void FreeReportBuilder::toggleIn(EntryList &list, const ReportField &field)
{
    // Fields are matched by FIELD_NAME only, and the first match is removed. Calling this twice
    // with the same field restores the list.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->field.FIELD_NAME == field.FIELD_NAME) {
            list.erase(it);
            return;
        }
    }
    // A new entry shows FIELD_DESC, holds a copy of the field and starts unticked.
    list.push_back(ListEntry{field.FIELD_DESC, field, false});
}

void FreeReportBuilder::ToggleFieldInLists(const ReportField &field)
{
    toggleIn(m_choices.columns, field);
    toggleIn(m_choices.sort, field);
    // Only numeric fields ("N") can be summed. The other three lists take every field.
    if (field.FIELD_TYPE == QLatin1String("N"))
        toggleIn(m_choices.sum, field);
    toggleIn(m_choices.group, field);
}

void FreeReportBuilder::toggleNode(int node)
{
    TreeNode &n = m_nodes.at(size_t(node));
    // Nodes without a check box ignore clicks. at() throws on an index outside the tree.
    if (n.state == 0)
        return;
    // Flips between unticked (1) and ticked (2). The lists are toggled in step, so a tick adds the
    // field and an untick removes it.
    n.state = n.state == 2 ? 1 : 2;
    ToggleFieldInLists(*n.field);
}

void FreeReportBuilder::moveColumn(int from, int to)
{
    EntryList &cols = m_choices.columns;
    // Indices out of range or equal leave the list as it is.
    if (from < 0 || to < 0 || from >= int(cols.size()) || to >= int(cols.size()) || from == to)
        return;
    ListEntry e = cols[size_t(from)];
    cols.erase(cols.begin() + from);
    // Example: A,B,C,D with from 0 and to 2 becomes B,C,D after the erase, then B,C,A,D.
    cols.insert(cols.begin() + to, e);
}

QString FreeReportBuilder::BuildReportSql(const QString &fileName, BuiltReport *built)
{
    if (fileName.isEmpty()) {
        m_dialogs.message(QStringLiteral("Saraksta veidotāja faila vārds nav korekts !!!"),
                          {},
                          platform::DialogIcon::Information);
        // "-1" tells the caller the name was bad, which is distinct from the empty result for a
        // refused report.
        return QStringLiteral("-1");
    }
    BuiltReport report = buildReport(m_choices, m_allFields);
    if (!report.error.isEmpty()) {
        m_dialogs.message(report.error, {}, platform::DialogIcon::Warning);
        return {};
    }
    // The file is written only once buildReport reports no error, and before the caller's copy is
    // filled.
    writeDefinitionFile(fileName, report.definitionLines);
    if (built)
        *built = report;
    return report.text;
}

void FreeReportBuilder::ClearFilterGrid()
{
    // Resets the grid to a single empty row, the trailing row every other method expects.
    m_choices.filter.assign(1, FilterRow{});
}

void FreeReportBuilder::addFilterRow()
{
    m_choices.filter.push_back(FilterRow{});
}

void FreeReportBuilder::AppendFilterRow()
{
    // No row is added while some row holds OrMarker in column 1 and nothing in column 2.
    for (const FilterRow &r : m_choices.filter)
        if (r.cells[2].isEmpty() && r.cells[1] == OrMarker)
            return;
    addFilterRow();
}

int FreeReportBuilder::deleteFilterRow(int row)
{
    auto &rows = m_choices.filter;
    // The trailing empty row and indices out of range are never deleted; the row is returned
    // unchanged.
    if (row < 0 || row >= int(rows.size()) - 1)
        return row;
    rows.erase(rows.begin() + row);
    // Example: with four rows, deleting row 2 returns 1; deleting row 3 removes nothing and
    // returns 3.
    return row > 0 ? row - 1 : row;
}

void FreeReportBuilder::putMarker(int row, const QString &marker)
{
    auto &rows = m_choices.filter;
    if (row < 0 || row >= int(rows.size()))
        return;
    const FilterRow &r = rows[size_t(row)];
    // An empty row may be reused only if it is not the trailing row and holds no marker yet.
    // Otherwise a fresh row is inserted at row, pushing the others down.
    const bool reuse = r.cells[0].isEmpty() && row != int(rows.size()) - 1 && !isMarker(r.cells[1]);
    if (!reuse)
        rows.insert(rows.begin() + row, FilterRow{});
    FilterRow &target = rows[size_t(row)];
    // The target is cleared first, so a reused row keeps nothing but the marker.
    target = FilterRow{};
    target.cells[1] = marker;
}

void FreeReportBuilder::bracket(int row)
{
    int open = 0, close = 0;
    for (const FilterRow &r : m_choices.filter) {
        open += r.cells[1] == OpenMarker;
        close += r.cells[1] == CloseMarker;
    }
    // More opens than closes puts a close, otherwise an open. Example: one open and no close gives
    // a close, after which the next call gives an open.
    putMarker(row, open > close ? CloseMarker : OpenMarker);
}

QStringList FreeReportBuilder::operatorsFor(const QString &fieldType)
{
    // Type "C" gets only equality and null tests; every other type, empty included, also gets the
    // ordering operators.
    if (fieldType == QLatin1String("C"))
        return {QStringLiteral("Vienāds"),
                QStringLiteral("Nav vienāds"),
                QStringLiteral("IS NULL"),
                QStringLiteral("IS NOT NULL")};
    return {QStringLiteral("Vienāds"),
            QStringLiteral("Nav vienāds"),
            QStringLiteral("Lielāks"),
            QStringLiteral("Lielāks vienāds"),
            QStringLiteral("Mazāks"),
            QStringLiteral("Mazāks vienāds"),
            QStringLiteral("IS NULL"),
            QStringLiteral("IS NOT NULL")};
}

void FreeReportBuilder::LoadDefinition(const QStringList &lines)
{
    // An empty definition changes nothing.
    if (lines.isEmpty()) {
        m_dialogs.message(QStringLiteral("Nolasīšana nenotiks, nevarēju atvērt izvēlēto failu !!!"),
                          {},
                          platform::DialogIcon::Information);
        return;
    }
    ReportChoices &c = m_choices;
    // Lists, filter rows and ticks are reset before reading, so the SELECT line rebuilds the lists
    // in its own order. Nodes without a check box keep state 0.
    c.columns.clear();
    c.sort.clear();
    c.sum.clear();
    c.group.clear();
    ClearFilterGrid();
    for (TreeNode &n : m_nodes)
        if (n.state == 2)
            n.state = 1;

    // Ticks only the first entry with that FIELD_NAME; names not in the list are ignored.
    const auto tickFirst = [](EntryList &list, const QString &name) {
        for (ListEntry &e : list)
            if (e.field.FIELD_NAME == name) {
                e.checked = true;
                return;
            }
    };
    // A filter row's field is one the filter offers: no heading.
    const auto lookup = [this](const QString &name) -> FieldPtr {
        const int n = findNode(name);
        return n < 0 || m_nodes[size_t(n)].heading ? nullptr : m_nodes[size_t(n)].field;
    };

    for (const QString &line : lines) {
        const qsizetype L = line.size();
        if (line.startsWith(QLatin1String("/*")) && line.contains(QLatin1String("SAKUMS="))) {
            const QString after = line.mid(line.indexOf(QLatin1Char('=')) + 1);
            const QString name = part(after, 0, after.size() - 3).trimmed();
            if (name != c.rootDictionary) {
                m_dialogs.message(QStringLiteral("Failā atrodas cita veida informācija. Jābūt ")
                                          + c.rootDictionary + QStringLiteral(", bet ir ") + name,
                                  {},
                                  platform::DialogIcon::Information);
                return;
            }
        } else if (line.left(7) == QLatin1String("SELECT ")) {
            for (QString item : splitItems(line.mid(7))) {
                const bool summed = item.startsWith(QLatin1String("SUM("));
                // "SUM(T.A)" has size 8, so part(4, 3) gives "T.A".
                if (summed)
                    item = part(item, 4, item.size() - 5);
                const int n = findNode(item);
                // Names not in the tree, and nodes without a check box, are skipped.
                if (n < 0 || m_nodes[size_t(n)].state == 0)
                    continue;
                m_nodes[size_t(n)].state = 2;
                ToggleFieldInLists(*m_nodes[size_t(n)].field);
                // The field was just appended to the sum list only if it is numeric, so the last
                // entry is checked before ticking it.
                if (summed && !c.sum.empty() && c.sum.back().field.FIELD_NAME == item)
                    c.sum.back().checked = true;
            }
        } else if (line.left(11) == QLatin1String("  ORDER BY ")) {
            for (const QString &item : splitItems(line.mid(11))) {
                bool ok = false;
                const int n = item.trimmed().toInt(&ok);
                // Items are 1-based positions in the sort list, which by now follows the SELECT
                // order. Example: "2, 1" ticks sort[1] and sort[0]. Positions outside the list are
                // ignored.
                if (ok && n >= 1 && n <= int(c.sort.size()))
                    c.sort[size_t(n - 1)].checked = true;
            }
        } else if (line.left(10) == QLatin1String("  GROUP BY")) {
            // The prefix is ten characters; starting at 11 also skips the blank after it.
            for (const QString &item : splitItems(line.mid(11)))
                tickFirst(c.group, item);
        } else if (line.left(8) == QLatin1String("  WHERE ")) {
            std::vector<FilterRow> rows = ParseWhereClause(line.mid(8), lookup);
            // Parsed rows go before the trailing empty row. The lookup lets only non-heading
            // fields into them.
            c.filter.insert(c.filter.end() - 1, rows.begin(), rows.end());
        } else if (line.mid(3, 7) == QLatin1String("PIXELS=")) {
            // Widths apply to columns by position. Unparsable or non-positive values give no width
            // and are skipped.
            const QStringList widths = commentText(line, 10).split(QLatin1Char(','));
            for (qsizetype i = 0; i < widths.size() && i < qsizetype(c.columns.size()); ++i) {
                const int w = widths[i].trimmed().toInt();
                if (w > 0)
                    c.columns[size_t(i)].field.PixelWidth = w;
            }
        } else if (line.mid(3, 7) == QLatin1String("HEAD_1=")) {
            c.head1 = part(line, 10, L - 13);
        } else if (line.mid(3, 7) == QLatin1String("HEAD_2=")) {
            c.head2 = part(line, 10, L - 13);
        } else if (line.mid(3, 7) == QLatin1String("HEAD_3=")) {
            c.head3 = part(line, 10, L - 13);
        } else if (line.mid(3, 5) == QLatin1String("FOOT=")) {
            c.foot = part(line, 8, L - 11);
        } else if (line.mid(3, 8) == QLatin1String("DECIMAL=")) {
            c.decimals = part(line, 11, L - 14);
        } else if (line.mid(3, 5) == QLatin1String("LAPA=")) {
            bool ok = false;
            // Only the one digit right after "=" is read, and values other than 0 or 1 leave the
            // current choice.
            const int v = line.mid(8, 1).toInt(&ok);
            if (ok && (v == 0 || v == 1))
                c.pageFormat = v;
        } else if (line.mid(3, 8) == QLatin1String("SUMFLAG=")) {
            bool ok = false;
            const int v = line.mid(11, 1).toInt(&ok);
            if (ok && (v == 0 || v == 1))
                c.sumMode = v;
        } else if (line.mid(3, 14) == QLatin1String("GROUPSTARPSUM=")) {
            for (const QString &name : commentText(line, 17).split(QLatin1Char(',')))
                tickFirst(c.group, name.trimmed());
        } else if (line.mid(3, 16) == QLatin1String("SUM_AR_STARPSUM=")) {
            for (const QString &name : commentText(line, 19).split(QLatin1Char(',')))
                tickFirst(c.sum, name.trimmed());
        } else if (line.mid(3, 13) == QLatin1String("STARPSUMFLAG=")) {
            const QString v = commentText(line, 16).trimmed();
            // "-1" switches subtotals on and "0" off; any other text leaves the current value.
            if (v == QLatin1String("-1"))
                c.subtotals = true;
            else if (v == QLatin1String("0"))
                c.subtotals = false;
        }
    }
}

void FreeReportBuilder::readSettings()
{
    platform::Registry reg;
    // The key is opened with false here and true in writeSettings. When it cannot be opened, every
    // current value stays.
    if (!reg.openKey(SettingsKey, false))
        return;
    ReportChoices &c = m_choices;
    // Integers fall back to the current value when absent, and values out of range are ignored.
    const int sumMode = reg.readInteger(QStringLiteral("SumNosac")).value_or(c.sumMode);
    if (sumMode == 0 || sumMode == 1)
        c.sumMode = sumMode;
    c.subtotals
            = reg.readInteger(QStringLiteral("SumStarpsumma")).value_or(c.subtotals ? 1 : 0) != 0;
    const int output = reg.readInteger(QStringLiteral("AtskDBF")).value_or(m_settings.output);
    if (output >= 0 && output <= 2)
        m_settings.output = output;
    // Strings that are absent become empty rather than keeping the current text.
    c.head1 = reg.readString(QStringLiteral("Virsraksts1")).value_or(QString());
    c.head2 = reg.readString(QStringLiteral("Virsraksts2")).value_or(QString());
    c.head3 = reg.readString(QStringLiteral("Virsraksts3")).value_or(QString());
    c.foot = reg.readString(QStringLiteral("Paraksts1")).value_or(QString());
    m_settings.nameDbf = reg.readString(QStringLiteral("VardsDBF")).value_or(QString());
    c.decimals = reg.readString(QStringLiteral("Decimalzimes")).value_or(QString());
    const int page = reg.readInteger(QStringLiteral("LapasFormats")).value_or(c.pageFormat);
    if (page == 0 || page == 1)
        c.pageFormat = page;
    m_settings.lastDefinitionFile
            = reg.readString(QStringLiteral("SaveKatalogs")).value_or(QString());
}

void FreeReportBuilder::writeSettings() const
{
    platform::Registry reg;
    // Every value is written, including empty strings, so reading back restores this exact state.
    if (!reg.openKey(SettingsKey, true))
        return;
    const ReportChoices &c = m_choices;
    reg.writeInteger(QStringLiteral("SumNosac"), c.sumMode);
    // subtotals is stored as 1 or 0, which readSettings turns back into a bool by comparing with
    // 0.
    reg.writeInteger(QStringLiteral("SumStarpsumma"), c.subtotals ? 1 : 0);
    reg.writeString(QStringLiteral("Virsraksts1"), c.head1);
    reg.writeString(QStringLiteral("Virsraksts2"), c.head2);
    reg.writeString(QStringLiteral("Virsraksts3"), c.head3);
    reg.writeString(QStringLiteral("Paraksts1"), c.foot);
    reg.writeString(QStringLiteral("VardsDBF"), m_settings.nameDbf);
    reg.writeInteger(QStringLiteral("AtskDBF"), m_settings.output);
    reg.writeString(QStringLiteral("Decimalzimes"), c.decimals);
    reg.writeInteger(QStringLiteral("LapasFormats"), c.pageFormat);
    reg.writeString(QStringLiteral("SaveKatalogs"), m_settings.lastDefinitionFile);
}

QString outputFileName(const QString &name, int choice)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // Choices other than 1 and 2, and names without a dot, are returned unchanged.
    if ((choice != 1 && choice != 2) || dot < 0)
        return name;
    // Everything after the first dot is replaced. Example: "ATSKAITE.XLSX" with choice 2 gives
    // "ATSKAITE.CSV", and "A.B.C" with choice 1 gives "A.XLSX".
    return name.left(dot + 1) + (choice == 1 ? QStringLiteral("XLSX") : QStringLiteral("CSV"));
}

} // namespace reports::freereport
