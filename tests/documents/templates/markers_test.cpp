/*
 * Tests marker replacement against two in-memory query results, through ReplaceInRange on a
 * StringRange and through ExpandTemplateText on plain text. Both paths use one MarkerContext that
 * holds the main rows, the second rows, a repeat-table count and the shared messages. Each test
 * gets fresh rows, and RecordingDialogs collects what either path reports, so every test checks
 * both the filled text and the messages. Range replacement evaluates nested markers, while text
 * expansion takes one marker at a time from left to right. The later tests cover failures, size
 * limits and locale, and the last one checks how the FetchedRows cursor moves.
 */
#include "documents/templates/markers.h"
#include "documents/words.h"
#include "tests/support/recordingdialogs.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace documents;

namespace {

// Main query: three invoice lines; second query: two expense lines.
FetchedRows mainRows()
{
    // Row 1 has a comma inside KLIENTS and a 450-character GARS. Row 2's KLIENTS holds '<', '['
    // and an unclosed FST(, so it can show that inserted text is not read as markup. Row 3's
    // KLIENTS is a string of markers, its SUMMA is not a number and its other fields are empty.
    return FetchedRows({QStringLiteral("KLIENTS"),
                        QStringLiteral("SUMMA"),
                        QStringLiteral("DATUMS"),
                        QStringLiteral("KOPSUMMA"),
                        QStringLiteral("CENA"),
                        QStringLiteral("DAUDZUMS"),
                        QStringLiteral("GARS")},
                       {{QStringLiteral("SIA Ozols, Rīga"),
                         QStringLiteral("1.5"),
                         QStringLiteral("05.12.2022"),
                         QStringLiteral("121"),
                         QStringLiteral("2.5"),
                         QStringLiteral("3"),
                         QString(450, QLatin1Char('x'))},
                        {QStringLiteral("<X> [A] FST("),
                         QStringLiteral("2.25"),
                         QStringLiteral("06.12.2022"),
                         QStringLiteral("0"),
                         QStringLiteral("1"),
                         QStringLiteral("1"),
                         QString()},
                        {QStringLiteral("FLA(1,2) ### SUM<SUMMA> DatLat(tek_dat) SumLat(1,)"),
                         QStringLiteral("nav"),
                         QString(),
                         QString(),
                         QString(),
                         QString(),
                         QString()}});
}

// Shares KLIENTS with the main rows but alone has SUMMA2, so a test can see which query a field
// was read from. SUMMA2 adds up to 30.
FetchedRows secondRows()
{
    return FetchedRows({QStringLiteral("SUMMA2"), QStringLiteral("KLIENTS")},
                       {{QStringLiteral("10"), QStringLiteral("Otrais")},
                        {QStringLiteral("20"), QStringLiteral("Otrais B")}});
}

struct Markers : ::testing::Test
{
    FetchedRows main = mainRows();
    FetchedRows second = secondRows();
    CallMessages messages;
    // Aggregate order is main rows, second rows, repeat-table count, then messages. The members it
    // points to are declared above it, so they are built first. With a count of 0, a field found
    // in the main rows is taken from there.
    MarkerContext context{&main, &second, 0, &messages};
    testsupport::RecordingDialogs dialogs;

