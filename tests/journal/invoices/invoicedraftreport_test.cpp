/*
 * Tests the invoice-draft report and the invoice-form editor's sample query against a fixture
 * database. ReportDraftFixture adds a client, a case and a contract, then entries at price 100
 * with an agent per entry; selection() limits the journal to April 2024. The tests check the
 * report rows' formatted totals and how MakeInvoiceDraftReport picks a layout: a path kept under
 * Key, a chosen file, the shipped file or an office's own copy. They also check that it opens one
 * preview per case and that a PDF of the shipped layout shows each amount with a decimal comma.
 * OwnHome must be built before the fixture so that HOME is restored only after the fixture is
 * gone.
 */
#include "app/invoicehooks.h"
#include "documents/templates/folders.h"
#include "journal/invoices/invoicedraftreport.h"
#include "platform/registry.h"
#include "platform/report/export.h"
#include "platform/report/layoutfile.h"
#include "platform/report/preview.h"
#include "reports/dizaineris.h"
#include "tests/journal/invoices/documentfixture.h"
#include "tests/support/docxwriter.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reports;

namespace {

// An office's own templates folder of this process alone: the tests of the shipped layout run at
// once in several processes, and one makes and removes an own copy there.
struct OwnHome
{
    // home is set in its initializer before this body runs, so it holds the HOME from before the
    // change.
    OwnHome() { qputenv("HOME", dir.path().toUtf8()); }
    // The destructor body runs before the members are destroyed, so HOME is reset while the
    // temporary folder still exists.
    ~OwnHome() { qputenv("HOME", home); }
    QTemporaryDir dir;
    QByteArray home = qgetenv("HOME");
};

// Registry key that holds the layout path kept by MakeInvoiceDraftReport, under the value name
// RekinaProjektaFailsQR2.
const QString Key = QStringLiteral("Software\\OSTRELM\\Corvantis\\o_zurnalsEdit");

struct ReportDraftFixture : DocumentFixture
{
    ReportDraftFixture()
    {
        connectDesignerHost(); // as the start-up does
        client = data.addClient("SIA Ozols");
        caseKey = data.addCase(client, "Strīds");
        contract = data.addContract(client, "L-1");
        // Commits while keeping the transaction open, so later inserts can use it and the code
        // under test reads committed rows.
        tran().commitRetaining();
    }
    // Collects guards first, because deleting one preview may delete others; QPointer turns those
    // into null, and deleting null does nothing.
    ~ReportDraftFixture()
    {
        // Closing one preview may release its host and the host's other previews with it.
        QList<QPointer<QWidget>> previews;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<report::ReportPreview *>(w))
                previews << w;
        for (const QPointer<QWidget> &w : previews)
            delete w.data();
        // Reset after the previews are gone, since a preview may belong to the host it holds.
        DizainerisF.reset();
    }
    // Each call adds a new N_AGENTS row, even when the initials repeat. The price is 100, so 2
    // hours give 200 of services; a discount of -10 shows as a 10% discount.
    int addEntry(double hours, double discount = 0, const QString &initials = "PO", int service = 0)
    {
        const int e = data.addEntry({.client = client,
                                     .caseKey = caseKey,
                                     .contract = contract,
                                     .service = service,
                                     .hours = hours,
                                     .price = 100,
                                     .discount = discount});
        // RETURNING ISN gives the new agent's key, which is then set on the entry.
        const int agent = data.insert("INSERT INTO N_AGENTS (UZVARDS, VARDS, INOS) VALUES ('A', "
                                      "'B', :I) RETURNING ISN",
                                      {{"I", initials}});
        exec("UPDATE O_ZURNALS SET ISAGENTS = :A WHERE ISN = :E", {{"A", agent}, {"E", e}});
        tran().commitRetaining();
        return e;
    }
    core::BoundSql selection()
    {
        journal::JournalFilter filter;
        filter.from = {2024, 4, 1};
        filter.to = {2024, 4, 30};
        return journal::journalConditions(filter, core::VisibleAgents{});
    }
    // Builds a one-band layout with a label bound to KLIENTS and saves it in the fixture's folder,
    // so a test can offer it as the chosen file.
    QString layout()
    {
        report::Report r;
        r.addBand(report::BandKind::Detail, "Detalas1", 8)
                .addLabel("Klients", "KLIENTS", QRectF(0, 0, 100, 1));
        const QString file = dir.filePath("RekinaProjekts.QR2");
        report::saveLayout(r, file);
        return file;
    }

    int client = 0, caseKey = 0, contract = 0;
};

