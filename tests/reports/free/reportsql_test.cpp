// The statement a free report runs and the definition file it keeps, from the builder's choices.
#include "reports/free/freereportbuilder.h"
#include "reports/free/reportsql.h"

#include "platform/codec.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sqltestdoor.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reports;

using namespace freereport;

namespace {

// Builds a dictionary field. FIELD_NAME is "TABLE.COLUMN", and FILE_RELA names the column of
// another table this field joins to, left empty when it joins nothing.
ReportField field(const char *desc, const char *name, const char *type, const char *rela = "")
{
    ReportField f;
    f.FIELD_DESC = QString::fromUtf8(desc);
    f.FIELD_NAME = QString::fromLatin1(name);
    f.FIELD_TYPE = QString::fromLatin1(type);
    f.FILE_RELA = QString::fromLatin1(rela);
    return f;
}

// The entry's text is the field's description. Checked stands for a ticked choice in the builder's
// lists.
ListEntry entry(const ReportField &f, bool checked = false)
{
    return ListEntry{f.FIELD_DESC, f, checked};
}

// A filter-grid row holds three cells: the field description, the operator word and the value. The
// field itself goes alongside so the builder can turn the row into SQL.
FilterRow condition(const ReportField &f, const char *op, const QString &value)
{
    FilterRow r;
    r.cells[0] = f.FIELD_DESC;
    r.cells[1] = QString::fromUtf8(op);
    r.cells[2] = value;
    r.field = f;
    return r;
}

// A bracket or OR row carries its marker in the operator cell only; the description, value and
// field stay empty.
FilterRow marker(const QString &m)
{
    FilterRow r;
    r.cells[1] = m;
    return r;
}

// The journal with its client: the fields of the join example.
struct Journal
{
    ReportField datums = field("Datums", "O_ZURNALS.DATUMS", "D");
    ReportField cena = field("Cena", "O_ZURNALS.CENA", "N");
    // This is the only field with a relation. Any field of N_KLIENTS therefore brings in the join
    // O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN and adds N_KLIENTS to FROM.
    ReportField klients = field("Klients", "O_ZURNALS.ISKLIENTS", "N", "N_KLIENTS.ISN");
    ReportField gnos = field("Klienta nosaukums", "N_KLIENTS.GNOS", "C");
    FieldList all;
    ReportChoices choices;

    // all holds the four fields that play the dictionary. The columns, sort and group lists each
    // get DATUMS, GNOS and CENA in that order with nothing ticked, and only CENA can be summed.
    Journal()
    {
        for (const ReportField &f : {datums, cena, klients, gnos})
            all.push_back(std::make_shared<ReportField>(f));
        choices.rootDictionary = QStringLiteral("D_ZURNALS");
        for (const ReportField &f : {datums, gnos, cena}) {
            choices.columns.push_back(entry(f));
            choices.sort.push_back(entry(f));
            choices.group.push_back(entry(f));
        }
        choices.sum.push_back(entry(cena));
    }
};

} // namespace