    // Fills a copy of text and returns what the range holds afterwards. Every call shares the
    // fixture's context, so messages build up across calls within one test.
    QString range(const QString &text)
    {
        StringRange r(text);
        ReplaceInRange(context, r);
        return r.text();
    }
};

struct Case
{
    const char *text;
    QString expected;
};

TEST_F(Markers, RangeReplacementFillsEveryMarkerKind)
{
    // FST counts characters from the start of the whole argument text, comma included. So
    // FST(abc,5) keeps "abc,5", and FST(<KLIENTS>,10) keeps "SIA Ozols;" once the value's comma
    // has become ';'. FFL rounds half away from zero and uses only the whole part of its digit
    // count, so FFL(2.75,1.9) gives 2.8. Division by zero gives 0.00 and an empty FLA argument
    // counts as zero. SUM<SUMMA> adds 1.5 and 2.25 and skips row 3's non-number. Field names match
    // whatever their case.
    const Case cases[] = {
            {"FST(<KLIENTS>,10)", QStringLiteral("SIA Ozols;")},
            {"FST(abc,5)", QStringLiteral("abc,5")},
            {"FST(abc,2)", QStringLiteral("ab")},
            {"FST(abc,-1)", QString()},
            {"FFL(1234567.89,2)", QStringLiteral("1234567.89")},
            {"FFL(0.125,2)", QStringLiteral("0.13")},
            // The decimal value rounds, as amounts do: never through single precision.
            {"FFL(150000.01,2)", QStringLiteral("150000.01")},
            {"FFL(150000.10,2)", QStringLiteral("150000.10")},
            {"FFL(15.425,2)", QStringLiteral("15.43")},
            {"FFL(1.005,2)", QStringLiteral("1.01")},
            {"FFL(-2.675,2)", QStringLiteral("-2.68")},
            {"FFL(-0.001,2)", QStringLiteral("0.00")},
            {"FFL(999999999999.995,2)", QStringLiteral("1000000000000.00")},
            {"FFL(1e20,2)", QStringLiteral("100000000000000000000.00")},
            {"FFL(0.1,18)", QStringLiteral("0.100000000000000000")},
            {"FFL(7,0)", QStringLiteral("7")},
            {"FFL(-2.5,0)", QStringLiteral("-3")},
            {"FFL(2.75,1.9)", QStringLiteral("2.8")},
            {"FLD(10,4)", QStringLiteral("2.5")},
            {"FLD(10,0)", QStringLiteral("0.00")},
            {"FLA(,3)", QStringLiteral("3")},
            {"FLA(5)", QStringLiteral("5")},
            {"FLS(1, 3)", QStringLiteral("-2")},
            {"FLA(FLM(2,3),1)", QStringLiteral("7")},
            {"FFL(FLM(<CENA>,<DAUDZUMS>),2)", QStringLiteral("7.50")},
            {"SUM<SUMMA>", QStringLiteral("3.75")},
            {"SUM<NAV>", QStringLiteral("0")},
            {"Nr. ###", QStringLiteral("Nr. 1")},
            {"DatLat(<DATUMS>)", QStringLiteral("2022. gada 05. decembrī")},
            {"DatLat(nav datums)", QString()},
            {"SumLat(<KOPSUMMA>,EUR)", AmountInWordsLatvian(121, QStringLiteral("EUR"), QString())},
            {"SumEng(100,)", AmountInWordsEnglish(100, QStringLiteral("EUR"), QString())},
            {"a GROUP<KLIENTS>b", QStringLiteral("a b")},
            {"<klients>", QStringLiteral("SIA Ozols, Rīga")},
            {"<GARS>", QString(450, QLatin1Char('x'))},
            {"<SUMMA2> <KLIENTS>", QStringLiteral("10 SIA Ozols, Rīga")},
            {"<SUMMA> / SUM<SUMMA>", QStringLiteral("1.5 / 3.75")},
    };
    for (const Case &c : cases) {
        // Puts the cursor back on record 1 before each case, so no case depends on where an
        // earlier one left it.
        main.first();
        EXPECT_EQ(range(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
    // SUM<NAV> giving 0 and DatLat on a non-date giving empty text both pass without a message.
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
}

TEST_F(Markers, RangeReplacementReadsTheQueryOfItsTable)
{
    // With a count of 2 the second rows are tried first. KLIENTS becomes "Otrais" and ### becomes
    // the second rows' record number. SUMMA is absent from the second rows, so it still comes from
    // the main rows, and SUM<SUMMA2> adds 10 and 20.
    context.repeatTableCount = 2;
    EXPECT_EQ(range(QStringLiteral("<KLIENTS>|<SUMMA>|SUM<SUMMA>|SUM<SUMMA2>|###")),
              QStringLiteral("Otrais|1.5|3.75|30|1"));
    // Moving the second rows, not the main ones, changes ### from 1 to 2.
    second.next();
    EXPECT_EQ(range(QStringLiteral("###")), QStringLiteral("2"));
}

TEST_F(Markers, InsertedValuesAreNeverReadAsMarkers)
{
    // On record 2 the inserted value keeps its '<', '[' and 'FST(' as plain text, and ### gives 2.
    main.next();
    EXPECT_EQ(range(QStringLiteral("«<KLIENTS>» ###")), QStringLiteral("«<X> [A] FST(» 2"));
    main.next();
    // Record 3's KLIENTS is itself a row of markers, and both paths must return it unchanged.
    const QString value = main.text(0);
    EXPECT_EQ(range(QStringLiteral("<KLIENTS>")), value);
    EXPECT_EQ(ExpandTemplateText(context, QStringLiteral("<KLIENTS>")), value);
    // An outer marker takes a value as its argument, and the value's ")" does not end it.
    EXPECT_EQ(range(QStringLiteral("FST(<KLIENTS>,8)")), QStringLiteral("FLA(1;2)"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(Markers, RangeFailuresAreReportedOnceAndTheWorkGoesOn)
{
    // A missing field is replaced by nothing and the work goes on past it. NAV appears three times
    // across two calls, yet its message is shown once.
    EXPECT_EQ(range(QStringLiteral("a <NAV> b <NAV> c")), QStringLiteral("a  b  c"));
    EXPECT_EQ(range(QStringLiteral("x <NAV>")), QStringLiteral("x "));
    EXPECT_EQ(range(QStringLiteral("a < b")), QStringLiteral("a < b"));
    // A function marker with a bad argument leaves the rest of the range untouched. The ### after
    // FLA(x,1) stays, and in the next case <SUMMA> before FST(ab,c) is filled while the ### after
    // it is not.
    EXPECT_EQ(range(QStringLiteral("FLA(x,1) ###")), QStringLiteral("FLA(x,1) ###"));
    EXPECT_EQ(range(QStringLiteral("<SUMMA> FST(ab,c) ###")), QStringLiteral("1.5 FST(ab,c) ###"));
    EXPECT_EQ(range(QStringLiteral("FLA(1,2")), QStringLiteral("FLA(1,2"));
    EXPECT_EQ(dialogs.messages(),
              QStringList({QStringLiteral("Kļūda!!!! Lauks \"NAV\" nav atrasts"),
                           QStringLiteral("Kļūda!!!! \"<\" bez \">\""),
                           QStringLiteral("Kļūda!!!!! \"x\" nav skaitlis"),
                           QStringLiteral("Kļūda!!!!! \"c\" nav vesels skaitlis"),
                           QStringLiteral("Kļūda!!!!! FLA( bez \")\"")}));
}

TEST_F(Markers, TextExpansionKnowsItsOwnMarkers)
{
    main.next();
    const Case cases[] = {
            {"<SUMMA>;SUM<SUMMA>;###", QStringLiteral("2.25;3.75;2")},
            {"FLA(<SUMMA>,1) FLS(1,<SUMMA>) FFL(<CENA>,2)", QStringLiteral("3.25 -1.25 1.00")},
            {"FST(<DATUMS>,2)", QStringLiteral("06")},
            {"FLM(2,3) FLD(1,2) DatLat(<DATUMS>)",
             QStringLiteral("FLM(2,3) FLD(1,2) DatLat(06.12.2022)")},
            {"GROUP<KLIENTS>", QStringLiteral("GROUP<X> [A] FST(")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpandTemplateText(context, QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(Markers, TextExpansionFailures)
{
    // Text expansion also blanks a missing field and leaves a lone '<' as written. Its messages
    // start with one or two exclamation marks instead of four or five.
    EXPECT_EQ(ExpandTemplateText(context, QStringLiteral("a <NAV> <SUMMA>")),
              QStringLiteral("a  1.5"));
    EXPECT_EQ(ExpandTemplateText(context, QStringLiteral("a < b")), QStringLiteral("a < b"));
    // Nesting is unknown here: the text stays as it was.
    EXPECT_EQ(ExpandTemplateText(context, QStringLiteral("FLA(FLM(2,3),1) <SUMMA>")),
              QStringLiteral("FLA(FLM(2,3),1) 1.5"));
    // Arguments are taken exactly as written between commas. " 1", with its leading blank, is not
    // an integer, and neither is 2.5 as a digit count in the next case, so both markers stay as
    // they were.
    EXPECT_EQ(ExpandTemplateText(context, QStringLiteral("x FST(ab, 1) y")),
              QStringLiteral("x FST(ab, 1) y"));
    EXPECT_EQ(ExpandTemplateText(context, QStringLiteral("FFL(1,2.5)")),
              QStringLiteral("FFL(1,2.5)"));
    EXPECT_EQ(dialogs.messages(),
              QStringList({QStringLiteral("Kļūda! Lauks \"NAV\" nav atrasts"),
                           QStringLiteral("Kļūda! \"<\" bez \">\""),
                           QStringLiteral("Kļūda!! \"FLM(2\" nav skaitlis"),
                           QStringLiteral("Kļūda!! \" 1\" nav vesels skaitlis"),
                           QStringLiteral("Kļūda!! \"2.5\" nav vesels skaitlis")}));
}

TEST_F(Markers, HostileTextsEndAtOnce)
{
    // Wraps "1,1" in depth FLA( openings and the same number of closing brackets. At depth 32 the
    // result is 2.
    const auto nestedAdd = [](int depth) {
        return QStringLiteral("FLA(").repeated(depth) + QStringLiteral("1,1")
               + QString(depth, QLatin1Char(')'));
    };
    // Within the limits the work is done; beyond them the range stays as it was.
    EXPECT_EQ(range(nestedAdd(32)), QStringLiteral("2"));
    EXPECT_EQ(range(QStringLiteral("<SUMMA>").repeated(1000)),
              QStringLiteral("1.5").repeated(1000));
    // Depth 33, very deep or unclosed nesting, 1001 markers and 200000 flat markers all leave the
    // range unchanged. The five refusals produce only the two messages below.
    const QString refused[] = {nestedAdd(33),
                               nestedAdd(200'000),
                               QStringLiteral("FLA(").repeated(200'000),
                               QStringLiteral("<SUMMA>").repeated(1001),
                               QStringLiteral("FLA(1,2) ").repeated(200'000)};
    for (const QString &text : refused)
        EXPECT_EQ(range(text), text) << text.left(40).toStdString();
    EXPECT_EQ(dialogs.messages(),
              QStringList({QStringLiteral(
                                   "Kļūda!!!!! marķieri ielikti cits citā dziļāk par 32 līmeņiem"),
                           QStringLiteral("Kļūda!!!!! vienā vietā vairāk nekā 1000 marķieru")}));

    // Text expansion works each marker once, from left to right.
    EXPECT_EQ(ExpandTemplateText(context, QStringLiteral("<SUMMA>#").repeated(200'000)),
              QStringLiteral("1.5#").repeated(200'000));
    // Each FST(ab,1)### becomes "a1": the first character, then record number 1.
    EXPECT_EQ(ExpandTemplateText(context, QStringLiteral("FST(ab,1)###").repeated(200'000)),
              QStringLiteral("a1").repeated(200'000));
    EXPECT_EQ(ExpandTemplateText(context, QStringLiteral("<").repeated(200'000)),
              QStringLiteral("<").repeated(200'000));
    const QString nested = nestedAdd(200'000);
    EXPECT_EQ(ExpandTemplateText(context, nested), nested);
    // The first two messages come from the refused ranges. The 200000 lone '<' give one message,
    // and the deep nesting gives one whose quoted text is cut short with an ellipsis.
    EXPECT_EQ(
            dialogs.messages().mid(2),
            QStringList({QStringLiteral("Kļūda! \"<\" bez \">\""),
                         QStringLiteral("Kļūda!! \"FLA(FLA(FLA(FLA(FLA(FLA(FLA(FLA(FLA(FLA(FLA(FLA("
                                        "FLA(FLA(FLA(…\" nav skaitlis")}));
}

TEST_F(Markers, NumbersUseAPointWhateverTheLocale)
{
    // Keeps the default locale so it can be restored. The EXPECT checks do not stop the test, so
    // the restore still runs if one of them fails.
    const QLocale former;
    QLocale::setDefault(QLocale(QLocale::Latvian, QLocale::Latvia));
    EXPECT_EQ(range(QStringLiteral("FLD(10,4) FFL(1.5,1) SUM<SUMMA>")),
              QStringLiteral("2.5 1.5 3.75"));
    // Under the Latvian default, which writes one and a half as 1,5, FLA(1,5,1) is still left as
    // written rather than read as 1.5.
    EXPECT_EQ(range(QStringLiteral("FLA(1,5,1)")), QStringLiteral("FLA(1,5,1)"));
    QLocale::setDefault(former);
}

TEST(FetchedRowsCursor, StaysOnTheLastRecordAtTheEnd)
{
    // Starts on record 1. Two next() calls on two rows reach the end, and recNo and text stay on
    // the last record.
    FetchedRows rows({QStringLiteral("A")}, {{QStringLiteral("1")}, {QStringLiteral("2")}});
    EXPECT_EQ(rows.recNo(), 1);
    rows.next();
    rows.next();
    EXPECT_TRUE(rows.eof());
    EXPECT_EQ(rows.recNo(), 2);
    EXPECT_EQ(rows.text(0), QStringLiteral("2"));
    // With no records the rows are at the end at once, with record number 0 and empty text for
    // column 0.
    FetchedRows empty({QStringLiteral("A")}, {});
    EXPECT_TRUE(empty.eof());
    EXPECT_EQ(empty.recNo(), 0);
    EXPECT_EQ(empty.text(0), QString());
}

} // namespace
