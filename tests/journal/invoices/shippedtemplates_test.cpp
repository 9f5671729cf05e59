#include "documents/templates/folders.h"
#include "documents/templates/wordtemplates.h"
#include "documents/words.h"
#include "journal/invoices/invoicedocument.h"
#include "journal/invoices/invoicedrafts.h"
#include "tests/journal/invoices/documentfixture.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The templates that ship, filled from a database whose settings name no template.
struct ShippedFixture : DocumentFixture
{
    ShippedFixture()
    {
        session.DiscountServiceIsn = data.addService("Atlaide", 0, 0, 21);
        client = data.addClient("SIA \"Ozols\"");
        exec("UPDATE N_KLIENTS SET REGNR = '40003012345', PVNKODS = 'LV40003012345', "
             "JURIDADRESE = 'Brīvības iela 1, Rīga' WHERE ISN = :K",
             {{"K", client}});
        caseKey = data.addCase(client, "Strīds");
        exec("UPDATE N_LIETA SET NUMURS = 'L-7' WHERE ISN = :L", {{"L", caseKey}});
        contract = data.addContract(client, "L-1");
        exec("UPDATE N_LIGUMS SET GNOS = 'Līgums Nr. L-1' WHERE ISN = :G", {{"G", contract}});
        exec("UPDATE N_AGENTS SET INOS = 'PO' WHERE ISN = :A", {{"A", data.agent}});
        tran().commitRetaining();
    }

    int addInvoice() { return data.addInvoice(client, contract, caseKey); }
    void addEntry(int service, double price, double hours, double discount, const QString &text)
    {
        data.addEntry({.client = client,
                       .caseKey = caseKey,
                       .contract = contract,
                       .service = service,
                       .hours = hours,
                       .price = price,
                       .discount = discount,
                       .text = text});
    }
    void addAdvance(double amount) { data.addAdvance(client, amount); }

    int client = 0, caseKey = 0, contract = 0;
};

// Totals reach the document as the invoice computes them, with the system's separator; line
// amounts through the rounding marker, with a point.
QString total(double amount)
{
    return journal::quotedAmount(amount);
}

QString words(double amount)
{
    return AmountInWordsLatvian(amount, "EUR", "").trimmed();
}

// Every value found, nothing of the marker language left.
void expectFilled(const QString &docx, const QStringList &expected, const QStringList &absent)
{
    const QString text = DocumentFixture::paragraphs(docx).join('\n');
    for (const QString &e : expected)
        EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\n" << text.toStdString();
    for (const QString &a : absent)
        EXPECT_FALSE(text.contains(a)) << a.toStdString();
    for (const char *marker : {"<", ">", "[", "]", "FFL(", "SumLat(", "###"})
        EXPECT_FALSE(text.contains(QLatin1String(marker))) << marker << "\n" << text.toStdString();
}

const QStringList Header{"SIA \"Ozols\"",
                         "40003012345",
                         "LV40003012345",
                         "Brīvības iela 1, Rīga",
                         "Juridisko pakalpojumu sniegšana saskaņā ar Līgums Nr. L-1",
                         "Strīds",
                         "01.04.2024-30.04.2024 (2024. gada aprīlis)"};