TEST(FreeReportSql, JoinExampleLineByLine)
{
    Journal j;
    j.choices.sum[0].checked = true;
    j.choices.sort[0].checked = true;
    // Filter grids end with an empty row, so every test appends one. "Lielāks vienāds" is the
    // operator word that becomes ">=".
    j.choices.filter
            = {condition(j.datums, "Lielāks vienāds", QStringLiteral("01.01.2024")), FilterRow{}};
    const BuiltReport r = buildReport(j.choices, j.all);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    // The shown lines put the value in as a literal, while the text that runs has a placeholder in
    // its place. The summed CENA is left out of GROUP BY, and the first ticked sort entry, DATUMS,
    // becomes "ORDER BY 1" by its position among the columns.
    EXPECT_EQ(r.statementLines,
              (QStringList{"SELECT O_ZURNALS.DATUMS, N_KLIENTS.GNOS, SUM(O_ZURNALS.CENA)",
                           "  FROM O_ZURNALS, N_KLIENTS",
                           "  WHERE O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN AND ( O_ZURNALS.DATUMS >= "
                           "'01.01.2024' ) ",
                           "  GROUP BY O_ZURNALS.DATUMS, N_KLIENTS.GNOS",
                           "  ORDER BY 1"}));
    // What runs binds the typed value.
    EXPECT_EQ(r.run.sql,
              "SELECT O_ZURNALS.DATUMS, N_KLIENTS.GNOS, SUM(O_ZURNALS.CENA)  FROM O_ZURNALS, "
              "N_KLIENTS"
              "  WHERE O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN AND ( O_ZURNALS.DATUMS >= :P1 ) "
              "  GROUP BY O_ZURNALS.DATUMS, N_KLIENTS.GNOS  ORDER BY 1");
    EXPECT_EQ(r.run.values, (QVariantMap{{"P1", "01.01.2024"}}));
    // text is the shown lines joined with no separator. filterText carries a leading " AND ", the
    // form that selectionCaption strips.
    EXPECT_EQ(r.text, r.statementLines.join(QString()));
    EXPECT_EQ(r.filterText, " AND  O_ZURNALS.DATUMS >= '01.01.2024'");
}

TEST(FreeReportSql, SummingModesAndSubtotals)
{
    {
        // In mode 1 the ticked sum is ignored: CENA stays a plain column and becomes one more
        // GROUP BY item.
        SCOPED_TRACE("mode 1: no SUM, every column grouped");
        Journal j;
        j.choices.sumMode = 1;
        j.choices.sum[0].checked = true;
        const BuiltReport r = buildReport(j.choices, j.all);
        EXPECT_EQ(r.statementLines[0], "SELECT O_ZURNALS.DATUMS, N_KLIENTS.GNOS, O_ZURNALS.CENA");
        EXPECT_EQ(r.statementLines.last(),
                  "  GROUP BY O_ZURNALS.DATUMS, N_KLIENTS.GNOS, O_ZURNALS.CENA");
    }
    {
        SCOPED_TRACE("subtotals: no GROUP BY, the names go to the definition");
        Journal j;
        j.choices.subtotals = true;
        j.choices.sum[0].checked = true;
        // Only the second group entry is ticked, yet both DATUMS and GNOS are expected in
        // GROUPSTARPSUM. STARPSUMFLAG records -1 when subtotals are on.
        j.choices.group[1].checked = true;
        const BuiltReport r = buildReport(j.choices, j.all);
        EXPECT_EQ(r.statementLines[0], "SELECT O_ZURNALS.DATUMS, N_KLIENTS.GNOS, O_ZURNALS.CENA");
        EXPECT_FALSE(r.text.contains("GROUP BY"));
        EXPECT_TRUE(
                r.definitionLines.contains("/* GROUPSTARPSUM=O_ZURNALS.DATUMS, N_KLIENTS.GNOS */"));
        EXPECT_TRUE(r.definitionLines.contains("/* SUM_AR_STARPSUM=O_ZURNALS.CENA */"));
        EXPECT_TRUE(r.definitionLines.contains("/* STARPSUMFLAG=-1 */"));
    }
    {
        SCOPED_TRACE("nothing ticked: no GROUP BY; an expression never grouped");
        Journal j;
        EXPECT_FALSE(buildReport(j.choices, j.all).text.contains("GROUP BY"));
        // A column whose name is an expression ("*" between two fields) is never put into GROUP
        // BY, even in mode 1. The expected GROUP BY line therefore lists only the three plain
        // fields.
        ReportField product = field("Summa", "O_ZURNALS.CENA*O_ZURNALS.ILGUMS", "N");
        j.choices.columns.push_back(entry(product));
        j.choices.group[0].checked = true;
        j.choices.sumMode = 1;
        EXPECT_EQ(buildReport(j.choices, j.all).statementLines.last(),
                  "  GROUP BY O_ZURNALS.DATUMS, N_KLIENTS.GNOS, O_ZURNALS.CENA");
    }
}

