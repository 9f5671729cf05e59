/*
 * Tests the report designer host. LoadDesignerData fills the host's sample table from a query.
 * Labels in a report attached to the host then print amounts and dates in words when their names
 * ask for it. Each test creates the global host in its fixture and resets it afterwards, and
 * printed() attaches a label report to whichever host is current. Further cases cover how sample
 * values are typed, reloads and failures, bound parameters, and previews that keep their host
 * alive and can write a PDF.
 */
#include "reports/dizaineris.h"

#include "documents/words.h"
#include "platform/report/layoutfile.h"
#include "platform/report/preview.h"
#include "tests/support/docxwriter.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reports;

namespace {

// One row with an amount, its currency in VALUTA, and a date string; several tests reuse it.
const fb::Sql wordsSample
        = fb::Sql("SELECT 342.00 KOPSUMMA, 'EUR' VALUTA, '01.01.2016' DATUMS FROM RDB$DATABASE");

// One detail band of labels: name -> caption.
std::unique_ptr<report::Report> labelReport(const QList<QPair<QString, QString>> &labels)
{
    auto r = std::make_unique<report::Report>();
    report::Band &detail = r->addBand(report::BandKind::Detail, QStringLiteral("Detalas1"), 8);
    double y = 0;
    for (const auto &[name, caption] : labels)
        detail.addLabel(name, caption, QRectF(0, y++, 150, 1));
    return r;
}

// What each label printed, over the current host's data.
QStringList printed(const QList<QPair<QString, QString>> &labels)
{
    auto r = labelReport(labels);
    // attach hands the report the host's data, so prepare prints over the loaded rows.
    DizainerisF->host->attach(*r);
    const report::Document doc = r->prepare();
    QStringList out;
    for (const auto &label : labels)
        out << doc.itemTexts(label.first).join(u'|');
    return out;
}

struct HostTest : ::testing::Test
{
    // f is built before the constructor body runs, so the session exists when the host is created.
    HostTest() { CreateDesignerHost(); }
    ~HostTest() override { DizainerisF.reset(); }
    SessionFixture f;
};

} // namespace

TEST_F(HostTest, WordLabelsFillByNameAndLeaveTheRestAlone)
{
    LoadDesignerData(wordsSample);
    // The sample row's VALUTA supplies the currency, here EUR.
    const QString sum = AmountInWordsLatvian(342, QStringLiteral("EUR"), QString());
    struct Case
    {
        const char *name;
        const char *caption;
        QString expected;
    };
    // A name of the form Sum or Dat, then a language, then an optional digit up to 5, then an
    // optional Expr, makes a word label. Without Expr the caption names a field whose value is
    // spelled out. With Expr the caption itself is the number or date.
    const Case cases[] = {
            {"SumLat", "KOPSUMMA", sum},
            {"SumLat5", "KOPSUMMA", sum},
            {"SumEngEurExpr", "12.5", AmountInWordsEnglish(12.5, QStringLiteral("EUR"), {})},
            {"DatLat", "DATUMS", DateInWordsLatvian(QStringLiteral("01.01.2016"))},
            {"DatLatExpr", "31.12.2020", DateInWordsLatvian(QStringLiteral("31.12.2020"))},
            {"DatRus2", "DATUMS", DateInWordsRussian(QStringLiteral("01.01.2016"))},
            // No word label by name: a digit above 5, "Eur" after "Expr", "Eur" in a date.
            {"SumLat6", "KOPSUMMA", QStringLiteral("KOPSUMMA")},
            {"SumLat0", "KOPSUMMA", QStringLiteral("KOPSUMMA")},
            {"SumLatExprEur", "12", QStringLiteral("12")},
            {"DatLatEur", "DATUMS", QStringLiteral("DATUMS")},
            // Captions that name no field or are no number or date stay.
            {"SumLat1", "NAV_TADA", QStringLiteral("NAV_TADA")},
            {"SumLatExpr", "divpadsmit", QStringLiteral("divpadsmit")},
            {"DatEngExpr", "nav datums", QStringLiteral("nav datums")},
            {"DatSwe", "NAV_TADA", QStringLiteral("NAV_TADA")},
    };
    QList<QPair<QString, QString>> labels;
    for (const Case &c : cases)
        labels << qMakePair(QString::fromLatin1(c.name), QString::fromUtf8(c.caption));
    const QStringList got = printed(labels);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // This guards against a case passing only because both sides are empty.
        EXPECT_FALSE(cases[i].expected.isEmpty());
        EXPECT_EQ(got.at(i), cases[i].expected) << cases[i].name;
    }
}

