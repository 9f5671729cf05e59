/*
 * Checks BuildInvoiceDocument and its helpers: which template is chosen, the header totals,
 * discount and advance texts, line texts, period words, language, amount formatting, bound SQL
 * values, file naming and printing with missing templates. InvoiceDocumentFixture writes one
 * template per variant into templates.paths, adds a discount service and one client, case and
 * contract, and builds invoices either directly or from journal entries through InvoiceMaker. make
 * commits, builds the document and returns its fields as fieldsOf reads them. Each expected
 * "Šablons" value is one of the names the fixture wrote its templates under.
 */
#include "core/procs/rounding.h"
#include "documents/templates/wordtemplates.h"
#include "journal/invoices/invoicedocument.h"
#include "journal/invoices/invoicing.h"
#include "platform/registry.h"
#include "tests/journal/invoices/documentfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

using journal::InvoiceTemplates;

// Header fields written into every fixture template, so fieldsOf can read each of them back.
const QStringList MainFields{"KLIENTS",
                             "NUMURS",
                             "PERIODS",
                             "PERIODS_VARDI",
                             "LIGUMS_TXT",
                             "LIGUMS_GNOS",
                             "LIETA_GNOS",
                             "KOPA_STUNDAS",
                             "PAKALPOJUMISUMMA",
                             "IZDEVUMISUMMA",
                             "BEZPVNSUMMA",
                             "PVNKOPSUMMA",
                             "KOPSUMMA",
                             "ATLAIDE_TXT",
                             "ATLAIDESUMMA"};

struct InvoiceDocumentFixture : DocumentFixture
{
    InvoiceDocumentFixture()
    {
        // The discount service is created at price 0 and set on the session so a line of it counts
        // as a discount.
        session.DiscountServiceIsn = data.addService("Atlaide", 0, 0, 21);
        const char *names[] = {
                "ArIzdevumiem", "ArIzdevumiemArAtlaidi", "BezIzdevumiem", "BezIzdevumiemArAtlaidi"};
        // The four variants are written in the order the names are listed, so templates.paths[2]
        // is BezIzdevumiem. Each template has the header fields and two line tables.
        for (int i = 0; i < 4; ++i)
            templates.paths[i] = writeTemplate(QString::fromLatin1(names[i]),
                                               MainFields,
                                               {"TXT_REKINA", "IlgumsRekinaH", "SUMMA"},
                                               {"TXT_REKINA2", "SUMMA2"});
        client = data.addClient("SIA \"Ozols\"");
        caseKey = data.addCase(client, "Strīds");
        contract = data.addContract(client, "L-1");
        // Gives the contract both a Latvian and an English name for the language test.
        exec("UPDATE N_LIGUMS SET GNOS = 'Līgums', GNOS_EN = 'Contract' WHERE ISN = :K",
             {{"K", contract}});
        tran().commitRetaining();
    }

    // Header dated 2024-04-30, number RK57; lines are added with addLine.
    int addInvoice() { return data.addInvoice(client, contract, caseKey); }
    void addLine(int invoice,
                 int service,
                 double price,
                 double quantity,
                 double discount = 0,
                 const QString &text = "Darbs")
    {
        data.addInvoiceLine(invoice, service, price, quantity, discount, text);
    }
    void addAdvance(double amount) { data.addAdvance(client, amount); }
    // The invoice made of journal entries (hours at a price each), as invoicing stores it: a
    // fixed fee of the contract on its first service line.
    int invoiceFromJournal(const QList<std::pair<double, double>> &entries)
    {
        // Each entry gets the next day of April, and a text "Darbs 1", "Darbs 2", … in the same
        // order.
        int day = 0;
        for (const auto &[hours, price] : entries)
            data.addEntry({.client = client,
                           .caseKey = caseKey,
                           .contract = contract,
                           .day = {2024, 4, ++day},
                           .hours = hours,
                           .price = price,
                           .text = QStringLiteral("Darbs %1").arg(day)});
        journal::InvoiceMaker maker(session);
        // Invoicing this client must make exactly one invoice. Its ISN is then read as the largest
        // one.
        EXPECT_EQ(maker.run(client, {}), 1);
        return scalar("SELECT MAX(ISN) FROM O_PAVOUT_HD").toInt();
    }
    QMap<QString, QString> make(int invoice, QDate from = {2024, 4, 1}, QDate to = {2024, 4, 30})
    {
        // Committed so data written since the last commit is visible to the build.
        tran().commitRetaining();
        made = journal::BuildInvoiceDocument(session, templates, invoice, from, to);
        // An empty path means no document was made. The recorded messages say why, and an empty
        // map is returned.
        EXPECT_FALSE(made.isEmpty()) << dialogs.messages().join(" / ").toStdString();
        return made.isEmpty() ? QMap<QString, QString>() : fieldsOf(made);
    }

