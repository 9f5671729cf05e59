/*
 * Tests for the invoice drafts and invoice documents: the file names drafts get, the totals,
 * discount and advance lines a draft shows, and that an invoice made and printed from the same
 * journal entries shows the same amounts. DraftFixture builds one client with one contract and
 * four templates recorded in the registry. It adds a helper for each step: adding cases and
 * entries, drafting over April 2024, reading the layout query's first row and printing a stored
 * invoice. AdvanceFixture adds advance payments and one-line invoices, and reduces each filled
 * document to its stated advance, the amount to pay and that amount in words. The helpers that
 * hand work to the code under test commit the transaction first, so that code reads the rows just
 * added.
 */
#include "journal/invoices/invoicedocument.h"
#include "journal/invoices/invoicedraftreport.h"
#include "journal/invoices/invoicedrafts.h"
#include "journal/invoices/invoicing.h"
#include "payments/received/paymentrules.h"
#include "platform/registry.h"
#include "tests/journal/invoices/documentfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <random>

#include <gtest/gtest.h>

namespace {

// The registry key under which the drafting code looks up its template paths; storeTemplates and
// EveryClientOfTheSelectionFromTheTwoTemplates write there.
const QString Key = QStringLiteral("Software\\OSTRELM\\Corvantis\\o_zurnalsEdit");
// The four registry value names, in the same order as the template names built in DraftFixture, so
// templates[i] is stored under Values[i].
const QStringList Values{"RekinaProjektaFailsArIzdevumiem",
                         "RekinaProjektaFailsArIzdevumiemArAtlaidi",
                         "RekinaProjektaFailsBezIzdevumiem",
                         "RekinaProjektaFailsBezIzdevumiemArAtlaidi"};

// One client with one contract and four templates written into the fixture's folder, plus helpers
// that add journal entries, make drafts and print invoices over 1 to 30 April 2024.
struct DraftFixture : DocumentFixture
{
    // Every template gets the same header fields and the same two lists of line fields, so the
    // only difference between them is the name each reports in its Šablons field.
    DraftFixture()
    {
        // The template each draft reports shows the choice made: BezIzdevumiem for services only
        // with no discount, ArIzdevumiemArAtlaidi for expenses and a discount.
        const char *names[] = {
                "ArIzdevumiem", "ArIzdevumiemArAtlaidi", "BezIzdevumiem", "BezIzdevumiemArAtlaidi"};
        for (int i = 0; i < 4; ++i)
            templates << writeTemplate(QString::fromLatin1(names[i]),
                                       {"KLIENTS",
                                        "DATUMS",
                                        "NUMURS",
                                        "PERIODS",
                                        "PERIODS_VARDI",
                                        "LIGUMS_TXT",
                                        "KOPA_STUNDAS",
                                        "PAKALPOJUMISUMMA",
                                        "IZDEVUMISUMMA",
                                        "BEZPVNSUMMA",
                                        "PVNKOPSUMMA",
                                        "KOPSUMMA",
                                        "ATLAIDE_TXT",
                                        "ATLAIDESUMMA"},
                                       {"TXT_REKINA", "INOS", "IlgumsRekinaH", "SUMMA"},
                                       {"TXT_REKINA2", "ILGUMS_REKINA", "SUMMA2"});
        client = data.addClient("SIA \"Ozols\"");
        contract = data.addContract(client, "L-1");
        // The fixture's agent gets INOS 'PO', which the drafts show on their lines.
        exec("UPDATE N_AGENTS SET INOS = 'PO' WHERE ISN = :A", {{"A", data.agent}});
        // Commits so the client, the contract and the agent change are visible to the code under
        // test.
        tran().commitRetaining();
    }

    // Records the four template paths in the registry; tests that skip it, or write only some
    // values, exercise the prompts for missing templates.
    void storeTemplates()
    {
        platform::Registry reg;
        reg.openKey(Key, true);
        for (int i = 0; i < 4; ++i)
            reg.writeString(Values[i], templates[i]);
    }
    int addCase(const QString &name) { return data.addCase(client, name); }
    // Adds one journal entry for the fixture's client and contract; with the defaults, one hour is
    // 80.00 net and, at 21% VAT, 96.80, the amount the advance tests rely on.
    int addEntry(int caseKey,
                 double hours,
                 double price = 80,
                 double discount = 0,
                 const QString &text = "Darbs",
                 int service = 0)
    {
        return data.addEntry({.client = client,
                              .caseKey = caseKey,
                              .contract = contract,
                              .service = service,
                              .hours = hours,
                              .price = price,
                              .discount = discount,
                              .text = text});
    }
    // Journal conditions for 1 to 30 April 2024, optionally narrowed by description; every draft,
    // layout row and invoice run in these tests uses this same period.
    core::BoundSql selection(const QString &description = QString())
    {
        journal::JournalFilter filter;
        filter.from = {2024, 4, 1};
        filter.to = {2024, 4, 30};
        filter.description = description;
        return journal::journalConditions(filter, core::VisibleAgents{});
    }
    // Commits first so that the entries added since the last commit are seen by
    // MakeInvoiceDraftDocuments; returns the paths of the drafts made, one per case.
    QStringList draft(const QString &description = QString())
    {
        tran().commitRetaining();
        return journal::MakeInvoiceDraftDocuments(session, client, selection(description));
    }
    // A path in the fixture's folder, where the templates are written and the drafts land beside
    // them.
    QString inDir(const QString &name) const { return QDir(dir.path()).filePath(name); }
    // The layout draft's first row for a case of `clientKey`: the fields' texts, amounts as
    // "12.50"; empty without a row.
    QMap<QString, QString> layoutRow(int clientKey, int caseKey, const QStringList &fields)
    {
        // The layout query for one client and case, over the same selection the drafts use.
        const core::BoundSql layout
                = journal::invoiceDraftReportQuery(session, clientKey, caseKey, selection());
        fb::Query row(tran(), layout.sql);
        row.setParams(layout.values);
        row.open();
        QMap<QString, QString> out;
        for (const QString &field : fields) {
            // Only the first row is read; when the query yields no row, no field is inserted and
            // value() then returns an empty string.
            if (!row.eof())
                out.insert(field, commaToPoint(row.field(field).asString()));
        }
        return out;
    }
    // The document of `invoice` for the period of selection(), from `templatePath` whatever the
    // invoice shows, or from the fixture's four templates; empty after a failure.
    QString printInvoice(int invoice, const QString &templatePath = QString())
    {
        journal::InvoiceTemplates chosen;
        for (int i = 0; i < 4; ++i)
            chosen.paths[i] = templatePath.isEmpty() ? templates.at(i) : templatePath;
        // Commits so an invoice stored through the same transaction is visible to
        // BuildInvoiceDocument.
        tran().commitRetaining();
        const QString path = journal::BuildInvoiceDocument(
                session, chosen, invoice, {2024, 4, 1}, {2024, 4, 30}, inDir("Rēķins.docx"));
        // On failure the dialog messages gathered so far are printed with the assertion, showing
        // why no document came out.
        EXPECT_FALSE(path.isEmpty()) << dialogs.messages().join(" / ").toStdString();
        return path;
    }