TEST_F(HostTest, WithoutCurrencyAmountsStayAndAFieldWithNoDateGoesEmpty)
{
    // There is no VALUTA column, so SumLat keeps its caption while SumLatEur supplies its own
    // currency. An empty DATUMS, or a text field under a date label, prints nothing.
    LoadDesignerData(fb::Sql("SELECT 342.00 KOPSUMMA, '' DATUMS, 'x' TEKSTS FROM RDB$DATABASE"));
    EXPECT_EQ(printed({{QStringLiteral("SumLat"), QStringLiteral("KOPSUMMA")},
                       {QStringLiteral("SumLatEur"), QStringLiteral("KOPSUMMA")},
                       {QStringLiteral("DatLat"), QStringLiteral("DATUMS")},
                       {QStringLiteral("DatLat1"), QStringLiteral("TEKSTS")}}),
              (QStringList{QStringLiteral("KOPSUMMA"),
                           AmountInWordsLatvian(342, QStringLiteral("EUR"), {}),
                           QString(),
                           QString()}));
}

TEST_F(HostTest, EachDetailRecordPrintsItsOwnWords)
{
    LoadDesignerData(fb::Sql("SELECT 1.00 S, 'EUR' VALUTA FROM RDB$DATABASE UNION ALL "
                             "SELECT 2.00 S, 'USD' VALUTA FROM RDB$DATABASE"));
    // Each detail row takes its own currency: 1 in EUR, then 2 in USD.
    const QString words = printed({{QStringLiteral("SumEng"), QStringLiteral("S")}}).first();
    EXPECT_EQ(words,
              AmountInWordsEnglish(1, QStringLiteral("EUR"), {}) + u'|'
                      + AmountInWordsEnglish(2, QStringLiteral("USD"), {}));
}

TEST_F(HostTest, SampleValuesKeepNumbersAsNumbersAndTheRestAsText)
{
    LoadDesignerData(
            fb::Sql("SELECT CAST(5 AS INTEGER) I, CAST(1.5 AS DOUBLE PRECISION) F, 2.50 N,"
                    " CAST(7 AS BIGINT) B, CAST('2020-12-31' AS DATE) D, CAST(NULL AS INTEGER) Z"
                    " FROM RDB$DATABASE"));
    const report::DataTable &t = DizainerisF->host->DizainierisDataSet;
    ASSERT_EQ(t.rowCount(), 1);
    // Integers and doubles keep their types. NUMERIC 2.50 and BIGINT 7 become text as written, a
    // DATE becomes dd.MM.yyyy text, and NULL stays null.
    EXPECT_EQ(t.field(0).type, report::FieldType::Integer);
    EXPECT_EQ(t.field(1).type, report::FieldType::Float);
    EXPECT_EQ(t.field(2).type, report::FieldType::Text);
    EXPECT_EQ(t.value(0, 0), QVariant(5));
    EXPECT_EQ(t.value(0, 1), QVariant(1.5));
    EXPECT_EQ(t.value(0, 2), QVariant(QStringLiteral("2.50")));
    EXPECT_EQ(t.value(0, 3), QVariant(QStringLiteral("7")));
    EXPECT_EQ(t.value(0, 4), QVariant(QStringLiteral("31.12.2020")));
    EXPECT_TRUE(t.value(0, 5).isNull());
}