    InvoiceTemplates templates;
    int client = 0, caseKey = 0, contract = 0;
    QString made;
};

TEST(InvoiceDocument, AmountsDiscountsAndTheTemplateFollowTheInvoice)
{
    struct Case
    {
        const char *name;
        std::function<int(InvoiceDocumentFixture &)> setup;
        QMap<QString, QString> expected;
    };
    const Case cases[] = {
            {"percent on the lines",
             [](InvoiceDocumentFixture &f) {
                 const int inv = f.addInvoice();
                 f.addLine(inv, f.data.service, 100, 2, -10);
                 f.addLine(inv, f.data.service, 100, 3, -10);
                 f.addAdvance(100); // not shown beside a discount
                 return inv;
             },
             {{"PAKALPOJUMISUMMA", "500.00"},
              {"BEZPVNSUMMA", "450.00"},
              {"PVNKOPSUMMA", "94.50"},
              {"ATLAIDE_TXT", "Atlaide/Discount 10%"},
              {"ATLAIDESUMMA", "50"},
              {"KOPSUMMA", "544.50"},
              {"KOPA_STUNDAS", "5h 00 min"},
              {"Šablons", "BezIzdevumiemArAtlaidi"}}},
            {"a line of the discount service",
             [](InvoiceDocumentFixture &f) {
                 // A line of the discount service at −50 takes 100.00 down to 50.00, with VAT
                 // 10.50. The text has no percent.
                 const int inv = f.addInvoice();
                 f.addLine(inv, f.data.service, 100, 1);
                 f.addLine(inv, f.session.DiscountServiceIsn, -50, 1);
                 return inv;
             },
             {{"PAKALPOJUMISUMMA", "100.00"},
              {"BEZPVNSUMMA", "50.00"},
              {"PVNKOPSUMMA", "10.50"},
              {"ATLAIDE_TXT", "Atlaide/Discount"},
              {"ATLAIDESUMMA", "50"},
              {"KOPSUMMA", "60.50"},
              {"Šablons", "BezIzdevumiemArAtlaidi"}}},
            {"an advance",
             [](InvoiceDocumentFixture &f) {
                 // Two payments, 60 and 40, add up to an advance of 100. Net 100.00 with VAT 21.00
                 // is 121.00, minus 100 leaves 21.00.
                 const int inv = f.addInvoice();
                 f.addLine(inv, f.data.service, 100, 1);
                 f.addAdvance(60);
                 f.addAdvance(40);
                 return inv;
             },
             {{"BEZPVNSUMMA", "100.00"},
              {"PVNKOPSUMMA", "21.00"},
              {"ATLAIDE_TXT", "Avanss/Retainer"},
              {"ATLAIDESUMMA", "100"},
              {"KOPSUMMA", "21.00"},
              {"Šablons", "BezIzdevumiemArAtlaidi"}}},
            {"a fixed fee",
             [](InvoiceDocumentFixture &f) {
                 // A contract fee of 1000 replaces 1.5 h × 80 = 120: 1000.00 net, 210.00 VAT,
                 // 1210.00 total. The hours still show as 1h 30 min, and no discount is named.
                 f.exec("UPDATE N_LIGUMS SET FIX_SUMMA = 1000 WHERE ISN = :K", {{"K", f.contract}});
                 return f.invoiceFromJournal({{1.5, 80}});
             },
             {{"PAKALPOJUMISUMMA", "1000.00"},
              {"BEZPVNSUMMA", "1000.00"},
              {"PVNKOPSUMMA", "210.00"},
              {"KOPSUMMA", "1210.00"},
              {"ATLAIDE_TXT", ""},
              {"ATLAIDESUMMA", "0"},
              {"KOPA_STUNDAS", "1h 30 min"},
              {"Šablons", "BezIzdevumiem"}}},
            {"a fixed fee without VAT",
             [](InvoiceDocumentFixture &f) {
                 f.exec("UPDATE N_LIGUMS SET FIX_SUMMA = 1000 WHERE ISN = :K", {{"K", f.contract}});
                 // A client marked NAVPVNNOD gets VAT 0.00 on the fee, so the total equals the
                 // net.
                 f.exec("UPDATE N_KLIENTS SET NAVPVNNOD = 'T' WHERE ISN = :K", {{"K", f.client}});
                 return f.invoiceFromJournal({{1, 80}});
             },
             {{"BEZPVNSUMMA", "1000.00"}, {"PVNKOPSUMMA", "0.00"}, {"KOPSUMMA", "1000.00"}}},
            {"expenses",
             [](InvoiceDocumentFixture &f) {
                 const int inv = f.addInvoice();
                 f.addLine(inv, f.data.service, 100, 1);
                 // An expense line of 15.5 puts the invoice on a "with expenses" template: 115.50
                 // net, and 24.255 of VAT shown as 24.26.
                 f.addLine(inv, f.data.expense, 15.5, 1, 0, "Nodeva");
                 return inv;
             },
             {{"PAKALPOJUMISUMMA", "100.00"},
              {"IZDEVUMISUMMA", "15.50"},
              {"BEZPVNSUMMA", "115.50"},
              {"PVNKOPSUMMA", "24.26"},
              {"KOPSUMMA", "139.76"},
              {"Šablons", "ArIzdevumiem"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceDocumentFixture f;
        // Each case gets a fresh fixture, so the database and templates start the same every time.
        const QMap<QString, QString> fields = f.make(c.setup(f));
        // Only the fields a case lists are compared; the others may hold anything.
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it)
            EXPECT_EQ(fields.value(it.key()), it.value()) << it.key().toStdString();
        // Every build must finish without a message.
        EXPECT_TRUE(f.dialogs.messages().isEmpty());
    }
}

// A stored invoice prints what its lines hold, the fixed fee's line as stored with its VAT,
// whatever the contract or the client says by the time it is printed again.
TEST(InvoiceDocument, AReprintShowsTheInvoiceAsStored)
{
    const struct
    {
        const char *change;
        double fee;
        fb::Sql sql;
        bool ofClient;
        const char *printed, *lines;
    } cases[] = {
            {"the client marked exempt from VAT",
             1000,
             "UPDATE N_KLIENTS SET NAVPVNNOD = 'T' WHERE ISN = :K",
             true,
             "1000.00 1000.00/210.00/1210.00",
             "Darbs 1 | 2h 00 min | 1000 | Darbs 2 | 1h 00 min | 0"},
            {"the contract's fee changed to 1500",
             1000,
             "UPDATE N_LIGUMS SET FIX_SUMMA = 1500 WHERE ISN = :K",
             false,
             "1000.00 1000.00/210.00/1210.00",
             "Darbs 1 | 2h 00 min | 1000 | Darbs 2 | 1h 00 min | 0"},
            {"an hourly contract later given a fee of 1000",
             0,
             "UPDATE N_LIGUMS SET FIX_SUMMA = 1000 WHERE ISN = :K",
             false,
             "330.00 330.00/69.30/399.30",
             "Darbs 1 | 2h 00 min | 220 | Darbs 2 | 1h 00 min | 110"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        InvoiceDocumentFixture f;
        // The contract fee is set before invoicing, so the invoice stores either the fee or the
        // hourly lines.
        f.exec("UPDATE N_LIGUMS SET FIX_SUMMA = :F WHERE ISN = :K",
               {{"F", c.fee}, {"K", f.contract}});
        // Two entries at 110 an hour: 2 h and 1 h. Hourly, that is 220 + 110 = 330.00 with VAT
        // 69.30. With a fee, the first line holds 1000 and the second 0.
        const int inv = f.invoiceFromJournal({{2, 110}, {1, 110}});
        const auto printed = [&f, inv] {
            const QMap<QString, QString> fields = f.make(inv);
            return fields.value("PAKALPOJUMISUMMA") + " " + fields.value("BEZPVNSUMMA") + "/"
                   + fields.value("PVNKOPSUMMA") + "/" + fields.value("KOPSUMMA");
        };
        EXPECT_EQ(printed(), c.printed);
        // Changing the client's or the contract's data after invoicing must not change a second
        // print of the same invoice.
        f.exec(c.sql, {{"K", c.ofClient ? f.client : f.contract}});
        EXPECT_EQ(printed(), c.printed);
        // The line texts must still show the lines as they were stored.
        EXPECT_TRUE(DocumentFixture::paragraphs(f.made).join(" | ").contains(c.lines))
                << DocumentFixture::paragraphs(f.made).join(" | ").toStdString();
        // The header stored in O_PAVOUT_HD must hold the same net/VAT/total as the printed part
        // after the first space of c.printed.
        EXPECT_EQ(f.scalar("SELECT CAST(BEZPVNSUMMA AS NUMERIC(18,2)) || '/' || CAST(PVNSUMMA AS "
                           "NUMERIC(18,2)) || '/' || CAST(KOPSUMMA AS NUMERIC(18,2)) FROM "
                           "O_PAVOUT_HD WHERE ISN = :K",
                           {{"K", inv}})
                          .toString(),
                  QString(c.printed).section(' ', 1));
    }
}

// The advance an invoice took off when its document was first made, whatever the client's
// advance is when it is printed again: never more than the invoice, and the amount to pay in
// words as in figures.
TEST(InvoiceDocument, AReprintStatesTheAdvanceAndTheAmountToPayAsFirstMade)
{
    const struct
    {
        const char *name;
        double price;         // one line at 21% VAT
        double advanceBefore; // the client's advance when the document is first made
        double advanceAfter;  // added before it is printed again
        const char *printed;  // ATLAIDE_TXT | ATLAIDESUMMA_TXT | KOPSUMMA | the words
    } cases[] = {
            {"RK-1 paid exactly, another invoice over-paid after it",
             235.55,
             0,
             27.40,
             " | 0.00 | 285.02 |  Divi simti astoņdesmit pieci EUR  divi  centi"},
            {"RK-2 over-paid by a transfer of 100,00",
             60,
             0,
             27.40,
             " | 0.00 | 72.60 |  Septiņdesmit divi EUR sešdesmit   centi"},
            {"the advance left by RK-2, then a duplicate statement entered",
             60,
             27.40,
             285.02,
             "Avanss/Retainer | 27.40 | 45.20 |  Četrdesmit pieci EUR divdesmit   centi"},
            {"a duplicate statement entered before the invoice was made",
             235.55,
             312.42,
             100,
             "Avanss/Retainer | 285.02 | 0.00 |  0 EUR 0 centi"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceDocumentFixture f;
        // Templates carrying ATLAIDESUMMA_TXT and a computed field Vārdiem, so the amount in words
        // can be compared.
        for (int i = 0; i < 4; ++i)
            f.templates.paths[i] = f.writeTemplate(QStringLiteral("Avanss%1").arg(i),
                                                   MainFields + QStringList{"ATLAIDESUMMA_TXT"},
                                                   {"TXT_REKINA"},
                                                   {"TXT_REKINA2"},
                                                   {"Vārdiem=SumLat(<KOPSUMMA_NUM>,EUR)"});
        // An advance of 0 is not written, so that case has no payment row at all.
        if (c.advanceBefore != 0)
            f.addAdvance(c.advanceBefore);
        const int inv = f.addInvoice();
        f.addLine(inv, f.data.service, c.price, 1);
        const auto printed = [&f, inv] {
            const QMap<QString, QString> fields = f.make(inv);
            return QStringList{fields.value("ATLAIDE_TXT"),
                               fields.value("ATLAIDESUMMA_TXT"),
                               fields.value("KOPSUMMA"),
                               fields.value("Vārdiem")}
                    .join(" | ");
        };
        EXPECT_EQ(printed(), c.printed);
        // Advance added after the first print. The second print must be identical.
        f.addAdvance(c.advanceAfter);
        EXPECT_EQ(printed(), c.printed);
        EXPECT_TRUE(f.dialogs.messages().isEmpty());
    }
}

TEST(InvoiceDocument, LinesExpensesAndClientTextsReachTheDocument)
{
    InvoiceDocumentFixture f;
    const int inv = f.addInvoice();
    // 80 × 1.25 shows as "100" and "1h 15 min". The expense 15.5 × 2 shows as "31".
    f.addLine(inv, f.data.service, 80, 1.25, 0, "Konsultācija");
    f.addLine(inv, f.data.expense, 15.5, 2, 0, "Nodeva");
    // A discount-service line worth 0 is left out of the line tables.
    f.addLine(inv, f.session.DiscountServiceIsn, 0, 1, 0, "Nav rindā");
    // The period spans January to March, so both the dates and the words cover all three months.
    const QMap<QString, QString> fields = f.make(inv, {2024, 1, 1}, {2024, 3, 31});
    EXPECT_EQ(fields.value("KLIENTS"), "SIA \"Ozols\"");
    EXPECT_EQ(fields.value("NUMURS"), "RK57");
    EXPECT_EQ(fields.value("PERIODS"), "01.01.2024-31.03.2024");
    EXPECT_EQ(fields.value("PERIODS_VARDI"), "2024. gada janvāris-marts");
    EXPECT_EQ(fields.value("LIGUMS_TXT"), "Juridisko pakalpojumu sniegšana saskaņā ar");
    EXPECT_EQ(fields.value("LIETA_GNOS"), "Strīds");
    const QStringList paragraphs = DocumentFixture::paragraphs(f.made);
    EXPECT_TRUE(paragraphs.contains("Konsultācija")) << paragraphs.join(" | ").toStdString();
    EXPECT_TRUE(paragraphs.contains("1h 15 min"));
    EXPECT_TRUE(paragraphs.contains("100"));
    EXPECT_TRUE(paragraphs.contains("Nodeva"));
    EXPECT_TRUE(paragraphs.contains("31"));
    EXPECT_FALSE(paragraphs.contains("Nav rindā"));
    // Building the document also shows it, and shownPaths records that one path.
    EXPECT_EQ(f.shownPaths, QStringList{f.made});
}

TEST(InvoiceDocument, InvoicesOfOnlyExpensesOrOnlyServicesFillTheirHeader)
{
    struct Case
    {
        const char *name;
        bool services, expenses;
        const char *net, *vat, *advance, *total, *chosen;
    };
    // The advance of 50 takes off at most the invoice.
    const Case cases[] = {
            {"expenses only",
             false,
             true,
             "31.00",
             "6.51",
             "37.51",
             "0.00",
             "ArIzdevumiemArAtlaidi"},
            {"services only",
             true,
             false,
             "100.00",
             "21.00",
             "50",
             "71.00",
             "BezIzdevumiemArAtlaidi"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceDocumentFixture f;
        const int inv = f.addInvoice();
        if (c.services)
            f.addLine(inv, f.data.service, 100, 1);
        if (c.expenses)
            f.addLine(inv, f.data.expense, 15.5, 2, 0, "Nodeva");
        f.addAdvance(50);
        const QMap<QString, QString> fields = f.make(inv);
        EXPECT_EQ(fields.value("Šablons"), c.chosen);
        EXPECT_EQ(fields.value("KLIENTS"), "SIA \"Ozols\"");
        EXPECT_EQ(fields.value("NUMURS"), "RK57");
        EXPECT_EQ(fields.value("PERIODS"), "01.04.2024-30.04.2024");
        EXPECT_EQ(fields.value("LIGUMS_GNOS"), "Līgums");
        EXPECT_EQ(fields.value("LIETA_GNOS"), "Strīds");
        EXPECT_EQ(fields.value("BEZPVNSUMMA"), c.net);
        EXPECT_EQ(fields.value("PVNKOPSUMMA"), c.vat);
        EXPECT_EQ(fields.value("ATLAIDE_TXT"), "Avanss/Retainer");
        EXPECT_EQ(fields.value("ATLAIDESUMMA"), c.advance);
        EXPECT_EQ(fields.value("KOPSUMMA"), c.total);
        EXPECT_TRUE(f.dialogs.messages().isEmpty());
    }
}

TEST(InvoiceDocument, LanguageChoosesPeriodWordsAndContractTexts)
{
    struct Case
    {
        QVariant language;
        const char *period;
        const char *lead;
        const char *contract;
    };
    const char *lv = "Juridisko pakalpojumu sniegšana saskaņā ar";
    const char *en = "Law service according to";
    const Case cases[] = {
            {"LV", "2023. gada decembris-janvāris", lv, "Līgums"},
            {QVariant(), "2023. gada decembris-janvāris", lv, "Līgums"},
            {"EN", "2023. year December-January", en, "Contract"},
            {"en", "2023. year December-January", en, "Contract"},
            {"RU", "2023. year December-January", lv, "Līgums"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language.toString().toStdString());
        InvoiceDocumentFixture f;
        f.exec("UPDATE N_KLIENTS SET VALODA = :V WHERE ISN = :K",
               {{"V", c.language}, {"K", f.client}});
        const int inv = f.addInvoice();
        f.addLine(inv, f.data.service, 10, 1);
        const QMap<QString, QString> fields = f.make(inv, {2023, 12, 15}, {2024, 1, 15});
        EXPECT_EQ(fields.value("PERIODS_VARDI"), c.period);
        EXPECT_EQ(fields.value("LIGUMS_TXT"), c.lead);
        EXPECT_EQ(fields.value("LIGUMS_GNOS"), c.contract);
    }
}

TEST(InvoiceDocument, PeriodInWords)
{
    const struct
    {
        QDate from, to;
        bool english;
        const char *text;
    } cases[] = {
            {{2024, 1, 1}, {2024, 3, 31}, false, "2024. gada janvāris-marts"},
            {{2024, 1, 1}, {2024, 3, 31}, true, "2024. year January-March"},
            {{2024, 3, 1}, {2024, 3, 31}, false, "2024. gada marts"},
            {{2023, 12, 15}, {2024, 1, 15}, false, "2023. gada decembris-janvāris"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(journal::periodInWords(c.from, c.to, c.english), c.text);
}

TEST(InvoiceDocument, AmountTexts)
{
    // −0.004 rounds to zero and prints without a minus sign.
    EXPECT_EQ(journal::bareAmount(-0.004), "0.00");
    EXPECT_EQ(journal::bareAmount(1234.5), "1234.50");
    // A document's amounts: a decimal comma on every machine, rounded as amounts are.
    EXPECT_EQ(journal::documentAmount(1234.5), "1234,50");
    // Halves are rounded away from zero: 15.425 → 15,43 and −2.675 → −2,68.
    EXPECT_EQ(journal::documentAmount(15.425), "15,43");
    EXPECT_EQ(journal::documentAmount(-0.004), "0,00");
    EXPECT_EQ(journal::documentAmount(-2.675), "-2,68");
}

// What the database writes of a line reads as the program writes a total: hours as HoursText,
// amounts as documentAmount (the same cents), quantities with a comma.
TEST(InvoiceDocument, LineTextsOfTheSelectsMatchTheTotals)
{
    InvoiceDocumentFixture f;
    // Runs one SQL expression on RDB$DATABASE with :V bound to value, and returns the text the
    // database produced.
    const auto text = [&f](const fb::Sql &column, double value) {
        return f.scalar(fb::Sql("SELECT ") + column + QStringLiteral(" FROM RDB$DATABASE"),
                        {{"V", value}})
                .toString();
    };
    const fb::Sql value = fb::Sql("CAST(:V AS DOUBLE PRECISION)");
    // The hours include values just under a whole hour and a repeating fraction, to catch minute
    // rounding that differs between SQL and C++.
    for (const double hours : {0.0, 1.25, 10.0, 1.9999, 0.5, -0.5, 2.0 / 3, 123456.75}) {
        SCOPED_TRACE(hours);
        EXPECT_EQ(text(journal::hoursMinutesSql(value, "T"), hours), core::HoursText(hours));
    }
    // Halves of a cent as a line's price x quantity gives them.
    for (const double amount :
         {184.63 * 5.5, 0.01 * 0.5, 1234.57 * 0.5, 98765.43 * 1.5, 987654.21 * 0.5}) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(text(journal::documentAmountSql(value, "T"), amount),
                  journal::documentAmount(amount));
        EXPECT_EQ(text(journal::documentAmountSql(value, "T"), -amount),
                  journal::documentAmount(-amount));
    }
    // Values that binary doubles hold just below or above a half cent, plus a very large amount,
    // must give the same cents from SQL as from documentAmount.
    for (const double amount : {0.0,
                                15.425,
                                1.005,
                                0.285,
                                2.675,
                                -2.675,
                                150000.01,
                                150000.1,
                                0.125,
                                -0.004,
                                9999999999999.99}) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(text(journal::documentAmountSql(value, "T"), amount),
                  journal::documentAmount(amount));
    }
    const std::pair<double, const char *> quantities[]
            = {{2, "2"}, {1.5, "1,5"}, {0.25, "0,25"}, {0, "0"}, {-0.5, "-0,5"}, {100, "100"}};
    for (const auto &[quantity, expected] : quantities)
        EXPECT_EQ(text(journal::documentQuantitySql(value, "T"), quantity), expected) << quantity;
}

// The rounding marker of an office's own template gives a line the cents the total has.
TEST(InvoiceDocument, RoundingMarkerKeepsTheLinesCents)
{
    using namespace testsupport;
    InvoiceDocumentFixture f;
    DocxWriter w;
    // An office template in which FFL(…,2) round-trips the price and the sum of a two-cell table
    // row.
    w.setBody(textPara("BEZPVNSUMMA=<BEZPVNSUMMA>")
              + table({row({cell(textPara("[FFL(<CENA>,2)")), cell(textPara("FFL(<SUMMA>,2)]"))})},
                      2));
    const QString file = f.dir.filePath("ffl.docx");
    w.write(file);
    for (int i = 0; i < 4; ++i)
        f.templates.paths[i] = file;
    const int inv = f.addInvoice();
    // 150000.01 × 1 must appear as 150000.01 in both cells, and never as 150000.02.
    f.addLine(inv, f.data.service, 150000.01, 1);
    const QMap<QString, QString> fields = f.make(inv);
    EXPECT_EQ(fields.value("BEZPVNSUMMA"), "150000.01");
    const QStringList paragraphs = DocumentFixture::paragraphs(f.made);
    EXPECT_EQ(paragraphs.count("150000.01"), 2) << paragraphs.join(" | ").toStdString();
    EXPECT_FALSE(paragraphs.contains("150000.02"));
}

TEST(InvoiceDocument, ComputedValuesAreBoundAndComeBackAsGiven)
{
    // Texts a select shows are bound: a quote or a statement in one is text, never SQL.
    InvoiceDocumentFixture f;
    const int clients = f.count("N_KLIENTS");
    const QString texts[] = {"O'Brien", "'; DELETE FROM N_KLIENTS; --", "2024. gada janvāris", ""};
    for (const QString &text : texts) {
        journal::ComputedColumns computed;
        // The text and the amount come in as parameters that ComputedColumns names, not as
        // literals.
        const fb::Sql sql = fb::Sql("SELECT ") + computed.text("T", text) + fb::Sql(", ")
                            + computed.amount("A", -12.346) + fb::Sql(" FROM RDB$DATABASE");
        // Skipped for the empty text, since any string contains an empty string.
        if (!text.isEmpty()) {
            EXPECT_FALSE(sql.text().contains(text)) << sql.text().toStdString();
        }
        fb::Query q(f.tran(), sql);
        // values merges the computed parameters into the ones given, here OTHER.
        q.setParams(computed.values({{"OTHER", 1}}));
        q.open();
        // The text returns exactly as given, and −12.346 returns rounded to −12.35.
        EXPECT_EQ(q.field(0).asString(), text);
        EXPECT_DOUBLE_EQ(q.field(1).asDouble(), -12.35);
    }
    // The statement-like text ran as a value, so the client count is unchanged.
    EXPECT_EQ(f.count("N_KLIENTS"), clients);
}

TEST(InvoiceDocument, NamedAfterItsNumberAndClient)
{
    const struct
    {
        QString number, client, name;
    } cases[] = {
            {"RK57", "SIA \"Ozols\"", "RK57 SIA Ozols"},
            {"RK/2024:7", " Bērziņš un partneri. ", "RK_2024_7 Bērziņš un partneri"},
            {"", "SIA \"Ozols\"", "SIA Ozols"},
            {"RK57", "", "RK57"},
            {" ", "\"\"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(journal::invoiceDocumentName(c.number, c.client), c.name)
                << c.client.toStdString();

    // A long client name is cut at a whole character to fit, and a taken name gets " (2)".
    InvoiceDocumentFixture f;
    // 200 two-byte letters: far more than the byte limit allows.
    const QString client = QString(QChar(0x0161)).repeated(200); // two bytes each
    f.exec("UPDATE N_KLIENTS SET GNOS = :G WHERE ISN = :K", {{"G", client}, {"K", f.client}});
    const int inv = f.addInvoice();
    f.exec("UPDATE O_PAVOUT_HD SET NUMURS = 'RK-LONG-1' WHERE ISN = :K", {{"K", inv}});
    f.addLine(inv, f.data.service, 100, 1);
    QDir folder(documents::filledDocumentsFolder());
    // Old files are removed so the first build gets the plain name and the second gets " (2)".
    for (const QString &left : folder.entryList({"RK-LONG-1 *.docx"}))
        folder.remove(left);
    f.make(inv);
    const QString first = f.made;
    f.make(inv);
    // A saved document's name has 248 bytes (its writer's temporary name beside it 7 more):
    // "RK-LONG-1 " and ".docx" leave 233, 116 letters.
    EXPECT_EQ(QFileInfo(first).fileName(), "RK-LONG-1 " + client.left(116) + ".docx");
    // " (2)" takes 4 more bytes: 233 − 4 = 229, so 114 whole letters.
    EXPECT_EQ(QFileInfo(f.made).fileName(), "RK-LONG-1 " + client.left(114) + " (2).docx");
    EXPECT_EQ(QFileInfo(first).absolutePath(), folder.absolutePath());
    EXPECT_EQ(DocumentFixture::fieldsOf(f.made).value("NUMURS"), "RK-LONG-1");
    folder.remove(first);
    folder.remove(f.made);
}

TEST(InvoiceDocument, PrintAsksForMissingTemplatesAndKeepsThem)
{
    InvoiceDocumentFixture f;
    const int inv = f.addInvoice();
    f.addLine(inv, f.data.service, 100, 1);
    f.tran().commitRetaining();
    // No current invoice: nothing at all.
    EXPECT_TRUE(journal::printInvoiceDocument(f.session, 0, {2024, 4, 1}, {2024, 4, 30}).isEmpty());
    EXPECT_TRUE(f.dialogs.shown().isEmpty());

    // Settings naming files that are gone; a cancelled dialog: nothing made, nothing stored.
    const QStringList values{"RekinaProjektaFailsArIzdevumiem",
                             "RekinaProjektaFailsArIzdevumiemArAtlaidi",
                             "RekinaProjektaFailsBezIzdevumiem",
                             "RekinaProjektaFailsBezIzdevumiemArAtlaidi"};
    platform::Registry reg;
    // All four settings point at a file that does not exist, so the print has to ask for every
    // template.
    ASSERT_TRUE(reg.openKey("Software\\OSTRELM\\Corvantis\\o_pavout", true));
    for (const QString &v : values)
        reg.writeString(v, f.dir.filePath("nav.docx"));
    // Answers are queued for the four file dialogs; the third is cancelled.
    for (int i = 0; i < 4; ++i)
        f.dialogs.answerFile(i == 2 ? QString() : f.templates.paths[i]);
    EXPECT_TRUE(
            journal::printInvoiceDocument(f.session, inv, {2024, 4, 1}, {2024, 4, 30}).isEmpty());
    // All four file dialogs are still shown, plus one message, and nothing is made.
    ASSERT_EQ(f.dialogs.shown().size(), 5);
    EXPECT_EQ(f.dialogs.shown()[0].text, "Izvēlaties rēķina šablonu ar izdevumiem");
    EXPECT_EQ(f.dialogs.shown()[0].file.filter, "Word dokumenti|*.docx;*.doc");
    EXPECT_EQ(f.dialogs.shown()[3].file.initialPath,
              QDir::current().filePath("CorvantisRekinsBezIzdevumiemArAtlaidi.doc"));
    EXPECT_EQ(f.dialogs.messages(), QStringList{"DOC fails nav atrodams !!!"});
    // Because of the cancel, none of the four settings is overwritten.
    for (const QString &v : values)
        EXPECT_EQ(reg.readString(v).value_or(""), f.dir.filePath("nav.docx"));

    // All chosen: the document, and the paths kept for next time.
    f.dialogs.clear();
    for (int i = 0; i < 4; ++i)
        f.dialogs.answerFile(f.templates.paths[i]);
    const QString made = journal::printInvoiceDocument(f.session, inv, {2024, 4, 1}, {2024, 4, 30});
    ASSERT_FALSE(made.isEmpty());
    // No expenses and no discount choose BezIzdevumiem, whose chosen path is stored under its
    // setting.
    EXPECT_EQ(DocumentFixture::fieldsOf(made).value("Šablons"), "BezIzdevumiem");
    EXPECT_EQ(reg.readString("RekinaProjektaFailsBezIzdevumiem").value_or(""),
              f.templates.paths[2]);
    f.dialogs.clear();
    EXPECT_FALSE(
            journal::printInvoiceDocument(f.session, inv, {2024, 4, 1}, {2024, 4, 30}).isEmpty());
    // The stored paths now exist, so a third print asks nothing.
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
}

} // namespace