// Three employees with 2+1+2 = 5 hours at 100 give 500 of services on each row. Less 10% (50) this
// is 450 net, with VAT 94,50. Less the 100 advance the total is 450+94,50-100 = 444,50.
TEST(InvoiceDraftReport, OneRowPerEmployeeWithDiscountAndAdvanceSideBySide)
{
    ReportDraftFixture f;
    f.addEntry(2, -10, "AA");
    f.addEntry(1, -10, "BB");
    f.addEntry(2, -10, "CC");
    // A second "AA" agent on an expense entry: the report still has three rows and no expense sum.
    f.addEntry(1, 0, "AA", f.data.expense); // expenses are not read
    // PARPALIKUMS 100 is the advance the report subtracts.
    f.exec("INSERT INTO O_APMAKS_HD (ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, SUMMA, "
           "PARPALIKUMS) VALUES (:K, 1, '2024-03-01', 'A1', 100, 100)",
           {{"K", f.client}});
    f.tran().commitRetaining();
    // The host must exist before LoadDesignerData fills its DizainierisDataSet.
    CreateDesignerHost();
    const core::BoundSql c = f.selection();
    const core::BoundSql q = journal::invoiceDraftReportQuery(f.session, f.client, f.caseKey, c);
    LoadDesignerData(q.sql, q.values);
    const report::DataTable &t = DizainerisF->host->DizainierisDataSet;
    // On failure, prints the messages the code under test showed, which tell why no rows came.
    ASSERT_EQ(t.rowCount(), 3) << f.dialogs.messages().join(" / ").toStdString();
    QStringList initials;
    for (int r = 0; r < 3; ++r) {
        initials << t.value(r, "INOS").toString();
        EXPECT_EQ(t.value(r, "PAKALPOJUMISUMMA").toString(), "500,00");
        EXPECT_EQ(t.value(r, "IZDEVUMISUMMA").toString(), "");
        EXPECT_EQ(t.value(r, "BEZPVNSUMMA").toString(), "450,00");
        EXPECT_EQ(t.value(r, "PVNKOPSUMMA").toString(), "94,50");
        EXPECT_EQ(t.value(r, "KOPSUMMA").toString(), "444,50");
        EXPECT_EQ(t.value(r, "ATLAIDE_TXT").toString(), "Atlaide/Discount 10%");
        EXPECT_DOUBLE_EQ(t.value(r, "ATLAIDESUMMA").toDouble(), 50);
        EXPECT_EQ(t.value(r, "AVANSS_TXT").toString(), "Avanss/Retainer");
        EXPECT_DOUBLE_EQ(t.value(r, "AVANSSSUMMA").toDouble(), 100);
        EXPECT_EQ(t.value(r, "ATLAIDESUMMA_TXT").toString(), "50,00");
        EXPECT_EQ(t.value(r, "AVANSSSUMMA_TXT").toString(), "100,00");
        EXPECT_EQ(t.value(r, "KOPA_STUNDAS").toString(), "5h 00 min");
    }
    initials.sort();
    EXPECT_EQ(initials, QStringList({"AA", "BB", "CC"}));
}