    QStringList templates;
    int client = 0, contract = 0;
};

TEST(InvoiceDrafts, FileNamesKeepToTheTemplatesFolder)
{
    // Quotes are dropped, and every separator, colon, wildcard, angle bracket, pipe and tab
    // becomes "_". Leading dots go: "../../etc/x" first becomes ".._.._etc_x", then loses its
    // leading dots to give "_.._etc_x". A name left empty falls back to "klients", and the number
    // follows an underscore.
    const struct
    {
        const char *client;
        const char *file;
    } cases[] = {
            {"SIA \"Ozols\"", "SIA Ozols_1.docx"},
            {"../../etc/x", "_.._etc_x_1.docx"},
            {"A/B\\C:D*E?F<G>H|I\tJ", "A_B_C_D_E_F_G_H_I_J_1.docx"},
            {" . \"\" . ", "klients_1.docx"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(journal::draftFileName(c.client, 1), c.file) << c.client;
    // The client part is capped at 100 UTF-16 units before the suffix: 300 x's keep only 100.
    EXPECT_EQ(journal::draftFileName(QString(300, 'x'), 12), QString(100, 'x') + "_12.docx");
}

TEST(InvoiceDrafts, LongNamesAreCutAtACharacterToFitTheFileSystem)
{
    const QString cjk(QChar(0x5F8B));                            // three bytes in UTF-8
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // a surrogate pair, four bytes
    // An e followed by a combining accent, two units that a cut keeps or drops together. After 99
    // x's they would end at unit 101, so both go; after 98 x's both fit.
    const QString accented = QStringLiteral("e\u0301");
    const struct
    {
        QString client;
        int n;
        QString file;
    } cases[] = {
            // A saved document's name has 248 bytes, its writer's temporary name beside it 7
            // more: 80 characters fill 240 of the 241 bytes left beside "_1.docx".
            {cjk.repeated(300), 1, cjk.repeated(80) + "_1.docx"},
            {cjk.repeated(300), 1000, cjk.repeated(79) + "_1000.docx"},
            // The emoji would take units 100 and 101.
            {QString(99, 'x') + emoji + "yz", 1, QString(99, 'x') + "_1.docx"},
            // Or bytes 241 to 244 of the 240 left beside "_12.docx".
            {cjk.repeated(80) + emoji, 12, cjk.repeated(80) + "_12.docx"},
            {cjk.repeated(79) + emoji + cjk, 1, cjk.repeated(79) + emoji + "_1.docx"},
            {QString(99, 'x') + accented, 1, QString(99, 'x') + "_1.docx"},
            {QString(98, 'x') + accented, 1, QString(98, 'x') + accented + "_1.docx"},
    };
    // Each name is saved for real in a temporary folder, so the file system itself proves that it
    // accepts the name.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    testsupport::DocxWriter writer;
    writer.setBody(testsupport::textPara(QStringLiteral("Projekts")));
    writer.write(dir.filePath("template.docx"));
    // One opened document is saved under every name in turn.
    word::Document document = word::Document::open(dir.filePath("template.docx"));
    for (const auto &c : cases) {
        const QString name = journal::draftFileName(c.client, c.n);
        EXPECT_EQ(name, c.file) << c.client.toStdString();
        // The encoded name must keep to the 248 bytes that the case comments reckon with.
        EXPECT_LE(QFile::encodeName(name).size(), 248) << c.client.toStdString();
        // Saving must not throw and must leave a file that is not empty.
        EXPECT_NO_THROW(document.save(dir.filePath(name))) << c.client.toStdString();
        EXPECT_TRUE(QFileInfo(dir.filePath(name)).size() > 0) << c.client.toStdString();
    }
}

TEST(InvoiceDrafts, OneDraftPerCaseBesideTheTemplatesWithItsTotals)
{
    DraftFixture f;
    f.storeTemplates();
    const int plain = f.addCase("Pirmā");
    const int other = f.addCase("Otrā");
    // Only the second case gets a number, so its NUMURS reads "L-7 Otrā".
    f.exec("UPDATE N_LIETA SET NUMURS = 'L-7' WHERE ISN = :L", {{"L", other}});
    // The plain case: 1.5 h and 1 h at 80 make 200.00 net, 42.00 VAT at 21% and 242.00 in all.
    // With no expense and no discount it takes the BezIzdevumiem template.
    f.addEntry(plain, 1.5, 80, 0, "Konsultācija");
    f.addEntry(plain, 1);
    // Zero hours adds nothing to the sums, yet the line is still listed as "0h 00 min".
    f.addEntry(plain, 0, 80, 0, "Bez laika");
    // -10 is a 10% discount on 5 h at 100: PAKALPOJUMISUMMA 500.00 and ATLAIDESUMMA 50. With the
    // 15.50 expense, the net is 450 + 15.50 = 465.50, the VAT 97.755 is shown as 97.76 and the
    // total is 563.26.
    f.addEntry(other, 5, 100, -10);
    f.addEntry(other, 1, 15.5, 0, "Nodeva", f.data.expense);
    f.data.addEntry({.client = f.client,
                     .caseKey = plain,
                     .contract = f.contract,
                     .day = {2024, 5, 2},
                     .hours = 7}); // outside the period
    // An earlier run's draft under the old extension goes.
    QFile old(f.inDir("SIA Ozols_1.doc"));
    // An empty file with the old extension, under the first draft's name; the draft run is
    // expected to delete it.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    // Invoice count before drafting, compared at the end to show that drafting stores no invoice.
    const int invoices = f.count("O_PAVOUT_HD");

    // One draft per case, numbered 1 and 2 after the client's name with its quotes dropped.
    const QStringList made = f.draft();
    ASSERT_EQ(made, QStringList({f.inDir("SIA Ozols_1.docx"), f.inDir("SIA Ozols_2.docx")}))
            << f.dialogs.messages().join(" / ").toStdString();
    EXPECT_FALSE(QFile::exists(f.inDir("SIA Ozols_1.doc")));
    // Both drafts are handed over to be shown, in order, and no dialog was needed.
    EXPECT_EQ(f.shownPaths, made);
    EXPECT_TRUE(f.dialogs.shown().isEmpty());

    const QMap<QString, QString> first = DocumentFixture::fieldsOf(made[0]);
    EXPECT_EQ(first.value("Šablons"), "BezIzdevumiem");
    EXPECT_EQ(first.value("KLIENTS"), "SIA \"Ozols\"");
    EXPECT_EQ(first.value("DATUMS"), "01.04.2024");
    EXPECT_EQ(first.value("PERIODS"), "01.04.2024-30.04.2024");
    EXPECT_EQ(first.value("PERIODS_VARDI"), "2024. gada aprīlis");
    // KOPA_STUNDAS adds 1.5 + 1 + 0 hours.
    EXPECT_EQ(first.value("KOPA_STUNDAS"), "2h 30 min");
    EXPECT_EQ(first.value("PAKALPOJUMISUMMA"), "200.00");
    EXPECT_EQ(first.value("BEZPVNSUMMA"), "200.00");
    EXPECT_EQ(first.value("PVNKOPSUMMA"), "42.00");
    EXPECT_EQ(first.value("KOPSUMMA"), "242.00");
    EXPECT_EQ(first.value("ATLAIDE_TXT"), "");
    const QStringList lines = DocumentFixture::paragraphs(made[0]);
    EXPECT_TRUE(lines.contains("Konsultācija")) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.contains("PO"));
    EXPECT_TRUE(lines.contains("1h 30 min"));
    EXPECT_TRUE(lines.contains("0h 00 min")); // shown, though invoicing passes it over

    const QMap<QString, QString> second = DocumentFixture::fieldsOf(made[1]);
    EXPECT_EQ(second.value("Šablons"), "ArIzdevumiemArAtlaidi");
    EXPECT_EQ(second.value("NUMURS"), "L-7 Otrā");
    EXPECT_EQ(second.value("PAKALPOJUMISUMMA"), "500.00");
    EXPECT_EQ(second.value("IZDEVUMISUMMA"), "15.50");
    EXPECT_EQ(second.value("BEZPVNSUMMA"), "465.50");
    EXPECT_EQ(second.value("PVNKOPSUMMA"), "97.76");
    EXPECT_EQ(second.value("KOPSUMMA"), "563.26");
    EXPECT_EQ(second.value("ATLAIDE_TXT"), "Atlaide/Discount 10%");
    EXPECT_EQ(second.value("ATLAIDESUMMA"), "50");
    EXPECT_TRUE(DocumentFixture::paragraphs(made[1]).contains("Nodeva"));

    // Nothing written to the database.
    EXPECT_EQ(f.count("O_PAVOUT_HD"), invoices);
    // No journal entry is marked as invoiced either.
    EXPECT_EQ(f.count("O_ZURNALS", "REKINS_IZRAKSTITS = 'T'"), 0);
}

// Eleven lines whose cents round up more often than down: the sum of the rounded lines is what
// the invoice holds, and so what both drafts show.
TEST(InvoiceDrafts, DraftsAddUpAsTheInvoiceOfTheSameEntries)
{
    DraftFixture f;
    f.storeTemplates();
    const int caseKey = f.addCase("Lieta");
    const struct
    {
        double price, hours, vat;
    } lines[] = {
            {1500.50, 1, 21},
            {1200.50, 1, 21},
            {900.50, 1, 21},
            {800.50, 1, 21},
            {303.30, 1, 5},
            {303.30, 1, 5},
            {250.00, 1, 12},
            {150.00, 1, 12},
            {100.01, 1.0 / 3, 0}, // "0:20"
            {100.01, 1.0 / 3, 0},
            {-700.27, 1, 0},
    };
    for (const auto &l : lines)
        f.data.addEntry({.client = f.client,
                         .caseKey = caseKey,
                         .contract = f.contract,
                         .hours = l.hours,
                         .price = l.price,
                         .vat = l.vat});

    // All lines belong to one case, so one draft.
    const QStringList made = f.draft();
    ASSERT_EQ(made.size(), 1) << f.dialogs.messages().join(" / ").toStdString();
    const QMap<QString, QString> draft = DocumentFixture::fieldsOf(made[0]);
    EXPECT_EQ(draft.value("PAKALPOJUMISUMMA"), "4775.01");
    EXPECT_EQ(draft.value("BEZPVNSUMMA"), "4775.01");
    EXPECT_EQ(draft.value("PVNKOPSUMMA"), "1002.78");
    EXPECT_EQ(draft.value("KOPSUMMA"), "5777.79");

    // The layout draft's one row.
    const QStringList fields{"PAKALPOJUMISUMMA", "BEZPVNSUMMA", "PVNKOPSUMMA", "KOPSUMMA"};
    // The layout row must give the same four sums as the draft.
    const QMap<QString, QString> layout = f.layoutRow(f.client, caseKey, fields);
    for (const QString &field : fields)
        EXPECT_EQ(layout.value(field), draft.value(field)) << field.toStdString();

    // The invoice made of the same entries, stored and printed.
    journal::InvoiceMaker maker(f.session);
    // For the one case of this client, run returns 1; in the random test a client with two cases
    // gives 2.
    ASSERT_EQ(maker.run(f.client, f.selection()), 1);
    // The invoice just made is the one with the highest key.
    const int invoice = f.scalar("SELECT MAX(ISN) FROM O_PAVOUT_HD").toInt();
    EXPECT_EQ(f.scalar("SELECT BEZPVNSUMMA FROM O_PAVOUT_HD WHERE ISN = :K", {{"K", invoice}})
                      .toDouble(),
              4775.01);
    EXPECT_EQ(f.scalar("SELECT PVNSUMMA FROM O_PAVOUT_HD WHERE ISN = :K", {{"K", invoice}})
                      .toDouble(),
              1002.78);
    EXPECT_EQ(f.scalar("SELECT KOPSUMMA FROM O_PAVOUT_HD WHERE ISN = :K", {{"K", invoice}})
                      .toDouble(),
              5777.79);
    // Printed from the fixture's four templates, so the template choice is the invoice's own.
    const QString printed = f.printInvoice(invoice);
    ASSERT_FALSE(printed.isEmpty());
    const QMap<QString, QString> document = DocumentFixture::fieldsOf(printed);
    for (const QString &field : fields)
        EXPECT_EQ(document.value(field), draft.value(field)) << field.toStdString();
}

// The sum of a filled document's line amounts (its paragraphs that are an amount alone), written
// as the totals are compared: "1234.50".
QString linesTotal(const QString &docx)
{
    // A line amount is a paragraph holding only a two-decimal comma number, optionally negative,
    // such as "-700,27".
    static const QRegularExpression amount(QStringLiteral("^-?\\d+,\\d\\d$"));
    // Summed in whole cents, each rounded with llround, so the float error of adding many doubles
    // cannot shift the total by a cent.
    qint64 cents = 0;
    for (QString p : DocumentFixture::paragraphs(docx)) {
        if (amount.match(p).hasMatch())
            cents += std::llround(p.replace(u',', u'.').toDouble() * 100);
    }
    // Written with a point and two decimals, the form the fields' totals are compared in.
    return QString::number(double(cents) / 100, 'f', 2);
}

// The discount line of both drafts is the invoice's own, that of the invoice made of the same
// entries: the percent of its first discounted line by date, none under a fixed fee, and the
// template chosen by it.
TEST(InvoiceDrafts, DraftsNameTheInvoicesOwnDiscount)
{
    struct Entry
    {
        int day;
        double hours, percent;
    };
    // First case: the day 20 entry is added first at -13 and the day 10 entry at -5; the label
    // takes 5%, the earlier date's. A surcharge on a zero-hour line is passed over, so the label
    // again takes 5%. A surcharge of +15 on a real line reads "-15%".
    const struct
    {
        const char *name;
        double fee;
        QList<Entry> entries;
        const char *label;
    } cases[] = {
            {"the first by date, not by key",
             0,
             {{20, 1, -13}, {10, 2, -5}},
             "Atlaide/Discount 5%"},
            {"a fixed fee has none", 1000, {{10, 2, -10}}, ""},
            {"a surcharge on no line", 0, {{5, 0, 15}, {10, 1, -5}}, "Atlaide/Discount 5%"},
            {"a surcharge", 0, {{5, 1, 15}}, "Atlaide/Discount -15%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DraftFixture f;
        f.storeTemplates();
        // FIX_SUMMA 0 leaves the contract without a fixed fee; 1000 gives the fee case with no
        // discount label.
        f.exec("UPDATE N_LIGUMS SET FIX_SUMMA = :F WHERE ISN = :K",
               {{"F", c.fee}, {"K", f.contract}});
        const int caseKey = f.addCase("Lieta");
        for (const Entry &e : c.entries)
            f.data.addEntry({.client = f.client,
                             .caseKey = caseKey,
                             .contract = f.contract,
                             .day = {2024, 4, e.day},
                             .hours = e.hours,
                             .price = 100,
                             .discount = e.percent});
        const QStringList made = f.draft();
        ASSERT_EQ(made.size(), 1) << f.dialogs.messages().join(" / ").toStdString();
        const QMap<QString, QString> draft = DocumentFixture::fieldsOf(made[0]);
        // The layout label is read before the invoice is made, while the entries are still open.
        const QString layoutLabel
                = f.layoutRow(f.client, caseKey, {"ATLAIDE_TXT"}).value("ATLAIDE_TXT");

        journal::InvoiceMaker maker(f.session);
        ASSERT_EQ(maker.run(f.client, f.selection()), 1);
        const QString printed
                = f.printInvoice(f.scalar("SELECT MAX(ISN) FROM O_PAVOUT_HD").toInt());
        ASSERT_FALSE(printed.isEmpty());
        const QMap<QString, QString> invoice = DocumentFixture::fieldsOf(printed);
        EXPECT_EQ(invoice.value("ATLAIDE_TXT"), c.label);
        // Draft and printed invoice must agree on the label, the amount and the template chosen.
        for (const char *field : {"ATLAIDE_TXT", "ATLAIDESUMMA", "Šablons"})
            EXPECT_EQ(draft.value(field), invoice.value(field)) << field;
        EXPECT_EQ(layoutLabel, c.label);
    }
}

// Offices of random clients, contracts (some with a fixed fee), entries and expenses: for every
// case the invoice stores and prints what both drafts show, to the cent, its printed lines add
// up to its printed total, and the drafts name the invoice's own discount.
TEST(InvoiceDrafts, RandomOfficesStoreAndPrintWhatTheDraftsShow)
{
    const QStringList totals{"BEZPVNSUMMA", "PVNKOPSUMMA", "KOPSUMMA"};
    const QStringList discount{"ATLAIDE_TXT", "ATLAIDESUMMA_TXT"};
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Returns one of its arguments, as a double, with equal chance; repeating a value weights
        // it, so pick(0, 0, 1) gives 1 one time in three.
        const auto pick = [&random](auto... values) {
            const double all[] = {double(values)...};
            return all[std::uniform_int_distribution<size_t>(0, sizeof...(values) - 1)(random)];
        };
        // A random amount from `from` to `to` in whole cents.
        const auto cents = [&random](int from, int to) {
            return std::uniform_int_distribution<int>(from * 100, to * 100)(random) / 100.0;
        };
        DraftFixture f;
        // One template with every compared field, used for every slot so draft and invoice cannot
        // differ in template.
        const QString all = f.writeTemplate(
                "Visi",
                totals + discount + QStringList{"PAKALPOJUMISUMMA", "IZDEVUMISUMMA"},
                {"SUMMA_TXT"},
                {"SUMMA2_TXT"});
        struct Case
        {
            int client = 0, caseKey = 0;
            bool fee = false, expenses = false;
        };
        QList<Case> cases;
        QList<int> clients;
        for (int c = 0; c < 3; ++c) {
            const int client = f.data.addClient(QStringLiteral("Klients %1").arg(c));
            // About a third of the clients are exempt, and all their lines then carry 0% VAT.
            const bool exempt = pick(0, 0, 1) == 1;
            if (exempt)
                f.exec("UPDATE N_KLIENTS SET NAVPVNNOD = 'T' WHERE ISN = :K", {{"K", client}});
            clients << client;
            for (int k = 0; k < 2; ++k) {
                Case one{client, f.data.addCase(client, QStringLiteral("Lieta %1").arg(k))};
                // About half the contracts have a fixed fee of 100.00 to 3000.00.
                one.fee = pick(0, 1) == 1;
                const int contract = f.data.addContract(client,
                                                        QStringLiteral("L-%1-%2").arg(c).arg(k),
                                                        one.fee ? cents(100, 3000) : 0);
                const auto entry = [&](int service, double price, double hours, double percent) {
                    f.data.addEntry({.client = client,
                                     .caseKey = one.caseKey,
                                     .contract = contract,
                                     .service = service,
                                     .day = {2024, 4, int(pick(2, 9, 17, 28))},
                                     .hours = hours,
                                     .price = price,
                                     .vat = exempt ? 0 : pick(21, 21, 12, 5, 0),
                                     .discount = percent});
                };
                // The half cent that a cast rounds down.
                entry(f.data.service, 184.63, 5.5, 0);
                // One, two or four more service entries, with odd hour fractions and discounts or
                // a surcharge.
                for (int e = int(pick(1, 2, 4)); e > 0; --e)
                    entry(f.data.service,
                          cents(5, 400),
                          pick(0.25, 1.0 / 3, 1.75, 2.0 / 3, 0.1, 7.5, 0),
                          pick(0, 0, -5, -10, -13, 15));
                // Up to two expense entries; a case with any is marked so the layout comparison
                // can skip it.
                for (int e = int(pick(0, 0, 1, 2)); e > 0; --e) {
                    one.expenses = true;
                    entry(f.data.expense, cents(1, 90), pick(1, 2, 3), pick(0, -10));
                }
                cases << one;
            }
        }
        f.tran().commitRetaining();

        // The drafts first, while the entries are not invoiced.
        QList<QMap<QString, QString>> drafts, layouts;
        for (const Case &c : cases) {
            // The same template is given as both templates, and each case writes to its own name
            // so no draft replaces another.
            const QString path = journal::BuildInvoiceDraft(
                    f.session,
                    all,
                    all,
                    c.client,
                    c.caseKey,
                    f.selection(),
                    f.inDir(QStringLiteral("projekts_%1.docx").arg(c.caseKey)));
            ASSERT_FALSE(path.isEmpty()) << f.dialogs.messages().join(" / ").toStdString();
            drafts << DocumentFixture::fieldsOf(path);
            // The draft's line total is kept under "lines" for the fee check further down.
            drafts.last().insert("lines", linesTotal(path));
            layouts << f.layoutRow(c.client, c.caseKey, totals + discount);
        }
        journal::InvoiceMaker maker(f.session);
        for (const int client : clients)
            ASSERT_EQ(maker.run(client, f.selection()), 2);
        for (qsizetype i = 0; i < cases.size(); ++i) {
            const Case &c = cases[i];
            SCOPED_TRACE(QStringLiteral("case %1%2%3")
                                 .arg(c.caseKey)
                                 .arg(c.fee ? " fixed fee" : "")
                                 .arg(c.expenses ? " expenses" : "")
                                 .toStdString());
            // One invoice per case, found by its case key.
            const int invoice
                    = f.scalar("SELECT ISN FROM O_PAVOUT_HD WHERE ISLIETA = :L", {{"L", c.caseKey}})
                              .toInt();
            const QString path = f.printInvoice(invoice, all);
            ASSERT_FALSE(path.isEmpty());
            const QMap<QString, QString> printed = DocumentFixture::fieldsOf(path);
            // The stored sums cast to two decimals and joined as "net/VAT/total", in the same
            // shape as the printed fields built below.
            const QString stored
                    = f.scalar("SELECT CAST(BEZPVNSUMMA AS NUMERIC(18,2)) || '/' || "
                               "CAST(PVNSUMMA AS NUMERIC(18,2)) || '/' || CAST(KOPSUMMA AS "
                               "NUMERIC(18,2)) FROM O_PAVOUT_HD WHERE ISN = :K",
                               {{"K", invoice}})
                              .toString();
            EXPECT_EQ(printed.value("BEZPVNSUMMA") + "/" + printed.value("PVNKOPSUMMA") + "/"
                              + printed.value("KOPSUMMA"),
                      stored);
            for (const QString &field : totals + discount + QStringList{"PAKALPOJUMISUMMA"})
                EXPECT_EQ(drafts[i].value(field), printed.value(field)) << field.toStdString();
            // Only cases without expenses compare against the layout row.
            if (!c.expenses) {
                for (const QString &field : totals + discount)
                    EXPECT_EQ(layouts[i].value(field), printed.value(field)) << field.toStdString();
            }
            // The invoice prints its stored lines, a fee's line with the fee; a draft's lines
            // under a fee show none.
            EXPECT_EQ(linesTotal(path), printed.value("BEZPVNSUMMA"));
            if (!c.fee) {
                EXPECT_EQ(drafts[i].value("lines"), printed.value("BEZPVNSUMMA"));
            }
            // The next printInvoice writes the same name, so the checked document is removed
            // first.
            QFile::remove(path);
        }
    }
}

TEST(InvoiceDrafts, FixedFeeAndAdvance)
{
    DraftFixture f;
    f.storeTemplates();
    // The fee replaces the hours: 2 h at 80 would be 160.00, yet the draft shows 1000.00.
    f.exec("UPDATE N_LIGUMS SET FIX_SUMMA = 1000 WHERE ISN = :K", {{"K", f.contract}});
    // A 300.00 payment from March with all of it still remaining: 1000.00 + 210.00 VAT less the
    // 300 advance leaves 910.00.
    f.exec("INSERT INTO O_APMAKS_HD (ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS, SUMMA, "
           "PARPALIKUMS) VALUES (:K, 1, '2024-03-01', 'A1', 300, 300)",
           {{"K", f.client}});
    f.addEntry(f.addCase("Lieta"), 2);
    const QStringList made = f.draft();
    ASSERT_EQ(made.size(), 1);
    const QMap<QString, QString> fields = DocumentFixture::fieldsOf(made[0]);
    EXPECT_EQ(fields.value("Šablons"), "BezIzdevumiemArAtlaidi");
    EXPECT_EQ(fields.value("PAKALPOJUMISUMMA"), "1000.00");
    EXPECT_EQ(fields.value("BEZPVNSUMMA"), "1000.00");
    EXPECT_EQ(fields.value("PVNKOPSUMMA"), "210.00");
    EXPECT_EQ(fields.value("ATLAIDE_TXT"), "Avanss/Retainer");
    EXPECT_EQ(fields.value("ATLAIDESUMMA"), "300");
    EXPECT_EQ(fields.value("KOPSUMMA"), "910.00");
}

// One client's advance, as its invoices' documents and the drafts take it off: each part of it
// once, never more than is still to pay, a reprint as first printed, also once the advance is
// spread onto the invoices. Each filled document and draft states its advance, the amount to pay
// and that amount in words.
struct AdvanceFixture : DraftFixture
{
    // Every slot gets a template stating the advance, the amount to pay and, through SumLat, that
    // amount in words, so the stated text does not depend on the template chosen.
    AdvanceFixture()
    {
        for (int i = 0; i < 4; ++i)
            templates[i] = writeTemplate(QStringLiteral("Avanss%1").arg(i),
                                         {"ATLAIDE_TXT", "ATLAIDESUMMA_TXT", "KOPSUMMA"},
                                         {"TXT_REKINA"},
                                         {"TXT_REKINA2"},
                                         {"Vārdiem=SumLat(<KOPSUMMA_NUM>,EUR)"});
        storeTemplates();
        caseKey = addCase("Lieta");
        tran().commitRetaining();
    }
    // A payment dated 10 April, numbered P-1, of type 1, for the fixture's client.
    payments::PaymentInput payment(double amount)
    {
        return {.date = {2024, 4, 10},
                .number = "P-1",
                .client = client,
                .type = 1,
                .amount = amount};
    }
    void advance(double amount)
    {
        payments::PaymentRules(session).saveNewPayment(payment(amount),
                                                       payments::PaymentRules::Way::Advance);
    }
    // An invoice of one line of `net` at 21% VAT, a day after the one before.
    int invoice(double net)
    {
        // The counter makes each invoice a day later than the one before and numbers it RK1, RK2
        // and so on, so oldest first follows creation order.
        ++invoices;
        const int inv = testsupport::addInvoice(tran(),
                                                {.client = client,
                                                 .contract = contract,
                                                 .caseKey = caseKey,
                                                 .day = QDate(2024, 4, 10).addDays(invoices),
                                                 .number = QStringLiteral("RK%1").arg(invoices)});
        data.addInvoiceLine(inv, data.service, net, 1, 0, "Darbs");
        tran().commitRetaining();
        return inv;
    }
    // Spends every remainder of the client's payments on its open invoices, oldest first.
    void spread()
    {
        payments::PaymentRules rules(session);
        // The client's payments with a remainder, in key order.
        fb::Query q(tran(),
                    "SELECT ISN FROM O_APMAKS_HD WHERE ISKLIENTS = :K AND PARPALIKUMS > 0 "
                    "ORDER BY ISN");
        q.setParam("K", client);
        QList<int> paid;
        // The keys are gathered in full before any remainder is spent, so the loop walks a fixed
        // list.
        for (const fb::Query &row : q.rows())
            paid << row.field(0).asInt();
        for (const int p : paid)
            rules.distributeRemainder(p, std::nullopt);
    }
    // The four stated values joined with " | ", the form of the expected strings.
    static QString stated(const QString &docx)
    {
        const QMap<QString, QString> fields = fieldsOf(docx);
        return QStringList{fields.value("ATLAIDE_TXT"),
                           fields.value("ATLAIDESUMMA_TXT"),
                           fields.value("KOPSUMMA"),
                           fields.value("Vārdiem")}
                .join(" | ");
    }
    QString print(int inv)
    {
        journal::InvoiceTemplates chosen;
        for (int i = 0; i < 4; ++i)
            chosen.paths[i] = templates.at(i);
        tran().commitRetaining();
        // Each print gets a new numbered file, so a reprint never writes over an earlier document.
        const QString path
                = journal::BuildInvoiceDocument(session,
                                                chosen,
                                                inv,
                                                {2024, 4, 1},
                                                {2024, 4, 30},
                                                inDir(QStringLiteral("R%1.docx").arg(++prints)));
        EXPECT_FALSE(path.isEmpty()) << dialogs.messages().join(" / ").toStdString();
        // An empty string after a failure, which no expected value matches.
        return path.isEmpty() ? QString() : stated(path);
    }

    int caseKey = 0, invoices = 0, prints = 0;
};

TEST(InvoiceAdvance, EachDocumentTakesOffWhatNoOtherTook)
{
    // No advance taken: an empty label and 0.00, followed by the amount to pay.
    const QString none = " | 0.00 | ";
    // Gross is net plus 21%. With 50.00, the first invoice's 36.30 is taken whole, and the
    // remaining 13.70 leaves 48.40 - 13.70 = 34.70 to pay. 500.00 against 484.00 twice leaves
    // 16.00 and then 468.00. 1000.00 against 423.50 three times leaves 153.00 for the third, which
    // still owes 270.50.
    const struct
    {
        const char *name;
        double advance;
        double transfer; // pays the first invoice by the pay dialog before its document
        QList<double> nets;
        QStringList stated; // each invoice's document, made in turn
    } cases[] = {
            {"50,00 for two invoices made while it stands",
             50,
             0,
             {30, 40},
             {"Avanss/Retainer | 36.30 | 0.00 |  0 EUR 0 centi",
              "Avanss/Retainer | 13.70 | 34.70 |  Trīsdesmit četri EUR septiņdesmit   centi"}},
            {"500,00 for two invoices of 484,00",
             500,
             0,
             {400, 400},
             {"Avanss/Retainer | 484.00 | 0.00 |  0 EUR 0 centi",
              "Avanss/Retainer | 16.00 | 468.00 |  Četri simti sešdesmit astoņi EUR  00 centi"}},
            {"1000,00 for three invoices",
             1000,
             0,
             {350, 350, 350},
             {"Avanss/Retainer | 423.50 | 0.00 |  0 EUR 0 centi",
              "Avanss/Retainer | 423.50 | 0.00 |  0 EUR 0 centi",
              "Avanss/Retainer | 153.00 | 270.50 |  Divi simti septiņdesmit EUR piecdesmit   "
              "centi"}},
            {"an invoice of 121,00 paid by a transfer of 150,00, then its document",
             0,
             150,
             {100, 40},
             {none + "121.00 |  Viens simts divdesmit viens EUR  00 centi",
              "Avanss/Retainer | 29.00 | 19.40 |  Deviņpadsmit EUR četrdesmit   centi"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AdvanceFixture f;
        if (c.advance != 0)
            f.advance(c.advance);
        QList<int> invoices;
        for (const double net : c.nets)
            invoices << f.invoice(net);
        // The 150.00 transfer pays the first invoice's 121.00 and leaves 29.00, which the second
        // document takes off its 48.40, leaving 19.40.
        if (c.transfer != 0) {
            ASSERT_EQ(payments::PaymentRules(f.session).payInvoice(invoices[0],
                                                                   f.payment(c.transfer)),
                      payments::PaymentRules::PayResult::Paid);
        }
        for (qsizetype i = 0; i < invoices.size(); ++i)
            EXPECT_EQ(f.print(invoices[i]), c.stated[i]) << i;
        // Spread onto the invoices, the advance is what their documents said, so that each
        // reprint says the same, and a later advance is all that a later document takes off.
        f.spread();
        for (qsizetype i = 0; i < invoices.size(); ++i)
            EXPECT_EQ(f.print(invoices[i]), c.stated[i]) << i;
        // After spreading and reprinting, no payment keeps any remainder.
        EXPECT_NEAR(f.scalar("SELECT SUM(PARPALIKUMS) FROM O_APMAKS_HD").toDouble(), 0, 0.001);
        // A new 20.00 advance against a 100.00 invoice, 121.00 gross, leaves 101.00.
        f.advance(20);
        EXPECT_EQ(f.print(f.invoice(100)),
                  "Avanss/Retainer | 20.00 | 101.00 |  Viens simts viens EUR  00 centi");
        EXPECT_TRUE(f.dialogs.messages().isEmpty());
    }
}

// Two desks make the documents of two invoices of one client at once: the second waits for the
// advance the first takes, and then takes off only what is left.
TEST(InvoiceAdvance, TwoDesksNeverTakeOneAdvanceTwice)
{
    AdvanceFixture f;
    f.advance(50);
    const int first = f.invoice(30), second = f.invoice(40);
    // A second session on the same database file stands for the other desk.
    core::TMainFormDati other;
    other.CORVANTIS_DB.setPath(f.file.path());
    other.CORVANTIS_DB.connect();
    // The other session gets the same discount service key as the fixture's.
    other.DiscountServiceIsn = f.session.DiscountServiceIsn;
    journal::InvoiceTemplates chosen;
    for (int i = 0; i < 4; ++i)
        chosen.paths[i] = f.templates.at(i);
    // Always the second invoice, printed through the other session.
    const auto printElsewhere = [&](const QString &name) {
        return journal::BuildInvoiceDocument(
                other, chosen, second, {2024, 4, 1}, {2024, 4, 30}, f.inDir(name));
    };
    // While the first desk's document is being made, the second desk tries its own.
    QString meanwhile = "not tried";
    // The opener runs while the first desk's document is being made, so the second desk's attempt
    // overlaps with the first desk taking its advance.
    word::Document::setOpener([&](const QString &) {
        // The state changes before the call, so a document opened by the nested print does not
        // start another attempt.
        if (meanwhile == "not tried") {
            meanwhile = "trying";
            try {
                meanwhile = printElsewhere("Meanwhile.docx");
            } catch (const fb::DbError &) {
                meanwhile = "refused";
            }
        }
        return true;
    });
    // The first takes 36.30 of the 50.00.
    EXPECT_EQ(f.print(first), "Avanss/Retainer | 36.30 | 0.00 |  0 EUR 0 centi");
    EXPECT_EQ(meanwhile, "refused");
    // Tried again after the first is done, the second takes only the 13.70 left: 48.40 - 13.70 =
    // 34.70.
    const QString later = printElsewhere("Later.docx");
    ASSERT_FALSE(later.isEmpty());
    EXPECT_EQ(AdvanceFixture::stated(later),
              "Avanss/Retainer | 13.70 | 34.70 |  Trīsdesmit četri EUR septiņdesmit   centi");
}

// A draft, made from the journal or through the layout, takes off what a document would: never
// more than the draft, nor what an invoice's document already took.
TEST(InvoiceAdvance, ADraftTakesOffWhatADocumentWould)
{
    // The draft is 96.80 gross. 300.00 gives it only 96.80. 50.00 less an invoice's 36.30 leaves
    // 13.70, and the draft owes 83.10. 30.00 is all taken by the 36.30 invoice, so the draft takes
    // nothing.
    const struct
    {
        const char *name;
        double advance;
        QList<double> documented; // invoices whose documents were made before the draft
        const char *draft;        // ATLAIDE_TXT | ATLAIDESUMMA_TXT | KOPSUMMA | the words
        const char *layout;       // AVANSS_TXT | AVANSSSUMMA_TXT | KOPSUMMA
    } cases[] = {
            {"300,00 for a draft of 96,80",
             300,
             {},
             "Avanss/Retainer | 96.80 | 0.00 |  0 EUR 0 centi",
             "Avanss/Retainer | 96.80 | 0.00"},
            {"50,00 of which an invoice of 36,30 took its part",
             50,
             {30},
             "Avanss/Retainer | 13.70 | 83.10 |  Astoņdesmit trīs EUR desmit   centi",
             "Avanss/Retainer | 13.70 | 83.10"},
            {"all of it taken by an invoice's document",
             30,
             {30},
             " | 0.00 | 96.80 |  Deviņdesmit seši EUR astoņdesmit   centi",
             " | 0.00 | 96.80"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AdvanceFixture f;
        f.advance(c.advance);
        // These documents are made first, so their share of the advance is already taken when the
        // draft is made.
        for (const double net : c.documented)
            f.print(f.invoice(net));
        f.addEntry(f.caseKey, 1); // 80,00 and 21% VAT
        const QStringList drafts = f.draft();
        ASSERT_EQ(drafts.size(), 1);
        EXPECT_EQ(AdvanceFixture::stated(drafts[0]), c.draft);
        const QMap<QString, QString> row
                = f.layoutRow(f.client, f.caseKey, {"AVANSS_TXT", "AVANSSSUMMA_TXT", "KOPSUMMA"});
        EXPECT_EQ(QStringList({row.value("AVANSS_TXT"),
                               row.value("AVANSSSUMMA_TXT"),
                               row.value("KOPSUMMA")})
                          .join(" | "),
                  c.layout);
        EXPECT_TRUE(f.dialogs.messages().isEmpty());
    }
}

TEST(InvoiceDrafts, DescriptionFilterWithAQuoteIsBound)
{
    DraftFixture f;
    f.storeTemplates();
    const int caseKey = f.addCase("Lieta");
    // An entry whose text holds a quote; the filter below is lower case and contains the quote, so
    // it must match regardless of case and reach the query as a bound value.
    f.addEntry(caseKey, 1, 80, 0, "Tikšanās ar O'Brien");
    f.addEntry(caseKey, 2, 80, 0, "Cits darbs");
    const QStringList made = f.draft("o'brien");
    ASSERT_EQ(made.size(), 1) << f.dialogs.messages().join(" / ").toStdString();
    const QStringList lines = DocumentFixture::paragraphs(made[0]);
    EXPECT_TRUE(lines.contains("Tikšanās ar O'Brien"));
    EXPECT_FALSE(lines.contains("Cits darbs"));
    // Only the matching entry's 1 h at 80 is drafted.
    EXPECT_EQ(DocumentFixture::fieldsOf(made[0]).value("BEZPVNSUMMA"), "80.00");
}

TEST(InvoiceDrafts, NothingToDraftLockedFilesAndMissingTemplates)
{
    {
        SCOPED_TRACE("only expenses");
        DraftFixture f;
        f.storeTemplates();
        // A case with only an expense yields no draft and the message below.
        f.addEntry(f.addCase("Lieta"), 1, 15.5, 0, "Nodeva", f.data.expense);
        EXPECT_TRUE(f.draft().isEmpty());
        EXPECT_EQ(f.dialogs.messages(),
                  QStringList{"Nebija ierakstu, kam veidot rēķina projektu !!!\nIespējams, ka "
                              "ir tikai izdevumi bez pakalpojumiem."});
    }
    {
        SCOPED_TRACE("a draft that cannot be deleted");
        DraftFixture f;
        f.storeTemplates();
        f.addEntry(f.addCase("A"), 1);
        f.addEntry(f.addCase("B"), 1);
        const QString locked = f.inDir("SIA Ozols_1.docx");
        // A folder with content under the first draft's name cannot be deleted, so the run stops
        // and the second draft is never made.
        ASSERT_TRUE(QDir().mkpath(locked + "/inside"));
        EXPECT_TRUE(f.draft().isEmpty());
        EXPECT_EQ(f.dialogs.messages(),
                  QStringList{"Neizdevās izdzēst failu " + locked
                              + "\nVarbūt vēl ir atvērts ?\nRēķina projektu izveidot "
                                "neizdosies"});
        EXPECT_FALSE(QFile::exists(f.inDir("SIA Ozols_2.docx")));
    }
    {
        SCOPED_TRACE("a template missing");
        DraftFixture f;
        f.addEntry(f.addCase("A"), 1);
        const QStringList real = f.templates;
        // The registry names a file that does not exist, for every slot.
        for (QString &t : f.templates)
            t = f.dir.filePath("nav.docx"); // named in the settings, gone from the disk
        f.storeTemplates();
        // The real paths are restored for the answers to the file prompts.
        f.templates = real;
        // One answer is queued for each prompt; the empty second answer ends the run after the
        // second prompt, with the message below and nothing shown.
        f.dialogs.answerFile(f.templates[0]);
        f.dialogs.answerFile(QString());
        f.dialogs.answerFile(f.templates[2]);
        f.dialogs.answerFile(f.templates[3]);
        EXPECT_TRUE(f.draft().isEmpty());
        EXPECT_EQ(f.dialogs.shown()[1].text,
                  "Izvēlaties rēķina projekta šablonu ar izdevumiem ar atlaidi");
        EXPECT_EQ(f.dialogs.messages(), QStringList{"DOC fails nav atrodams !!!"});
        EXPECT_TRUE(f.shownPaths.isEmpty());
    }
}

TEST(InvoiceDrafts, EveryClientOfTheSelectionFromTheTwoTemplates)
{
    DraftFixture f;
    {
        // Only the two templates without a discount are recorded.
        platform::Registry reg;
        reg.openKey(Key, true);
        reg.writeString(Values[0], f.templates[0]);
        reg.writeString(Values[2], f.templates[2]);
    }
    f.addEntry(f.addCase("A"), 1);
    const int other = f.data.addClient("Liepa");
    const int otherCase = f.data.addCase(other, "B");
    // The second client has 2 h of service and a 10.00 expense, so its draft takes ArIzdevumiem.
    f.data.addEntry({.client = other, .caseKey = otherCase, .contract = f.contract, .hours = 2});
    f.data.addEntry({.client = other,
                     .caseKey = otherCase,
                     .contract = f.contract,
                     .service = f.data.expense,
                     .price = 10});
    f.tran().commitRetaining();
    // Drafts for every client in the selection, one per case.
    const QStringList made = journal::makeInvoiceDraftsForAllClients(f.session, f.selection());
    ASSERT_EQ(made.size(), 2) << f.dialogs.messages().join(" / ").toStdString();
    QStringList chosen;
    for (const QString &m : made)
        chosen << DocumentFixture::fieldsOf(m).value("Šablons") + " "
                          + DocumentFixture::fieldsOf(m).value("KLIENTS");
    chosen.sort();
    EXPECT_EQ(chosen, QStringList({"ArIzdevumiem Liepa", "BezIzdevumiem SIA \"Ozols\""}));
    // The template is still on disk after drafts were written beside it.
    EXPECT_TRUE(QFile::exists(f.templates[0]));
    // No prompt came up for the two unrecorded templates, since neither client's draft needed a
    // discount template.
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
}

} // namespace
