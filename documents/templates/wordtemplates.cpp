/*
 * Fills document templates with the text of query results and saves the filled copy. An entry
 * point fetches every row up front, through EngineConnection or a query the caller passes in. It
 * then opens the template in a TemplateEngine, points the engine at the rows with setQueries and
 * runs ProcessWordDocument. That pass fills plain paragraphs and repeat blocks, then tables with
 * their repeat and group rows, then headers and footers, all through ReplaceInRange and
 * ExpandTemplateText. Each further template is filled on its own and appended, and saveAndShow
 * writes the result to a newly reserved file in the filled-documents folder.
 */
#include "documents/templates/wordtemplates.h"

#include "core/procs/logging.h"
#include "documents/templates/folders.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"
#include "platform/fb/connectionsettings.h"
#include "platform/fb/database.h"
#include "platform/paths.h"
#include "platform/word/office.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

namespace documents {

namespace {

const QString QueryFailedText = QStringLiteral("Nevar izpildīt vaicājumu!!! ");
const QString TableErrorText = QStringLiteral("Kļūda!!! ");
const QString CellEnd = QStringLiteral("\r\a");
const QChar ObjectChar(1);

// A document range as range replacement sees it.
class WordRange : public TextRange
{
public:
    explicit WordRange(word::Range range)
        : m_range(std::move(range))
    {}
    QString text() const override { return m_range.text(); }
    int replaceAll(const QString &findText, const QString &replacement) override
    {
        return m_range.replaceAll(findText, replacement);
    }

private:
    word::Range m_range;
};

// The suffix is compared ignoring case, so "A.DOC" counts as legacy, while "a.docx" does not,
// since its suffix is "docx".
bool isLegacyDoc(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1StringView("doc"), Qt::CaseInsensitive) == 0;
}

// LibreOffice stands where Word was needed: for a .doc template and for printing.
bool officeReady()
{
    // Shows an error dialog and returns false when no office application can be driven. Callers
    // then return without doing anything.
    if (word::officeAvailable())
        return true;
    platform::dialogs().message(QStringLiteral("Can't create Microsoft Word object!"),
                                QStringLiteral("Error!"),
                                platform::DialogIcon::Error);
    return false;
}

// Only .doc paths need the office check; any other path passes straight through, the empty path
// included.
bool wordAvailableFor(const QString &path)
{
    return !isLegacyDoc(path) || officeReady();
}

// The engine's own connection: read only, opened with the first query, closed with the call.
class EngineConnection
{
public:
    // Nothing connects here: the UNICODE_FSS connection and the read-only committed transaction
    // are only set up, and fetch connects on first use.
    explicit EngineConnection(const QString &databasePath)
        : m_db(fb::ConnectionParams::withSettings(databasePath, QStringLiteral("UNICODE_FSS")))
        , m_tran(m_db, fb::TransactionParams::readOnlyCommitted())
    {}

    // The transaction only reads, so it is rolled back instead of committed. Errors are caught
    // because a destructor must not throw.
    ~EngineConnection()
    {
        try {
            if (m_tran.active())
                m_tran.rollback();
            if (m_db.connected())
                m_db.disconnect();
        } catch (const platform::Error &error) {
            // the rows are fetched; nothing is lost when the close fails
            qCInfo(core::lcTemplates) << "template connection not closed:" << error.message();
        }
    }

    // The rows of one query, or nothing after the failure was shown.
    std::optional<FetchedRows> fetch(const core::BoundSql &query)
    {
        // Connects on the first fetch and reuses the same transaction for every later query of the
        // call. Only platform::Error is caught; the message is shown here, so callers just return
        // an empty path on nullopt.
        try {
            if (!m_db.connected())
                m_db.connect();
            m_tran.startIfNeeded();
            fb::Query q(m_tran, query.sql);
            q.setParams(query.values);
            FetchedRows rows = fetchAll(q);
            q.close();
            return rows;
        } catch (const platform::Error &e) {
            platform::dialogs().message(QueryFailedText + e.message());
            return std::nullopt;
        }
    }

private:
    fb::Database m_db;
    fb::Transaction m_tran;
};

// Shows the position in the query list that had no query, for example 0 when the list is empty.
void reportIndexError(qsizetype index)
{
    platform::dialogs().message(QueryFailedText
                                + QStringLiteral("List index out of bounds (%1)").arg(index));
}

QString saveAndShow(word::Document &document,
                    const QString &templatePath,
                    const QString &output,
                    const QString &name = QString())
{
    // An explicit output path is used as given. Otherwise the name comes from the name argument or
    // the template's complete base name, so "c:/t/invoice.v2.docx" gives "invoice.v2".
    const QString path
            = !output.isEmpty()
                      ? output
                      : newFilledDocumentPath(
                              name.isEmpty() ? QFileInfo(templatePath).completeBaseName() : name);
    try {
        document.save(path);
    } catch (const platform::Error &) {
        // A failed save removes the empty file only when newFilledDocumentPath reserved it here; a
        // caller's output path is left alone. The error is rethrown, and the document is shown
        // only after a successful save.
        if (output.isEmpty())
            QFile::remove(path); // the name reserved for it
        throw;
    }
    document.show();
    return path;
}

} // namespace