// The return value is the number of previews opened: 0 on failure, and one per case otherwise. The
// second case's entry gives the second preview.
TEST(InvoiceDraftReport, LayoutAskedKeptAndPreviewedPerCase)
{
    ReportDraftFixture f;
    f.addEntry(1);
    f.data.addEntry({.client = f.client,
                     .caseKey = f.data.addCase(f.client, "Otrā"),
                     .contract = f.contract});
    f.tran().commitRetaining();
    const QString layout = f.layout();

    // No layout kept and none shipped: asked for. A chosen file that is not there.
    const QString missing = "NavPiegadats.qr2";
    // The answered file does not exist, so the call fails after the dialog.
    f.dialogs.answerFile(f.dir.filePath("Nav.QR2"));
    EXPECT_EQ(journal::MakeInvoiceDraftReport(f.session, f.client, f.selection(), missing), 0);
    EXPECT_EQ(f.dialogs.shown()[0].text, "Izvēlaties rēķina projekta faila šablonu");
    EXPECT_EQ(f.dialogs.shown()[0].file.filter, "QR2 faili|*.QR2");
    EXPECT_EQ(f.dialogs.messages(), QStringList{"QR2 Fails nav atrodams !!!"});

    // Cancelled: the message names the file looked for.
    f.dialogs.clear();
    // An empty answer stands for Cancel.
    f.dialogs.answerFile(QString());
    EXPECT_EQ(journal::MakeInvoiceDraftReport(f.session, f.client, f.selection(), missing), 0);
    EXPECT_EQ(f.dialogs.messages(),
              QStringList{"Nav atrodams fails "
                          + QDir(documents::shippedTemplatesFolder()).filePath(missing)});

    // Chosen: kept, and a preview per case.
    f.dialogs.clear();
    f.dialogs.answerFile(layout);
    // Two cases, two previews, and the chosen path is written to the registry.
    EXPECT_EQ(journal::MakeInvoiceDraftReport(f.session, f.client, f.selection(), missing), 2);
    // One preview a case; closing one leaves the other open.
    const auto openPreviews = [] {
        QList<QWidget *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<report::ReportPreview *>(w) && w->isVisible())
                out << w;
        return out;
    };
    ASSERT_EQ(openPreviews().size(), 2);
    openPreviews().first()->close();
    // Runs pending deleteLater calls, so the check sees whether closing one preview took the other
    // with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openPreviews().size(), 1);
    EXPECT_TRUE(f.dialogs.messages().isEmpty());
    platform::Registry reg;
    ASSERT_TRUE(reg.openKey(Key, false));
    EXPECT_EQ(reg.readString("RekinaProjektaFailsQR2").value_or(""), layout);

    // The kept file gone: no dialog, its path named.
    QFile::remove(layout);
    f.dialogs.clear();
    EXPECT_EQ(journal::MakeInvoiceDraftReport(f.session, f.client, f.selection()), 0);
    EXPECT_EQ(f.dialogs.messages(), QStringList{"Nav atrodams fails " + layout});
    // A failed run leaves no O_PAVOUT_HD rows.
    EXPECT_EQ(f.count("O_PAVOUT_HD"), 0);
}

// A new database: the layout that ships prints the draft, with no question; an office's own
// copy takes its place.
TEST(InvoiceDraftReport, ShippedLayoutPrintsTheFirstDraftAndAnOwnCopyTakesItsPlace)
{
    // Declared before the fixture so that the temporary HOME outlives it.
    const OwnHome home;
    ReportDraftFixture f;
    QStandardPaths::setTestModeEnabled(true);
    const QString own = QDir(documents::ownTemplatesFolder()).filePath("RekinaProjekts.qr2");
    // Removes any own copy, so the shipped layout is used.
    QFile::remove(own);
    f.addEntry(2, -10, "AA");
    f.addEntry(1, -10, "BB");
    const auto preview = [&f] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<report::ReportPreview *>(w); p && p->isVisible())
                return p;
        return static_cast<report::ReportPreview *>(nullptr);
    };

    // Two employees with 2+1 = 3 hours give 300. Less 10% (30) this is 270, plus VAT 56,70, for a
    // total of 326,70 with no advance.
    EXPECT_EQ(journal::MakeInvoiceDraftReport(f.session, f.client, f.selection()), 1);
    EXPECT_TRUE(f.dialogs.shown().isEmpty()) << f.dialogs.messages().join(" / ").toStdString();
    ASSERT_NE(preview(), nullptr);
    const report::Document &doc = preview()->document();
    EXPECT_EQ(doc.itemTexts("lbVirsraksts"), QStringList{"RĒĶINA PROJEKTS"});
    EXPECT_EQ(doc.itemTexts("dbKlients"), QStringList{"SIA Ozols"});
    EXPECT_EQ(doc.itemTexts("dbInos"), QStringList({"AA", "BB"}));
    EXPECT_EQ(doc.itemTexts("dbStundas"), QStringList{"3h 00 min"});
    EXPECT_EQ(doc.itemTexts("dbPakalpojumi").value(0), "300,00");
    EXPECT_EQ(doc.itemTexts("dbAtlaideTxt"), QStringList{"Atlaide/Discount 10%"});
    EXPECT_EQ(doc.itemTexts("dbAtlaide"), QStringList{"30,00"});
    EXPECT_EQ(doc.itemTexts("dbKopsumma").value(0), "326,70");
    // The shipped file is not kept: a copy the office makes later is found.
    platform::Registry reg;
    // The key may not exist at all; either way no path may be kept, so a later own copy is not
    // hidden.
    EXPECT_FALSE(reg.openKey(Key, false) && reg.readString("RekinaProjektaFailsQR2").has_value());

    // Makes the own copy from the shipped layout with only the title changed, so the preview shows
    // which file was used.
    std::unique_ptr<report::Report> changed = report::loadLayout(
            QDir(documents::shippedTemplatesFolder()).filePath("RekinaProjekts.qr2"));
    changed->findItem("lbVirsraksts")->text = "BIROJA PROJEKTS";
    ASSERT_TRUE(QDir().mkpath(documents::ownTemplatesFolder()));
    report::saveLayout(*changed, own);
    preview()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(journal::MakeInvoiceDraftReport(f.session, f.client, f.selection()), 1);
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
    ASSERT_NE(preview(), nullptr);
    EXPECT_EQ(preview()->document().itemTexts("lbVirsraksts"), QStringList{"BIROJA PROJEKTS"});
    // Also checks that the own copy was written where the report found it.
    EXPECT_TRUE(QFile::remove(own));
}