TEST(FreeReportSql, FilterValues)
{
    Journal j;
    // With only DATUMS as a column, the client table joins only when a filter on its field asks
    // for it.
    j.choices.columns.resize(1); // DATUMS only: no join
    struct Case
    {
        ReportField field;
        QString value;
        QString where;
        QVariant bound;
    } cases[] = {
            {j.cena, "12,5", "  WHERE   O_ZURNALS.CENA = 12.5", "12.5"},
            {j.gnos,
             "12,5",
             "  WHERE O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN AND ( N_KLIENTS.GNOS = '12,5' ) ",
             "12,5"},
            {j.gnos,
             "O'Brien",
             "  WHERE O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN AND ( N_KLIENTS.GNOS = 'O''Brien' ) ",
             "O'Brien"},
    };
    for (const Case &c : cases) {
        j.choices.filter = {condition(c.field, "Vienāds", c.value), FilterRow{}};
        const BuiltReport r = buildReport(j.choices, j.all);
        EXPECT_EQ(r.statementLines.value(2), c.where) << c.value.toStdString();
        EXPECT_EQ(r.run.values.value("P1"), c.bound);
        EXPECT_FALSE(r.run.sql.text().contains(c.value)) << "values are bound, never pasted";
    }
    // Each value here is refused with a message naming row 2, the first row being the empty one. A
    // row with an empty value counts as incomplete and is passed over without an error.
    for (const char *bad : {"12a", "1.2.3", "1;DROP", "", "-"}) {
        j.choices.filter = {FilterRow{}, condition(j.cena, "Lielāks", QString::fromLatin1(bad))};
        const BuiltReport r = buildReport(j.choices, j.all);
        if (QByteArray(bad).isEmpty())
            EXPECT_TRUE(r.error.isEmpty()) << "an incomplete row is passed over";
        else
            EXPECT_EQ(r.error, "Filtra rindā Nr 2 nav skaitlis !!!") << bad;
    }
}

TEST(FreeReportSql, BracketsAndOrRows)
{
    Journal j;
    j.choices.columns.resize(1);
    // OR and bracket markers become their own words in the WHERE line. IS NULL binds no value, so
    // only the two prices take placeholders.
    j.choices.filter = {marker(OpenMarker),
                        condition(j.cena, "Vienāds", "1"),
                        marker(OrMarker),
                        condition(j.cena, "Vienāds", "2"),
                        marker(CloseMarker),
                        condition(j.datums, "IS NULL", QString()),
                        FilterRow{}};
    const BuiltReport r = buildReport(j.choices, j.all);
    EXPECT_EQ(r.statementLines.value(2),
              "  WHERE   (  O_ZURNALS.CENA = 1 OR  O_ZURNALS.CENA = 2 )  AND  O_ZURNALS.DATUMS IS "
              "NULL ");
    EXPECT_EQ(r.run.values.size(), 2);
}