// --- values and fetching

QString templateValueText(const QVariant &value)
{
    // Null and invalid values give an empty string. Date-times whose time is exactly midnight lose
    // the time part. Doubles use up to 15 significant digits, with any zero, negative zero
    // included, written "0", so 0.1 gives "0.1". Every result is trimmed, so padded text fields
    // lose their blanks.
    if (value.isNull() || !value.isValid())
        return QString();
    QString text;
    switch (value.typeId()) {
    case QMetaType::QDate:
        text = value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        break;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        text = dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        break;
    }
    case QMetaType::QTime:
        text = value.toTime().toString(QStringLiteral("HH:mm:ss"));
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        text = v == 0 ? QStringLiteral("0") : QString::number(v, 'g', 15);
        break;
    }
    case QMetaType::Bool:
        text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        break;
    default:
        text = value.toString();
    }
    return text.trimmed();
}

// Converts each field of every row with templateValueText. The column names are read from the
// query after the rows have been walked.
FetchedRows fetchAll(fb::Query &query)
{
    QList<QStringList> rows;
    for (const fb::Query &fetched : query.rows()) {
        QStringList row;
        row.reserve(fetched.fieldCount());
        for (int i = 0; i < fetched.fieldCount(); ++i)
            row.append(templateValueText(fetched.field(i).value()));
        rows.append(row);
    }
    QStringList names;
    for (const fb::Column &c : query.columns())
        names.append(c.name);
    return FetchedRows(names, rows);
}

QString filledDocumentsFolder()
{
    // Beside the program's other data (~/.local/share/Corvantis/); documents made before lay
    // under the organisation's folder and move here once.
    return privateFolder(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                    + QStringLiteral("/Corvantis/documents"),
            QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                    .filePath(QStringLiteral("documents")));
}

QString newFilledDocumentPath(const QString &name)
{
    // Tries numbered names from 1 up to 99999. NewOnly makes creating the file and reserving its
    // name one step, and a file that already exists makes the open fail.
    const QDir folder(filledDocumentsFolder());
    QString stem = platform::fileNameText(name);
    if (stem.isEmpty())
        stem = QStringLiteral("dokuments");
    for (int n = 1; n < 100000; ++n) {
        // Made here at once, so that no other call takes the same name.
        QFile file(folder.filePath(platform::numberedFileName(
                stem, QStringLiteral("docx"), n, word::SavedNameMaxBytes)));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
        // A failed open on a name that neither exists nor is a symlink means the folder itself
        // refuses files, so the search stops. A dangling symlink counts as a taken name.
        if (!QFileInfo::exists(file.fileName()) && !QFileInfo(file.fileName()).isSymLink())
            break; // not a name taken: the folder refuses new files
    }
    throw platform::Error(QStringLiteral("Nevar izveidot jaunu failu mapē %1").arg(folder.path()));
}

// --- the engine

TemplateEngine::TemplateEngine()
{
    // Messages from every marker pass of this engine go to one CallMessages, so a repeated message
    // is shown only once.
    m_context.messages = &m_messages;
}

bool TemplateEngine::OpenWordDocument(const QString &path)
{
    // Availability is checked first. An empty path only reaches the throw when that check passes.
    if (!wordAvailableFor(path))
        return false;
    if (path.isEmpty())
        throw platform::Error(QStringLiteral("Nav norādīts šablons"));
    m_document = word::Document::open(path);
    return true;
}

bool TemplateEngine::OpenSecondWordDocument(const QString &path)
{
    if (!wordAvailableFor(path))
        return false;
    m_second = word::Document::open(path);
    return true;
}

void TemplateEngine::AppendSecondDocument()
{
    // A paragraph before and after keeps the appended document apart from the text around it. The
    // second document is closed afterwards, so OpenSecondWordDocument must come before each
    // append.
    m_document.addParagraph();
    m_document.appendDocument(m_second);
    m_document.addParagraph();
    m_second.close();
}