// The shipped layout prints every amount of a draft, the discount and the advance too, with a
// decimal comma on any machine: one style on the page.
TEST(InvoiceDraftReport, ShippedLayoutPrintsEveryAmountWithADecimalComma)
{
    // Keeps the own templates folder per process, so removing the own copy cannot affect parallel
    // runs.
    const OwnHome home;
    ReportDraftFixture f;
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(QDir(documents::ownTemplatesFolder()).filePath("RekinaProjekts.qr2"));
    // 2 hours at 100 give 200, discount 20, net 180, VAT 37,80 and advance 100, for a total of
    // 180+37,80-100 = 117,80.
    f.addEntry(2, -10, "AA");
    f.exec("INSERT INTO O_APMAKS_HD (ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, SUMMA, "
           "PARPALIKUMS) VALUES (:K, 1, '2024-03-01', 'A1', 100, 100)",
           {{"K", f.client}});
    f.tran().commitRetaining();
    ASSERT_EQ(journal::MakeInvoiceDraftReport(f.session, f.client, f.selection()), 1);
    report::ReportPreview *preview = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<report::ReportPreview *>(w); p && p->isVisible())
            preview = p;
    ASSERT_NE(preview, nullptr);
    const QString pdf = f.dir.filePath("projekts.pdf");
    ASSERT_TRUE(report::exportPdf(preview->document(), pdf));
    const QString text = testsupport::pdfText(pdf);
    // pdfText gives an empty string when the text could not be read.
    ASSERT_FALSE(text.isEmpty()) << "pdftotext is needed";
    // Amounts, not the dates' day and month.
    static const QRegularExpression amount(QStringLiteral("(?<![\\d.,])\\d+[.,]\\d\\d(?![\\d.,])"));
    QStringList amounts;
    for (const QRegularExpressionMatch &m : amount.globalMatch(text))
        amounts << m.captured();
    // Sorted as strings, which puts "20,00" after "200,00"; an amount printed with a point would
    // differ from the expected list.
    amounts.sort();
    // Services, discount, net, VAT, advance and the total to pay.
    EXPECT_EQ(amounts, (QStringList{"100,00", "117,80", "180,00", "20,00", "200,00", "37,80"}))
            << text.toStdString();
}

// The invoice-form editor's sample data.
const char *const invoiceFields[] = {
        "KLIENTS",      "REGNR",         "PVNKODS",        "JURIDADRESE",      "DATUMS",
        "NUMURS",       "PERIODS",       "PERIODS_VARDI",  "LIGUMS_TXT",       "LIGUMS_GNOS",
        "LIETA_GNOS",   "INOS",          "KOPA_STUNDAS",   "PAKALPOJUMISUMMA", "IZDEVUMISUMMA",
        "BEZPVNSUMMA",  "PVNKOPSUMMA",   "KOPSUMMA",       "ATLAIDE_TXT",      "ATLAIDESUMMA",
        "AVANSS_TXT",   "AVANSSSUMMA",   "ZURNALS_DATUMS", "TXT_REKINA",       "CENA",
        "ILGUMSREKINA", "ILGUMSREKINAH", "SUMMA",          "ATLAIDESUMMA_TXT", "AVANSSSUMMA_TXT"};

// Rows with fixed keys that the sample query relies on: client 134, agents 5 and 6, case 193,
// contract 40, and services 30 (TIPS 0) and 31 (TIPS 1).
struct SampleRows
{
    explicit SampleRows(SessionFixture &f)
    {
        f.exec(fb::Sql("INSERT INTO N_KLIENTS (ISN, GNOS, REGNR, PVNKODS, JURIDADRESE)"
                       " VALUES (134, 'SIA Ozols', '40003', 'LV40003', 'Rīga')"));
        f.exec(fb::Sql("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS, INOS)"
                       " VALUES (5, 'Bērziņa', 'Anna', 'A.B.')"));
        f.exec(fb::Sql("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS, INOS)"
                       " VALUES (6, 'Kalns', 'Jānis', 'J.K.')"));
        f.exec(fb::Sql("INSERT INTO N_LIETA (ISN, ISKLIENTS, ISAGENTS, GNOS, NUMURS)"
                       " VALUES (193, 134, 5, 'Zemesgrāmata', 'L-7')"));
        f.exec(fb::Sql("INSERT INTO N_LIGUMS (ISN, ISKLIENTS, DATUMS, GNOS, NUMURS)"
                       " VALUES (40, 134, '01.01.2016', 'Līgums 1', '001')"));
        f.exec(fb::Sql("INSERT INTO N_PRGRUPA (ISN, GNOS) VALUES (2, 'Grupa')"));
        f.exec(fb::Sql("INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS, TIPS)"
                       " VALUES (30, 2, 'Konsultācija', 0)"));
        f.exec(fb::Sql("INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS, TIPS)"
                       " VALUES (31, 2, 'Nodeva', 1)"));
    }
};