TEST(ShippedTemplates, EachInvoiceTemplateFillsWithEveryValue)
{
    struct Case
    {
        const char *chosen; // the shipped file
        std::function<void(ShippedFixture &, int)> setup;
        QStringList expected, absent;
    };
    const Case cases[] = {
            {"CorvantisRekinsBezIzdevumiem",
             [](ShippedFixture &f, int inv) {
                 f.data.addInvoiceLine(inv, f.data.service, 80, 1.25, 0, "Konsultācija");
                 f.data.addInvoiceLine(inv, f.data.service, 65.5, 2.5, 0, "Līguma projekts");
             },
             {"10.04.2024",
              "Konsultācija",
              "1h 15 min",
              "80.00",
              "100.00",
              "Līguma projekts",
              "2h 30 min",
              "65.50",
              "163.75",
              "3h 45 min",
              "Pakalpojumi:\n" + total(263.75),
              "Kopā bez PVN:\n" + total(263.75),
              "PVN:\n" + total(55.39),
              "Kopā apmaksai, EUR:\n" + total(319.14),
              words(319.14)},
             {"Izdevumi", "Avanss"}},
            {"CorvantisRekinsBezIzdevumiemArAtlaidi",
             [](ShippedFixture &f, int inv) {
                 f.data.addInvoiceLine(inv, f.data.service, 80, 1.25, 0, "Konsultācija");
                 f.data.addInvoiceLine(inv, f.data.service, 65.5, 2.5, 0, "Līguma projekts");
                 f.addAdvance(100);
             },
             {"163.75",
              "Avanss/Retainer:\n100.00",
              "Kopā bez PVN:\n" + total(263.75),
              "Kopā apmaksai, EUR:\n" + total(219.14),
              words(219.14)},
             {"Izdevumi"}},
            {"CorvantisRekins",
             [](ShippedFixture &f, int inv) {
                 f.data.addInvoiceLine(inv, f.data.service, 80, 1.25, 0, "Konsultācija");
                 f.data.addInvoiceLine(inv, f.data.expense, 15.5, 2, 0, "Valsts nodeva");
             },
             {"Izdevumi periodā 01.04.2024-30.04.2024",
              "Valsts nodeva",
              "15.50",
              "31.00",
              "Izdevumi:\n" + total(31),
              "Kopā bez PVN:\n" + total(131),
              "PVN:\n" + total(27.51),
              "Kopā apmaksai, EUR:\n" + total(158.51),
              words(158.51)},
             {"Avanss", "Atlaide"}},
            {"CorvantisRekinsArAtlaidi",
             [](ShippedFixture &f, int inv) {
                 f.data.addInvoiceLine(inv, f.data.service, 100, 2, -10, "Konsultācija");
                 f.data.addInvoiceLine(inv, f.data.expense, 15.5, 2, 0, "Valsts nodeva");
             },
             {"180.00",
              "Pakalpojumi:\n" + total(200),
              "Atlaide/Discount 10%:\n20.00",
              "Izdevumi:\n" + total(31),
              "Kopā bez PVN:\n" + total(211),
              "PVN:\n" + total(44.31),
              "Kopā apmaksai, EUR:\n" + total(255.31),
              words(255.31)},
             {}},
            // Expenses only: the header and the client's advance all the same.
            {"CorvantisRekinsArAtlaidi",
             [](ShippedFixture &f, int inv) {
                 f.data.addInvoiceLine(inv, f.data.expense, 15.5, 2, 0, "Valsts nodeva");
                 f.addAdvance(20);
             },
             {"Valsts nodeva",
              "Avanss/Retainer:\n20.00",
              "Kopā bez PVN:\n" + total(31),
              "Kopā apmaksai, EUR:\n" + total(17.51),
              words(17.51)},
             {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        ShippedFixture f;
        const int inv = f.addInvoice();
        c.setup(f, inv);
        f.tran().commitRetaining();
        const QString made
                = journal::PrintInvoiceDocument(f.session, inv, {2024, 4, 1}, {2024, 4, 30});
        ASSERT_FALSE(made.isEmpty()) << f.dialogs.texts().join(" / ").toStdString();
        EXPECT_TRUE(f.dialogs.shown().isEmpty()) << f.dialogs.texts().join(" / ").toStdString();
        // Named after its invoice, "(2)" and on beside earlier ones; the template shows in what
        // the document holds.
        EXPECT_EQ(QFileInfo(made).completeBaseName().section(" (", 0, 0), "RK57 SIA Ozols");
        expectFilled(made,
                     Header + QStringList{"RĒĶINS Nr. RK57", "Datums: 30.04.2024"} + c.expected,
                     c.absent);
    }
}

TEST(ShippedTemplates, EachDraftTemplateFillsWithEveryValue)
{
    struct Case
    {
        const char *name;
        std::function<void(ShippedFixture &)> setup;
        QStringList expected, absent;
    };
    const Case cases[] = {
            {"without expenses",
             [](ShippedFixture &f) { f.addEntry(0, 80, 1.25, 0, "Konsultācija"); },
             {"1h 15 min", "80.00", "100.00", "Kopā apmaksai, EUR:\n" + total(121), words(121)},
             {"Izdevumi", "Atlaide", "Avanss"}},
            {"without expenses, with a discount",
             [](ShippedFixture &f) { f.addEntry(0, 100, 2, -10, "Konsultācija"); },
             {"180.00", "Atlaide/Discount 10%:\n20.00", "Kopā bez PVN:\n" + total(180)},
             {"Izdevumi"}},
            {"with expenses",
             [](ShippedFixture &f) {
                 f.addEntry(0, 80, 1.25, 0, "Konsultācija");
                 f.addEntry(f.data.expense, 15.5, 2, 0, "Valsts nodeva");
             },
             {"Izdevumi periodā 01.04.2024-30.04.2024",
              "Valsts nodeva",
              "31.00",
              "Kopā bez PVN:\n" + total(131)},
             {"Atlaide", "Avanss"}},
            {"with expenses and an advance",
             [](ShippedFixture &f) {
                 f.addEntry(0, 80, 1.25, 0, "Konsultācija");
                 f.addEntry(f.data.expense, 15.5, 2, 0, "Valsts nodeva");
                 f.addAdvance(50);
             },
             {"Valsts nodeva",
              "Avanss/Retainer:\n50.00",
              "Kopā apmaksai, EUR:\n" + total(108.51),
              words(108.51)},
             {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShippedFixture f;
        c.setup(f);
        f.tran().commitRetaining();
        journal::JournalFilter filter;
        filter.from = {2024, 4, 1};
        filter.to = {2024, 4, 30};
        const QStringList made = journal::MakeInvoiceDraftDocuments(
                f.session, f.client, journal::journalConditions(filter, core::VisibleAgents{}));
        ASSERT_EQ(made.size(), 1) << f.dialogs.texts().join(" / ").toStdString();
        EXPECT_TRUE(f.dialogs.shown().isEmpty()) << f.dialogs.texts().join(" / ").toStdString();
        // Not beside the shipped templates, which may be read-only.
        EXPECT_EQ(QFileInfo(made[0]).absolutePath(),
                  QDir(documents::filledDocumentsFolder()).absolutePath());
        expectFilled(made[0],
                     Header
                             + QStringList{"RĒĶINA PROJEKTS",
                                           "L-7 Strīds",
                                           "01.04.2024",
                                           "PO",
                                           "Konsultācija"}
                             + c.expected,
                     c.absent);
    }
}

// A desktop without a handler for .docx: the document is made, and the one message says where.
TEST(ShippedTemplates, ADocumentNobodyOpensIsReportedAsSaved)
{
    ShippedFixture f;
    const int inv = f.addInvoice();
    f.data.addInvoiceLine(inv, f.data.service, 80, 1, 0, "Konsultācija");
    f.tran().commitRetaining();
    word::Document::setOpener([](const QString &) { return false; });
    const QString made = journal::PrintInvoiceDocument(f.session, inv, {2024, 4, 1}, {2024, 4, 30});
    ASSERT_FALSE(made.isEmpty());
    ASSERT_EQ(f.dialogs.messages().size(), 1);
    EXPECT_TRUE(f.dialogs.messages()[0].startsWith("Dokuments saglabāts failā:\n" + made + "\n"))
            << f.dialogs.messages()[0].toStdString();
}

} // namespace