void TemplateEngine::setQueries(FetchedRows *main, FetchedRows *second)
{
    m_context.main = main;
    m_context.second = second;
    // Resetting the count makes the first repeat table of the next document use the main query
    // again. Clearing the last group value makes its first grouped record start a new group.
    m_context.repeatTableCount = 0;
    m_lastGroupValue.clear();
}

void TemplateEngine::ProcessWordDocument(word::Document &document)
{
    // Needs setQueries first. The pointers are cleared only after all three passes succeed, so
    // another call without setQueries throws.
    if (!m_context.main)
        throw platform::Error(QStringLiteral("Vaicājums nav atvērts"));
    walkParagraphs(document);
    ExpandTemplateTables(document);
    ProcessHeadersFooters(document);
    m_context.main = nullptr;
    m_context.second = nullptr;
}

void TemplateEngine::walkParagraphs(word::Document &document)
{
    // Paragraphs with a cell end are table cell text, which ExpandTemplateTables fills. Those with
    // ObjectChar are left as they are.
    QList<word::Range> paragraphs = document.paragraphs();
    const auto skipped = [](const QString &text) {
        return text.contains(CellEnd) || text.contains(ObjectChar);
    };
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const QString text = paragraphs.at(i).text();
        if (skipped(text))
            continue;
        // A block opens at the first "[" and closes at the first "]" after it in the same
        // paragraph.
        const qsizetype open = text.indexOf(QLatin1Char('['));
        qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);

        // A block whose "]" stands in a later paragraph of the same container.
        qsizetype lastParagraph = i;
        // The search for a later "]" stops at the first skipped paragraph. If none is found,
        // lastParagraph stays i and the paragraph is handled as a plain one.
        if (open >= 0 && close < 0) {
            for (qsizetype j = i + 1; j < paragraphs.size(); ++j) {
                const QString t = paragraphs.at(j).text();
                if (skipped(t))
                    break;
                if (t.contains(QLatin1Char(']'))) {
                    lastParagraph = j;
                    break;
                }
            }
        }
        word::Range block = paragraphs.at(i);
        if (open >= 0 && close < 0 && lastParagraph > i) {
            try {
                block = paragraphs.at(i).through(paragraphs.at(lastParagraph));
            } catch (const platform::Error &error) {
                // the block shrinks to its first paragraph
                qCInfo(core::lcTemplates) << "paragraphs" << i << "to" << lastParagraph
                                          << "not joined:" << error.message();
                lastParagraph = i;
            }
        }
        const bool isBlock = open >= 0 && (close >= 0 || lastParagraph > i);

        if (!isBlock) {
            WordRange range(paragraphs.at(i));
            if (!ReplaceInRange(m_context, range))
                continue;
        } else {
            // The lines of the block, repeated per record of the main query.
            QString before = text.left(open);
            QString lines;
            QString after;
            if (close >= 0) {
                lines = text.mid(open + 1, close - open - 1);
                after = text.mid(close + 1);
            } else {
                // chopped(true) drops one trailing "\r". Paragraphs "A [x\r", "y\r" and "z] B\r"
                // give lines "x\ny\nz" and after " B\r".
                QStringList parts{text.mid(open + 1).chopped(text.endsWith(QLatin1Char('\r')))};
                for (qsizetype j = i + 1; j < lastParagraph; ++j) {
                    const QString t = paragraphs.at(j).text();
                    parts.append(t.chopped(t.endsWith(QLatin1Char('\r'))));
                }
                const QString last = paragraphs.at(lastParagraph).text();
                const qsizetype end = last.indexOf(QLatin1Char(']'));
                parts.append(last.left(end));
                lines = parts.join(QLatin1Char('\n'));
                after = last.mid(end + 1);
            }
            QString result = ExpandTemplateText(m_context, before);
            FetchedRows &rows = *m_context.main;
            // The lines are expanded once per record and joined by "\n", with none after the last.
            // With no records only the before and after text remain.
            for (rows.first(); !rows.eof();) {
                result += ExpandTemplateText(m_context, lines);
                rows.next();
                if (!rows.eof())
                    result += QLatin1Char('\n');
            }
            result += ExpandTemplateText(m_context, after);
            block.setText(result);
        }
        // The paragraphs that took this one's place hold values only: go on after them.
        const qsizetype before = paragraphs.size();
        paragraphs = document.paragraphs();
        i += paragraphs.size() - before;
    }
}