// The date is read as dd.MM.yyyy. A null flag is stored as NULL, and any other value as its text.
void addSampleEntry(SessionFixture &f,
                    int isn,
                    int agent,
                    int service,
                    const char *date,
                    const char *excluded,
                    const char *invoiced)
{
    testsupport::addEntry(
            f.tran(),
            {.isn = isn,
             .client = 134,
             .caseKey = 193,
             .contract = 40,
             .agent = agent,
             .service = service,
             .day = QDate::fromString(QString::fromLatin1(date), QStringLiteral("dd.MM.yyyy")),
             .excluded = excluded ? QVariant(QString::fromLatin1(excluded)) : QVariant(),
             .invoiced = invoiced ? QVariant(QString::fromLatin1(invoiced)) : QVariant()});
}

// Column names in the order the query returns them.
QStringList columnNames(const fb::Query &q)
{
    QStringList names;
    for (const auto &c : q.columns())
        names << c.name;
    return names;
}

TEST(InvoiceFormEditor, SampleQueryGivesTheInvoiceFieldsInOrder)
{
    SessionFixture f;
    QStringList expected;
    for (const char *n : invoiceFields)
        expected << QString::fromLatin1(n);

    // Without the sample client: the fields alone.
    fb::Query empty(f.tran(), journal::sampleInvoiceQuery());
    empty.open();
    EXPECT_EQ(columnNames(empty), expected);
    EXPECT_TRUE(empty.eof());
    empty.close();

    SampleRows rows(f);
    addSampleEntry(f, 1, 5, 30, "03.02.2017", nullptr, nullptr);
    // Flags set to "F" still count, so the entry is grouped under A.B. with entry 1.
    addSampleEntry(f, 2, 5, 30, "04.02.2017", "F", "F");
    addSampleEntry(f, 3, 6, 30, "05.02.2017", nullptr, nullptr);
    addSampleEntry(f, 4, 6, 30, "06.02.2017", "T", nullptr);     // kept out of invoicing
    addSampleEntry(f, 5, 6, 30, "07.02.2017", nullptr, "T");     // invoiced already
    addSampleEntry(f, 6, 6, 31, "08.02.2017", nullptr, nullptr); // an expense
    addSampleEntry(f, 7, 6, 30, "02.01.2019", nullptr, nullptr); // after the period

    // ORDER BY 12 sorts by INOS, so the employee list comes in a fixed order.
    fb::Query q(f.tran(), journal::sampleInvoiceQuery() + QStringLiteral(" ORDER BY 12"));
    QStringList employees;
    for (const fb::Query &row : q.rows()) {
        employees << row.field("INOS").asString();
        EXPECT_EQ(row.field("KLIENTS").asString(), QStringLiteral("SIA Ozols"));
        EXPECT_EQ(row.field("NUMURS").asString(), QStringLiteral("L-7 Zemesgrāmata"));
        EXPECT_EQ(row.field("LIGUMS_GNOS").asString(), QStringLiteral("Līgums 1"));
        EXPECT_EQ(row.field("PERIODS_VARDI").asString(),
                  QStringLiteral("2016. gada janvāris-decembris"));
        EXPECT_EQ(row.field("TXT_REKINA").asString(), QStringLiteral("Zemes grāmata ..."));
        EXPECT_EQ(row.field("IZDEVUMISUMMA").asString(), QString());
        EXPECT_DOUBLE_EQ(row.field("SUMMA").asDouble(), 100.15);
        EXPECT_DOUBLE_EQ(row.field("ATLAIDESUMMA").asDouble(), 0.0);
    }
    // One row per contract, case and employee.
    EXPECT_EQ(employees, (QStringList{QStringLiteral("A.B."), QStringLiteral("J.K.")}));
}

} // namespace