// After the joins the user's conditions stand as one bracketed whole, so an OR among them keeps
// the joins; brackets that do not pair are refused naming the row, and such a report runs not.
TEST(FreeReportSql, TheFilterIsOneWholeAfterTheJoins)
{
    // Error messages number the rows from 1. In "two unclosed" the later opening bracket, row 3,
    // is the one reported. In "an unclosed bracket" the closing bracket pairs with the opener in
    // row 4, which leaves row 1 unclosed.
    Journal j;
    const FilterRow ozols = condition(j.gnos, "Vienāds", "SIA Ozols");
    const FilterRow cena = condition(j.cena, "Vienāds", "10");
    const FilterRow open = marker(OpenMarker), close = marker(CloseMarker),
                    orRow = marker(OrMarker);
    const struct
    {
        const char *what;
        std::vector<FilterRow> rows;
        const char *run; // the WHERE line that runs, or the refusal
    } cases[] = {
            {"an OR",
             {ozols, orRow, cena},
             "  WHERE O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN AND ( N_KLIENTS.GNOS = :P1 OR  "
             "O_ZURNALS.CENA = :P2 ) "},
            {"the user's own brackets",
             {open, ozols, orRow, cena, close},
             "  WHERE O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN AND ( (  N_KLIENTS.GNOS = :P1 OR  "
             "O_ZURNALS.CENA = :P2 )  ) "},
            {") VAI (",
             {ozols, close, orRow, open, cena},
             "Filtra rindā Nr 2 aizverošajai iekavai nav atbilstošas atverošās iekavas !!!"},
            {"an unclosed bracket",
             {open, ozols, orRow, open, cena, close},
             "Filtra rindā Nr 1 atverošā iekava nav aizvērta !!!"},
            {"two unclosed",
             {ozols, open, open, cena},
             "Filtra rindā Nr 3 atverošā iekava nav aizvērta !!!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        j.choices.filter = c.rows;
        j.choices.filter.push_back(FilterRow{});
        const BuiltReport r = buildReport(j.choices, j.all);
        if (!r.error.isEmpty()) {
            EXPECT_EQ(r.error, QString::fromUtf8(c.run));
            continue;
        }
        // The WHERE part is cut from the statement that actually runs, so placeholders are
        // compared rather than literals.
        const QString where = r.run.sql.text().mid(r.run.sql.text().indexOf("  WHERE "));
        EXPECT_TRUE(where.startsWith(QString::fromUtf8(c.run))) << where.toStdString();

        // Read back from the definition, the rows are the user's, without the generation's pair.
        const auto lookup = [&j](const QString &name) -> FieldPtr {
            for (const FieldPtr &f : j.all)
                if (f->FIELD_NAME == name)
                    return f;
            return nullptr;
        };
        // The first 8 characters are "  WHERE ". Parsing the rest must return exactly the user's
        // rows, dropping both the join condition and the bracket pair added around the filter.
        const std::vector<FilterRow> back = ParseWhereClause(r.statementLines[2].mid(8), lookup);
        ASSERT_EQ(back.size(), c.rows.size());
        for (size_t i = 0; i < back.size(); ++i)
            EXPECT_TRUE(back[i] == c.rows[i]) << i;
    }
}

TEST(FreeReportSql, JoinChainFollowsTheFirstRelationOnly)
{
    // The case is reached from the journal and refers to the client too; the client's fields
    // join through the journal's own relation, not through the case.
    FieldList all;
    for (const ReportField &f :
         {field("Klients", "O_ZURNALS.ISKLIENTS", "N", "N_KLIENTS.ISN"),
          field("Lieta", "O_ZURNALS.ISLIETA", "N", "N_LIETA.ISN"),
          field("Nosaukums", "N_KLIENTS.GNOS", "C"),
          field("Lietas klients", "N_LIETA.ISKLIENTS", "N", "N_KLIENTS.ISN")})
        all.push_back(std::make_shared<ReportField>(f));
    SqlBuilderState s;
    // The walk from N_KLIENTS takes the first field whose relation points into that table,
    // O_ZURNALS.ISKLIENTS, and ignores N_LIETA.ISKLIENTS. FromList ends every table name with ",
    // ".
    AddJoinChain(s, all, "N_KLIENTS.GNOS");
    EXPECT_EQ(s.WhereText, "O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN");
    EXPECT_EQ(s.FromList, "N_KLIENTS, O_ZURNALS, ");

    // A dictionary whose relations run in a circle ends the walk where it started.
    all.push_back(
            std::make_shared<ReportField>(field("Cikls", "N_KLIENTS.ISN", "N", "O_ZURNALS.ISN")));
    SqlBuilderState circle;
    AddJoinChain(circle, all, "N_KLIENTS.GNOS");
    EXPECT_EQ(circle.WhereText,
              "O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN AND N_KLIENTS.ISN = O_ZURNALS.ISN");

    // FROM compares whole names.
    SqlBuilderState from;
    // N_KLIENTS2 does not hide N_KLIENTS, a repeated name is added once, and an empty name adds
    // nothing.
    AddFromTable(from, "N_KLIENTS2");
    AddFromTable(from, "N_KLIENTS");
    AddFromTable(from, "N_KLIENTS");
    AddFromTable(from, "");
    EXPECT_EQ(from.FromList, "N_KLIENTS2, N_KLIENTS, ");

    // The table is the word before the dot, even inside a function call. A name with no dot gives
    // an empty table.
    EXPECT_EQ(TableOfField("O_ZURNALS.DATUMS"), "O_ZURNALS");
    EXPECT_EQ(TableOfField("UPPER(N_KLIENTS.GNOS)"), "N_KLIENTS");
    EXPECT_EQ(TableOfField("NOTHING"), "");
}

TEST(FreeReportSql, EachRelationJoinsOnce)
{
    // The join stands last in the text when the next field of the client asks for it.
    Journal j;
    ReportField regnr = field("Reģistrācijas numurs", "N_KLIENTS.REGNR", "C");
    j.all.push_back(std::make_shared<ReportField>(regnr));
    {
        SCOPED_TRACE("a column of the client and a filter on it");
        ReportChoices c = j.choices;
        c.columns = {entry(j.gnos)};
        c.filter = {condition(j.gnos, "Vienāds", QStringLiteral("SIA Ozols")), FilterRow{}};
        const BuiltReport r = buildReport(c, j.all);
        EXPECT_EQ(r.statementLines.value(2),
                  "  WHERE O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN AND ( N_KLIENTS.GNOS = 'SIA Ozols' "
                  ") ");
        // Only one N_KLIENTS.ISN in the running text means the join condition was added once, even
        // though a column and a filter both need the client.
        EXPECT_EQ(r.run.sql.text().count("N_KLIENTS.ISN"), 1) << r.run.sql.text().toStdString();
    }
    {
        SCOPED_TRACE("two columns of the client, then a filter on a third of its fields");
        ReportChoices c = j.choices;
        c.columns = {entry(j.datums), entry(j.gnos), entry(regnr)};
        c.filter = {condition(regnr, "Vienāds", QStringLiteral("4000")), FilterRow{}};
        const BuiltReport r = buildReport(c, j.all);
        EXPECT_EQ(r.statementLines.value(1), "  FROM O_ZURNALS, N_KLIENTS");
        EXPECT_EQ(r.statementLines.value(2),
                  "  WHERE O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN AND ( N_KLIENTS.REGNR = '4000' ) ");
        EXPECT_EQ(r.run.sql.text().count("N_KLIENTS.ISN"), 1) << r.run.sql.text().toStdString();
    }
}

TEST(FreeReportSql, SortEntriesThatAreNoColumnsAreLeftOut)
{
    Journal j;
    // ILGUMS is ticked for sorting but is no column, so it is dropped. The ticked CENA is third
    // among the columns, which gives "ORDER BY 3".
    j.choices.sort.push_back(entry(field("Cits", "O_ZURNALS.ILGUMS", "N"), true));
    j.choices.sort[2].checked = true;
    EXPECT_EQ(buildReport(j.choices, j.all).statementLines.last(), "  ORDER BY 3");
}

TEST(FreeReportDefinition, SeventeenLinesInWindows1257)
{
    testsupport::RecordingDialogs dialogs;
    QTemporaryDir dir;
    // The builder reports problems through the recording dialogs, so the message for a bad file
    // name can be checked at the end.
    FreeReportBuilder b(QStringLiteral("D_ZURNALS"), dialogs);
    Journal j;
    ReportChoices &c = b.choices();
    c = j.choices;
    c.sum[0].checked = true;
    c.sort[0].checked = true;
    c.columns[1].field.PixelWidth = 150;
    c.filter = {condition(j.gnos, "Vienāds", "Bērziņš"), FilterRow{}};
    c.head1 = QStringLiteral("Pārskats");
    c.head2 = QStringLiteral("a */ b");
    c.foot = QStringLiteral("Paraksts");
    c.decimals = QStringLiteral("2");
    c.pageFormat = 1;
    // The builder reads no dictionary here: the joins come from AllFields, which is empty.
    const QString path = dir.filePath("A.BRV");
    const QString text = b.BuildReportSql(path);
    const QByteArray expected = platform::toWin1257(
            QStringLiteral("/* SAKUMS=D_ZURNALS */\r\n"
                           "SELECT O_ZURNALS.DATUMS, N_KLIENTS.GNOS, SUM(O_ZURNALS.CENA)\r\n"
                           "  FROM O_ZURNALS, N_KLIENTS\r\n"
                           "  WHERE   N_KLIENTS.GNOS = 'Bērziņš'\r\n"
                           "  GROUP BY O_ZURNALS.DATUMS, N_KLIENTS.GNOS\r\n"
                           "  ORDER BY 1\r\n"
                           "/* PIXELS=0,150,0 */\r\n"
                           "/* HEAD_1=Pārskats */\r\n"
                           "/* HEAD_2=a * / b */\r\n"
                           "/* HEAD_3= */\r\n"
                           "/* FOOT=Paraksts */\r\n"
                           "/* DECIMAL=2 */\r\n"
                           "/* LAPA=1 */\r\n"
                           "/* SUMFLAG=0 */\r\n"
                           "/* STARPSUMFLAG=0 */\r\n"
                           "/* GROUPSTARPSUM= */\r\n"
                           "/* SUM_AR_STARPSUM= */\r\n"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), expected);
    // The returned text is only the statement, without the SAKUMS line or the setting lines.
    EXPECT_TRUE(text.startsWith("SELECT ")) << "only the statement lines run";
    EXPECT_FALSE(text.contains("/*"));

    // An empty path writes nothing, returns "-1" and shows one message.
    EXPECT_EQ(b.BuildReportSql(QString()), "-1");
    EXPECT_EQ(dialogs.messages(), QStringList{"Saraksta veidotāja faila vārds nav korekts !!!"});
}

TEST(FreeReportDefinition, WhereTextBackIntoRows)
{
    Journal j;
    const auto lookup = [&j](const QString &name) -> FieldPtr {
        for (const FieldPtr &f : j.all)
            if (f->FIELD_NAME == name)
                return f;
        return nullptr;
    };
    // The parse drops the leading join condition and turns ">=" back into "Lielāks vienāds". A
    // quoted value keeps its AND and brackets, with the doubled apostrophe undone. X.Y is not in
    // the dictionary, so lookup returns null and that condition yields no row.
    const std::vector<FilterRow> rows
            = ParseWhereClause("O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN AND  (  O_ZURNALS.CENA = 1 OR  "
                               "O_ZURNALS.CENA = 2 )  AND  "
                               "N_KLIENTS.GNOS IS NULL  AND  N_KLIENTS.GNOS = 'O''Brien AND ( Ko "
                               ")' AND O_ZURNALS.CENA >= 12.5 "
                               "AND X.Y = 1",
                               lookup);
    const std::vector<FilterRow> expected = {marker(OpenMarker),
                                             condition(j.cena, "Vienāds", "1"),
                                             marker(OrMarker),
                                             condition(j.cena, "Vienāds", "2"),
                                             marker(CloseMarker),
                                             condition(j.gnos, "IS NULL", QString()),
                                             condition(j.gnos, "Vienāds", "O'Brien AND ( Ko )"),
                                             condition(j.cena, "Lielāks vienāds", "12.5")};
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(rows[i] == expected[i])
                << i << ": " << rows[i].cells[0].toStdString() << "|"
                << rows[i].cells[1].toStdString() << "|" << rows[i].cells[2].toStdString();
    // splitItems splits only at commas outside parentheses, so SUM(B) stays one item.
    EXPECT_EQ(splitItems("A, SUM(B), C"), (QStringList{"A", "SUM(B)", "C"}));
}