void TemplateEngine::fillCell(word::Range cell)
{
    WordRange range(cell);
    ReplaceInRange(m_context, range);
    // Every "\r" left in the cell after replacement is removed, so multi-line values join into the
    // cell's one paragraph.
    cell.replaceAll(QStringLiteral("\r"), QString());
}

void TemplateEngine::ExpandTemplateTables(word::Document &document)
{
    // A table takes part in the repeat count, once, when it has a row whose first cell holds "[".
    // lastRepeatTable holds t + 1, so 0 means no such table yet.
    const QList<word::Table> tables = document.tables();
    int lastRepeatTable = 0;
    for (qsizetype t = 0; t < tables.size(); ++t) {
        word::Table table = tables.at(t);
        // rowCount is read on every pass because expanding a repeat row changes the row count.
        for (int r = 1; r <= table.rowCount(); ++r) {
            const QString first = table.cell(r, 1).text();
            if (!first.contains(QLatin1Char('['))) {
                // Group header rows are left for expandRepeatRow, which reads them from the row
                // below.
                if (first.contains(QLatin1StringView("GROUP<")))
                    continue;
                const int cells = table.cellCount(r);
                for (int c = 1; c <= cells; ++c) {
                    try {
                        WordRange range(table.cell(r, c));
                        ReplaceInRange(m_context, range);
                    } catch (const platform::Error &e) {
                        // A failing cell is reported and the other cells still get filled.
                        m_messages.show(TableErrorText + e.message());
                    }
                }
                continue;
            }
            if (lastRepeatTable != t + 1) {
                lastRepeatTable = int(t + 1);
                ++m_context.repeatTableCount;
            }
            const int cells = table.cellCount(r);
            if (!table.cell(r, cells).text().contains(QLatin1Char(']')))
                continue; // an open repeat row stays as it is
            // expandRepeatRow returns the last filled row, so the loop's ++r continues after the
            // copies.
            r = expandRepeatRow(table, r);
        }
    }
}

int TemplateEngine::expandRepeatRow(word::Table &table, int r)
{
    // The first repeat table reads the main query; every later repeat table reads the second one.
    FetchedRows *rows = m_context.repeatTableCount == 1 ? m_context.main : m_context.second;
    if (!rows)
        throw platform::Error(QStringLiteral("Tabulai ar atkārtojamām rindām nav vaicājuma"));

    bool grouped = false;
    QString groupField;
    // A header applies when the row above has "GROUP<name>" and no "[". For "GROUP<CITY>", at + 6
    // skips the six characters of "GROUP<", which gives groupField "CITY".
    if (r > 1) {
        const QString above = table.cell(r - 1, 1).text();
        const qsizetype at = above.indexOf(QLatin1StringView("GROUP<"));
        const qsizetype close = at < 0 ? -1 : above.indexOf(QLatin1Char('>'), at + 6);
        if (close >= 0 && !above.contains(QLatin1Char('['))) {
            grouped = true;
            groupField = above.mid(at + 6, close - at - 6);
        }
    }

    // The row's own brackets go before filling, so that brackets in the data stay.
    for (word::Range cell : table.cells(r)) {
        cell.replaceAll(QStringLiteral("["), QString());
        cell.replaceAll(QStringLiteral("]"), QString());
    }

    // Copies go above the header template when grouped, else above the repeat template; the
    // templates are held as rows, not counted, however long the table grows.
    const word::TableRow repeat = table.row(r);
    const word::TableRow header = r > 1 ? table.row(r - 1) : word::TableRow();
    // If the group field is missing from the rows, grouping is switched off for the remaining
    // records.
    for (rows->first(); !rows->eof(); rows->next()) {
        const int field = grouped ? rows->fieldIndex(groupField) : -1;
        if (grouped && field < 0)
            grouped = false;
        // m_lastGroupValue is kept across tables and is cleared only by setQueries, so a table
        // whose first value equals the last value seen before gets no header for it.
        if (grouped && rows->text(field) != m_lastGroupValue) {
            m_lastGroupValue = rows->text(field);
            for (const word::Range &cell : table.copyRowAbove(header, header))
                fillCell(cell);
            // Trace with the header template at 4 and the repeat template at 5. A new group
            // inserts a header copy at 4 and r becomes 6. The record copy then goes in at 5, and r
            // becomes 7.
            ++r; // the header template at r - 1, the repeat template at r
        }
        for (const word::Range &cell : table.copyRowAbove(repeat, grouped ? header : repeat))
            fillCell(cell);
        ++r;
    }
    // After the templates are deleted, r is the last copy, 5 in that trace. With no records r ends
    // two rows above where it started if grouped, and one row above otherwise.
    table.deleteRow(repeat);
    --r;
    if (grouped) {
        table.deleteRow(header);
        --r;
    }
    return r;
}