TEST_F(HostTest, ASecondLoadHoldsOnlyItsOwnFieldsAndRowsAndAFailureLeavesAnEmptyTable)
{
    LoadDesignerData(wordsSample);
    // The second load replaces the first load's fields and rows.
    LoadDesignerData(fb::Sql("SELECT RDB$RELATION_ID ID FROM RDB$DATABASE UNION ALL "
                             "SELECT RDB$RELATION_ID FROM RDB$DATABASE"));
    const report::DataTable &t = DizainerisF->host->DizainierisDataSet;
    ASSERT_EQ(t.fields().size(), 1);
    EXPECT_EQ(t.field(0).name, QStringLiteral("ID"));
    EXPECT_EQ(t.rowCount(), 2);

    // The recorded dialogs catch the error message. After the failure the table is emptied rather
    // than left holding the previous load.
    testsupport::RecordingDialogs dialogs;
    LoadDesignerData(fb::Sql("SELECT NAV_TADA FROM RDB$DATABASE"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains(QStringLiteral("NAV_TADA")));
    EXPECT_TRUE(t.fields().isEmpty());
    EXPECT_EQ(t.rowCount(), 0);
}

TEST_F(HostTest, ValuesAreBoundNotPastedIn)
{
    // The value reaches the query as a bound parameter and comes back unchanged.
    LoadDesignerData(fb::Sql("SELECT CAST(:NOS AS VARCHAR(40)) NOS FROM RDB$DATABASE"),
                     {{QStringLiteral("NOS"), QStringLiteral("O'Brien'; DROP TABLE X")}});
    EXPECT_EQ(DizainerisF->host->DizainierisDataSet.value(0, 0).toString(),
              QStringLiteral("O'Brien'; DROP TABLE X"));
}

TEST_F(HostTest, PreviewWritesAPdfOnlyWhenNamedAndKeepsItsHostAlive)
{
    QTemporaryDir dir;
    const QString layout = dir.filePath(QStringLiteral("Rekins.QR2"));
    report::saveLayout(*labelReport({{QStringLiteral("SumLat"), QStringLiteral("KOPSUMMA")}}),
                       layout);
    LoadDesignerData(wordsSample);
    std::weak_ptr<TDizaineris> first = DizainerisF->host;

    // An empty PDF name writes no file, so only the layout remains in the directory.
    report::ReportPreview *quiet = PreviewReportFile(layout, QString());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Rekins.QR2")});
    EXPECT_EQ(quiet->document().itemTexts(QStringLiteral("SumLat")),
              QStringList{AmountInWordsLatvian(342, QStringLiteral("EUR"), {})});

    // A new host does not end the earlier one while its preview is open.
    CreateDesignerHost();
    EXPECT_FALSE(first.expired());
    delete quiet;
    EXPECT_TRUE(first.expired());

    // The PDF check needs the external pdftotext tool. Without it, the rest of the test is
    // skipped.
    if (!testsupport::hasPdfToText())
        GTEST_SKIP() << "pdftotext is missing";
    LoadDesignerData(wordsSample);
    const QString pdf = dir.filePath(QStringLiteral("Rekins.pdf"));
    // The PDF is written during the call, so the returned preview is deleted at once.
    delete PreviewReportFile(layout, pdf);
    EXPECT_TRUE(testsupport::pdfText(pdf).simplified().contains(
            AmountInWordsLatvian(342, QStringLiteral("EUR"), {}).simplified()));
}

TEST_F(HostTest, ABadLayoutIsRefusedWithItsMessage)
{
    QTemporaryDir dir;
    const QString layout = dir.filePath(QStringLiteral("Slikts.QR2"));
    QFile file(layout);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The layout reader cannot load these few bytes, so the preview call throws platform::Error
    // instead of returning.
    file.write("TPF0\x0bTQuickRep");
    file.close();
    EXPECT_THROW(PreviewReportFile(layout, QString()), platform::Error);
}