void TemplateEngine::ProcessHeadersFooters(word::Document &document)
{
    // An error here ends the pass without a message.
    try {
        for (const word::Section &section : document.sections()) {
            for (const word::Range &header : section.headers()) {
                WordRange range(header);
                ReplaceInRange(m_context, range);
            }
            for (const word::Range &footer : section.footers()) {
                WordRange range(footer);
                ReplaceInRange(m_context, range);
            }
        }
    } catch (const platform::Error &error) {
        qCWarning(core::lcTemplates) << "headers and footers not filled:" << error.message();
    }
}

// --- entry points

QString MakeDOC_List(const QStringList &templates,
                     const QList<core::BoundSql> &queries,
                     const QString &databasePath,
                     const QString &outputPath,
                     const QString &documentName)
{
    // Template i reads query i as main and query i + 1 as second. With two templates and two
    // queries, template 0 uses queries 0 and 1, and template 1 uses query 1 alone. The queries are
    // fetched before an empty template list is rejected.
    platform::BusyCursor busy;
    EngineConnection connection(databasePath);
    if (queries.isEmpty()) {
        reportIndexError(0);
        return QString();
    }
    std::optional<FetchedRows> main = connection.fetch(queries.at(0));
    if (!main)
        return QString();
    std::optional<FetchedRows> second;
    if (queries.size() > 1) {
        second = connection.fetch(queries.at(1));
        if (!second)
            return QString();
    }
    if (templates.isEmpty())
        throw platform::Error(QStringLiteral("Nav norādīts šablons"));

    TemplateEngine engine;
    if (!engine.OpenWordDocument(templates.at(0)))
        return QString();
    engine.setQueries(&*main, second ? &*second : nullptr);
    engine.ProcessWordDocument(engine.document());

    for (qsizetype i = 1; i < templates.size(); ++i) {
        if (i >= queries.size()) {
            reportIndexError(i);
            return QString();
        }
        main = connection.fetch(queries.at(i));
        if (!main)
            return QString();
        second.reset();
        if (i + 1 < queries.size()) {
            second = connection.fetch(queries.at(i + 1));
            if (!second)
                return QString();
        }
        if (!engine.OpenSecondWordDocument(templates.at(i)))
            return QString();
        // Filled before it is appended, so that the values already in the document are never
        // read as markers.
        engine.setQueries(&*main, second ? &*second : nullptr);
        engine.ProcessWordDocument(engine.secondDocument());
        engine.AppendSecondDocument();
    }
    // The saved name comes from documentName or the first template. The connection closes when the
    // function returns.
    return saveAndShow(engine.document(), templates.at(0), outputPath, documentName);
}

QString MakeDOC(const QString &templatePath,
                const QString &spare,
                const core::BoundSql &query,
                const QString &databasePath,
                const QString &outputPath)
{
    // spare is accepted and not read.
    Q_UNUSED(spare);
    platform::BusyCursor busy;
    EngineConnection connection(databasePath);
    std::optional<FetchedRows> main = connection.fetch(query);
    if (!main)
        return QString();
    TemplateEngine engine;
    if (!engine.OpenWordDocument(templatePath))
        return QString();
    engine.setQueries(&*main, nullptr);
    engine.ProcessWordDocument(engine.document());
    return saveAndShow(engine.document(), templatePath, outputPath);
}

QString IBMakeDOC(const QString &templatePath,
                  const QString &spare,
                  fb::Query &query,
                  const QString &outputPath)
{
    Q_UNUSED(spare);
    platform::BusyCursor busy;
    FetchedRows main;
    try {
        // The query is closed first so fetching starts from its first row, and it runs in the
        // caller's own transaction, started if needed. It is closed again on success and on error.
        query.close();
        query.transaction().startIfNeeded();
        main = fetchAll(query);
        query.close();
    } catch (const platform::Error &e) {
        query.close();
        platform::dialogs().message(QueryFailedText + e.message());
        return QString();
    }
    TemplateEngine engine;
    if (!engine.OpenWordDocument(templatePath))
        return QString();
    engine.setQueries(&main, nullptr);
    engine.ProcessWordDocument(engine.document());
    return saveAndShow(engine.document(), templatePath, outputPath);
}

void PrintDOC(const QString &documentPath)
{
    // The document is opened, printed and closed without being saved.
    if (!officeReady())
        return;
    platform::BusyCursor busy;
    word::Document document = word::Document::open(documentPath);
    document.printOut();
    document.close();
}

} // namespace documents
