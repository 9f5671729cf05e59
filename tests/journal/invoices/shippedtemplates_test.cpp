/*
 * Exercises the shipped invoice and invoice-draft Word templates end to end against a seeded test
 * database. It checks that every value lands in the filled documents and that no template markup
 * is left behind. It also checks number and duration formatting, line and total arithmetic, and
 * the supplier block taken from the office settings. ShippedFixture seeds one client with a case,
 * a contract and an agent code. Each test adds invoice lines or journal entries, commits, and asks
 * the journal code for a document. tablesOf and the expect helpers then read the produced .docx
 * back, as table cells or as paragraphs joined by newlines.
 */
#include "documents/templates/folders.h"
#include "documents/templates/wordtemplates.h"
#include "documents/words.h"
#include "journal/invoices/invoicedocument.h"
#include "journal/invoices/invoicedrafts.h"
#include "journal/invoices/invoicing.h"
#include "platform/registry.h"
#include "tests/journal/invoices/documentfixture.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

// The templates that ship, filled from a database whose settings name no template.
struct ShippedFixture : DocumentFixture
{
    // Seeds the values that Header and the draft cases look for: the client's registration, VAT
    // and address fields, case number L-7, the contract name that follows "saskaņā ar", and agent
    // code PO. The last step commits them.
    ShippedFixture()
    {
        // The discount service is a new service named Atlaide rather than the fixture's default
        // service, so discount lines have a service of their own.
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
        // Commits while keeping the transaction open, so the rows are committed before any
        // document is made and later exec calls can go on in the same transaction.
        tran().commitRetaining();
    }

    int addInvoice() { return data.addInvoice(client, contract, caseKey); }
    // Adds a journal entry for April 2024 under the fixture's client, case and contract; a
    // negative discount such as -10 takes 10% off the line.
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

    // The invoice document of `invoice`, for April 2024; empty after a failure.
    QString invoiceDocument(int invoice)
    {
        // Commits whatever the test added since the last commit, so the invoice's lines are
        // committed before printing.
        tran().commitRetaining();
        return journal::printInvoiceDocument(session, invoice, {2024, 4, 1}, {2024, 4, 30});
    }
    // The drafts of the client's entries of April 2024, from copies of the shipped draft
    // templates in the fixture's folder, so that they are saved there, apart from other tests'.
    QStringList drafts()
    {
        // Each pair is a settings value name and the shipped template file it points to; four
        // combinations of with or without expenses and with or without a discount.
        const std::pair<const char *, const char *> copies[] = {
                {"RekinaProjektaFailsArIzdevumiem", "CorvantisRekinaProjekts.docx"},
                {"RekinaProjektaFailsArIzdevumiemArAtlaidi",
                 "CorvantisRekinaProjektsArAtlaidi.docx"},
                {"RekinaProjektaFailsBezIzdevumiem", "CorvantisRekinaProjektsBezIzdevumiem.docx"},
                {"RekinaProjektaFailsBezIzdevumiemArAtlaidi",
                 "CorvantisRekinaProjektsBezIzdevumiemArAtlaidi.docx"}};
        platform::Registry settings;
        // Opens the settings key, creating it if missing, so the values written below exist when
        // the drafts are made.
        settings.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\o_zurnalsEdit"), true);
        for (const auto &[value, file] : copies) {
            const QString copy = dir.filePath(QLatin1String(file));
            // QFile::copy does not overwrite an existing file; each fixture has its own dir, so
            // the copies are fresh for each fixture.
            QFile::copy(QDir(documents::shippedTemplatesFolder()).filePath(QLatin1String(file)),
                        copy);
            settings.writeString(QLatin1String(value), copy);
        }
        tran().commitRetaining();
        journal::JournalFilter filter;
        filter.from = {2024, 4, 1};
        filter.to = {2024, 4, 30};
        // Returns one path per draft document made; an empty list means none was made, for example
        // when the office settings block it.
        return journal::MakeInvoiceDraftDocuments(
                session, client, journal::journalConditions(filter, core::VisibleAgents{}));
    }

    int client = 0, caseKey = 0, contract = 0;
};

// Every table of a filled document: its rows, each the texts of its cells.
QList<QList<QStringList>> tablesOf(const QString &docx)
{
    // WordprocessingML main namespace; the parse below is namespace-aware, so elements are matched
    // by this URI and local name rather than by the w: prefix.
    const QString w
            = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    QDomDocument doc;
    // Only word/document.xml is read; headers and footers are not searched. A missing entry gives
    // an empty string, the parse fails and no tables are found.
    doc.setContent(testsupport::unzipAll(docx).value(QStringLiteral("word/document.xml")), true);
    // Collects only direct children with the given local name, so the rows of a table nested in a
    // cell are not counted as rows of the outer table.
    const auto children = [&w](const QDomElement &parent, const char *name) {
        QList<QDomElement> out;
        for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.namespaceURI() == w && e.localName() == QLatin1String(name))
                out << e;
        }
        return out;
    };
    QList<QList<QStringList>> tables;
    // Finds all tables in document order, nested ones included, each as its own entry; tests index
    // them by position, so tables[1] is the second table in the body.
    const QDomNodeList tbls = doc.elementsByTagNameNS(w, QStringLiteral("tbl"));
    for (int t = 0; t < tbls.size(); ++t) {
        QList<QStringList> rows;
        for (const QDomElement &tr : children(tbls.at(t).toElement(), "tr")) {
            QStringList cells;
            for (const QDomElement &tc : children(tr, "tc")) {
                QString text;
                // A cell's text is every w:t run inside it, concatenated without separators, so
                // text split over runs or paragraphs reads as one string, e.g. "80," and "00" give
                // "80,00".
                const QDomNodeList ts = tc.elementsByTagNameNS(w, QStringLiteral("t"));
                for (int i = 0; i < ts.size(); ++i)
                    text += ts.at(i).toElement().text();
                cells << text;
            }
            rows << cells;
        }
        tables << rows;
    }
    return tables;
}

// One number style: no decimal point outside the dates, every amount with a decimal comma,
// every duration "Xh MM min"; and every list of lines holds lines under its title row.
void expectOneStyle(const QString &docx)
{
    // Dates are matched and removed first because "10.04.2024" would otherwise trip the
    // decimal-point check below.
    static const QRegularExpression date(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4}"));
    static const QRegularExpression point(QStringLiteral("\\d\\.\\d"));
    // Anchored with exactly two decimals and no grouping, so "150000,01" passes while "150
    // 000,01", "80,0" or "80.00" fail.
    static const QRegularExpression comma(QStringLiteral("^-?\\d+,\\d\\d$"));
    static const QRegularExpression duration(QStringLiteral("\\d+h \\d+ min"));
    // Minutes must be two digits: "2h 00 min" passes, "2h 0 min" fails; the looser duration
    // pattern finds candidates to check against this one.
    static const QRegularExpression twoDigits(QStringLiteral("^-?\\d+h \\d\\d min$"));
    const QStringList paragraphs = DocumentFixture::paragraphs(docx);
    QString text = paragraphs.join(u'\n');
    text.remove(date);
    EXPECT_FALSE(point.match(text).hasMatch()) << text.toStdString();
    for (auto it = duration.globalMatch(text); it.hasNext();) {
        const QString d = it.next().captured();
        EXPECT_TRUE(twoDigits.match(d).hasMatch()) << d.toStdString();
    }
    const QList<QList<QStringList>> tables = tablesOf(docx);
    int lists = 0;
    for (const QList<QStringList> &rows : tables) {
        // A table counts as a list of lines only when its first row's first cell reads Datums;
        // value() returns an empty string for missing rows or cells, so empty tables are skipped.
        if (rows.value(0).value(0) != QStringLiteral("Datums"))
            continue;
        ++lists;
        // A list must have at least its title row plus one line; a template that prints a title
        // over an empty list fails here.
        EXPECT_GE(rows.size(), 2) << rows.value(0).join(" | ").toStdString();
        for (qsizetype r = 1; r < rows.size(); ++r) {
            // Each line row must start with a non-empty first cell, and its last two cells must
            // match the comma pattern.
            EXPECT_FALSE(rows.at(r).value(0).isEmpty()) << rows.at(r).join(" | ").toStdString();
            // The last two cells are the price and the amount.
            for (const QString &amount : rows.at(r).mid(rows.at(r).size() - 2))
                EXPECT_TRUE(comma.match(amount).hasMatch()) << amount.toStdString();
        }
    }
    // At least one list must be found, so a document whose tables never start with Datums cannot
    // pass by having nothing to check.
    EXPECT_GE(lists, 1);
}

// Every amount of a shipped document has a decimal comma, whatever the machine's locale.
QString total(double amount)
{
    // Expected totals go through the same documentAmount formatter the documents use, so the
    // expectation follows the formatter's output, e.g. 263.75 prints as 263,75.
    return journal::documentAmount(amount);
}

QString words(double amount)
{
    // Trimmed because the expected words are searched for as a substring of the joined paragraphs.
    return AmountInWordsLatvian(amount, "EUR", "").trimmed();
}

// Every value found, nothing of the marker language left.
void expectFilled(const QString &docx, const QStringList &expected, const QStringList &absent)
{
    // Paragraphs are joined with '\n', so an expectation such as "PVN:\n55,39" means a label
    // paragraph immediately followed by its amount paragraph.
    const QString text = DocumentFixture::paragraphs(docx).join('\n');
    for (const QString &e : expected)
        EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\n" << text.toStdString();
    for (const QString &a : absent)
        EXPECT_FALSE(text.contains(a)) << a.toStdString();
    // These are the template's marker characters and function names; any of them in the output
    // means a field was left unfilled.
    for (const char *marker : {"<", ">", "[", "]", "FFL(", "SumLat(", "###"})
        EXPECT_FALSE(text.contains(QLatin1String(marker))) << marker << "\n" << text.toStdString();
}

// The client and contract values that ShippedFixture's constructor stores, plus the April 2024
// period line; every invoice and draft must contain all of them.
const QStringList Header{"SIA \"Ozols\"",
                         "40003012345",
                         "LV40003012345",
                         "Brīvības iela 1, Rīga",
                         "Juridisko pakalpojumu sniegšana saskaņā ar Līgums Nr. L-1",
                         "Strīds",
                         "01.04.2024-30.04.2024 (2024. gada aprīlis)"};

// Each case picks a shipped invoice template by the lines it sets up, prints the invoice and
// checks that template's own values and totals.
TEST(ShippedTemplates, EachInvoiceTemplateFillsWithEveryValue)
{
    struct Case
    {
        const char *chosen; // the shipped file
        std::function<void(ShippedFixture &, int)> setup;
        QStringList expected, absent;
    };
    // Worked totals: 80×1.25=100,00 and 65.5×2.5=163,75 give 263,75; 21% of that, 55.3875, rounds
    // to 55,39, and the sum is 319,14. With an advance of 100 the amount due is 219,14. With
    // expenses, 100+31=131, VAT 27,51, due 158,51. A -10 discount on 100×2 leaves 180, so the
    // discount is 20,00; with 31 of expenses 211, VAT 44,31, due 255,31.
    const Case cases[] = {
            {"CorvantisRekinsBezIzdevumiem",
             [](ShippedFixture &f, int inv) {
                 f.data.addInvoiceLine(inv, f.data.service, 80, 1.25, 0, "Konsultācija");
                 f.data.addInvoiceLine(inv, f.data.service, 65.5, 2.5, 0, "Līguma projekts");
             },
             {"10.04.2024",
              "Konsultācija",
              "1h 15 min",
              "80,00",
              "100,00",
              "Līguma projekts",
              "2h 30 min",
              "65,50",
              "163,75",
              "Pakalpojumi (3h 45 min):\n" + total(263.75),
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
             {"163,75",
              "Avanss/Retainer:\n100,00",
              "Kopā bez PVN:\n" + total(263.75),
              "Kopā apmaksai, EUR:\n" + total(219.14),
              words(219.14)},
             {"Izdevumi"}},
            {"CorvantisRekins",
             [](ShippedFixture &f, int inv) {
                 f.data.addInvoiceLine(inv, f.data.service, 80, 1.25, 0, "Konsultācija");
                 f.data.addInvoiceLine(inv, f.data.expense, 15.5, 2, 0, "Valsts nodeva");
             },
             {"Izdevumi",
              "Valsts nodeva",
              "2",
              "15,50",
              "31,00",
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
             {"180,00",
              "Pakalpojumi (2h 00 min):\n" + total(200),
              "Atlaide/Discount 10%:\n20,00",
              "Izdevumi:\n" + total(31),
              "Kopā bez PVN:\n" + total(211),
              "PVN:\n" + total(44.31),
              "Kopā apmaksai, EUR:\n" + total(255.31),
              words(255.31)},
             {}},
            // Expenses only: the header and the client's advance all the same, and no services'
            // table.
            {"CorvantisRekinsArAtlaidi",
             [](ShippedFixture &f, int inv) {
                 // Expenses only: 15.5×2=31, and 31 plus its VAT of 6,51 is 37,51; less the
                 // advance of 20 that leaves 17,51. "Laiks" and "Kopā\n" must be absent because no
                 // services table is printed.
                 f.data.addInvoiceLine(inv, f.data.expense, 15.5, 2, 0, "Valsts nodeva");
                 f.addAdvance(20);
             },
             {"Valsts nodeva",
              "Avanss/Retainer:\n20,00",
              "Kopā bez PVN:\n" + total(31),
              "Kopā apmaksai, EUR:\n" + total(17.51),
              words(17.51)},
             {"Laiks", "Kopā\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        // A fresh fixture per case, so no lines, advances or files from an earlier case carry
        // over.
        ShippedFixture f;
        const int inv = f.addInvoice();
        c.setup(f, inv);
        f.tran().commitRetaining();
        const QString made
                = journal::printInvoiceDocument(f.session, inv, {2024, 4, 1}, {2024, 4, 30});
        // On failure the dialog texts are printed, since an empty result means the code reported
        // its reason through a dialog.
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

// Each case makes drafts from journal entries rather than invoice lines; the case's entries decide
// which of the four draft templates is used.
TEST(ShippedTemplates, EachDraftTemplateFillsWithEveryValue)
{
    struct Case
    {
        const char *name;
        std::function<void(ShippedFixture &)> setup;
        QStringList expected, absent;
    };
    // Draft totals: 100 plus 21% VAT is 121. A -10 discount on 100×2 leaves 180 net. 100 plus 31
    // of expenses is 131 net; with VAT 27,51 that is 158,51, and less the advance of 50 it is
    // 108,51.
    const Case cases[] = {
            {"without expenses",
             [](ShippedFixture &f) { f.addEntry(0, 80, 1.25, 0, "Konsultācija"); },
             {"1h 15 min", "80,00", "100,00", "Kopā apmaksai, EUR:\n" + total(121), words(121)},
             {"Izdevumi", "Atlaide", "Avanss"}},
            {"without expenses, with a discount",
             [](ShippedFixture &f) { f.addEntry(0, 100, 2, -10, "Konsultācija"); },
             {"180,00", "Atlaide/Discount 10%:\n20,00", "Kopā bez PVN:\n" + total(180)},
             {"Izdevumi"}},
            {"with expenses",
             [](ShippedFixture &f) {
                 f.addEntry(0, 80, 1.25, 0, "Konsultācija");
                 f.addEntry(f.data.expense, 15.5, 2, 0, "Valsts nodeva");
             },
             {"Izdevumi", "Valsts nodeva", "31,00", "Kopā bez PVN:\n" + total(131)},
             {"Atlaide", "Avanss"}},
            {"with expenses and an advance",
             [](ShippedFixture &f) {
                 f.addEntry(0, 80, 1.25, 0, "Konsultācija");
                 f.addEntry(f.data.expense, 15.5, 2, 0, "Valsts nodeva");
                 f.addAdvance(50);
             },
             {"Valsts nodeva",
              "Avanss/Retainer:\n50,00",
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
        // The function is called directly here instead of through drafts(), so the settings keep
        // whatever template paths they already hold.
        const QStringList made = journal::MakeInvoiceDraftDocuments(
                f.session, f.client, journal::journalConditions(filter, core::VisibleAgents{}));
        // Exactly one draft is expected for the client's April entries.
        ASSERT_EQ(made.size(), 1) << f.dialogs.texts().join(" / ").toStdString();
        EXPECT_TRUE(f.dialogs.shown().isEmpty()) << f.dialogs.texts().join(" / ").toStdString();
        // Not beside the shipped templates, which may be read-only.
        EXPECT_EQ(QFileInfo(made[0]).absolutePath(),
                  QDir(documents::filledDocumentsFolder()).absolutePath());
        // Drafts add the case number before the case name ("L-7 Strīds"), the entry date and the
        // agent code PO to the common header.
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

// Runs the invoice and the draft from the same office settings and checks the lines printed after
// the "Pakalpojumu sniedzējs:" paragraph.
TEST(ShippedTemplates, TheSupplierIsTheOfficeOfItsSettings)
{
    struct Case
    {
        const char *name;
        QVariantMap settings;
        QStringList lines;
    };
    const QString office = QStringLiteral("Zvērinātu advokātu birojs \"Lapa\"");
    // In the second case, NULL, empty and a single space all print the bare label, e.g. "Reģ. Nr.:
    // " with nothing after it, so a blank value is not printed either.
    const Case cases[] = {
            {"every detail saved",
             {{"ORGNOS", office},
              {"ORGADR", "Elizabetes iela 2, Rīga"},
              {"REG_NR", "40003000001"},
              {"PVN_KODS", "LV40003000001"},
              {"BANKNOS", "Swedbank"},
              {"BANKKODS", "HABALV22"},
              {"BANKKONTS", "LV12HABA0001234567890"}},
             {office,
              "Reģ. Nr.: 40003000001",
              "PVN reģ. Nr.: LV40003000001",
              "Adrese: Elizabetes iela 2, Rīga",
              "Banka: Swedbank HABALV22",
              "Konts: LV12HABA0001234567890"}},
            // What the settings leave empty prints nothing, blank or NULL alike.
            {"details left empty",
             {{"ORGNOS", office},
              {"ORGADR", QVariant()},
              {"REG_NR", " "},
              {"PVN_KODS", ""},
              {"BANKNOS", QVariant()},
              {"BANKKODS", QVariant()},
              {"BANKKONTS", ""}},
             {office, "Reģ. Nr.: ", "PVN reģ. Nr.: ", "Adrese: ", "Banka: ", "Konts: "}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShippedFixture f;
        // The UPDATE has no WHERE clause, so it sets every settings row.
        f.exec("UPDATE N_ISI SET ORGNOS = :ORGNOS, ORGADR = :ORGADR, REG_NR = :REG_NR, "
               "PVN_KODS = :PVN_KODS, BANKNOS = :BANKNOS, BANKKODS = :BANKKODS, "
               "BANKKONTS = :BANKKONTS",
               c.settings);
        const int inv = f.addInvoice();
        f.data.addInvoiceLine(inv, f.data.service, 80, 1, 0, "Konsultācija");
        f.addEntry(0, 80, 1, 0, "Konsultācija");
        // The invoice path is listed first, then every draft path; an empty invoice path would
        // still count toward the size of two, which is why each entry is checked for emptiness
        // below.
        const QStringList made = QStringList{f.invoiceDocument(inv)} + f.drafts();
        ASSERT_EQ(made.size(), 2) << f.dialogs.texts().join(" / ").toStdString();
        for (const QString &docx : made) {
            SCOPED_TRACE(QFileInfo(docx).fileName().toStdString());
            ASSERT_FALSE(docx.isEmpty());
            const QStringList paragraphs = DocumentFixture::paragraphs(docx);
            const qsizetype supplier = paragraphs.indexOf("Pakalpojumu sniedzējs:");
            ASSERT_GE(supplier, 0);
            // Compares exactly as many paragraphs as the case expects, starting right after the
            // supplier label, so their order and their adjacency to the label both matter.
            EXPECT_EQ(paragraphs.mid(supplier + 1, c.lines.size()), c.lines);
            const QString text = paragraphs.join('\n');
            // These are the template's placeholder texts for the office details; each must be
            // replaced even when the setting is empty.
            for (const char *placeholder : {"(biroja", "(reģistrācijas", "(adrese)", "(banka"})
                EXPECT_FALSE(text.contains(QLatin1String(placeholder))) << placeholder;
        }
    }
}

// Every shipped template, on the machine's locale (ctest runs this under a Latvian and an English
// one): one number style, and no list without lines.
TEST(ShippedTemplates, OneNumberStyleAndNoEmptyTable)
{
    // The locale name goes into the trace so that a failure shows which locale run it came from.
    SCOPED_TRACE(QLocale::system().name().toStdString());
    struct Case
    {
        const char *name;
        bool services, expenses, discount;
    };
    const Case cases[] = {
            {"services", true, false, false},
            {"services, discount", true, false, true},
            {"services and expenses", true, true, false},
            {"services and expenses, discount", true, true, true},
            {"expenses only", false, true, false},
            {"expenses only, advance", false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShippedFixture f;
        // The discount flag means a -10% line discount when there are services, and an advance of
        // 20 instead when there are expenses only.
        const double discount = c.discount && c.services ? -10 : 0;
        if (c.discount && !c.services)
            f.addAdvance(20);
        const int inv = f.addInvoice();
        if (c.services) {
            // 12.5 per hour for 10 hours prints "10h 00 min"; together with 1.25 hours the
            // services total 11.25 hours, "11h 15 min".
            f.data.addInvoiceLine(inv, f.data.service, 12.5, 10, discount, "Sēde");
            f.data.addInvoiceLine(inv, f.data.service, 80, 1.25, discount, "Konsultācija");
            f.addEntry(0, 12.5, 10, discount, "Sēde");
            f.addEntry(0, 80, 1.25, discount, "Konsultācija");
        }
        if (c.expenses) {
            // A quantity of 1.5 tests the decimal comma on a non-money value; it must print "1,5",
            // not "1.5".
            f.data.addInvoiceLine(inv, f.data.expense, 15.5, 1.5, 0, "Pasts");
            f.addEntry(f.data.expense, 15.5, 1.5, 0, "Pasts");
        }
        const QString invoice = f.invoiceDocument(inv);
        ASSERT_FALSE(invoice.isEmpty()) << f.dialogs.texts().join(" / ").toStdString();
        expectOneStyle(invoice);
        const QStringList paragraphs = DocumentFixture::paragraphs(invoice);
        // The Laiks column title appears only when there are services, and Daudz. only when there
        // are expenses.
        EXPECT_EQ(paragraphs.contains("Laiks"), c.services);
        EXPECT_EQ(paragraphs.contains("Daudz."), c.expenses);
        if (c.services) {
            EXPECT_TRUE(paragraphs.contains("10h 00 min"));
            EXPECT_TRUE(paragraphs.contains("Pakalpojumi (11h 15 min):"));
        }
        if (c.expenses) {
            EXPECT_TRUE(paragraphs.contains("1,5")) << paragraphs.join(" | ").toStdString();
        }
        // Drafts are made for services only.
        if (c.services) {
            // Called only after the invoice has been checked, and only when there are services,
            // because drafts are made from service entries.
            const QStringList drafts = f.drafts();
            ASSERT_EQ(drafts.size(), 1) << f.dialogs.texts().join(" / ").toStdString();
            expectOneStyle(drafts[0]);
        }
        // Checked last, so dialogs from both the invoice and the draft are covered.
        EXPECT_TRUE(f.dialogs.shown().isEmpty()) << f.dialogs.texts().join(" / ").toStdString();
    }
}

// A line's cents are the decimal value's, as the total's: 150,000.01 never prints 150,000.02.
TEST(ShippedTemplates, ALineKeepsItsCents)
{
    ShippedFixture f;
    const int inv = f.addInvoice();
    // 150000.01 cannot be stored exactly as a double, and the printed line must still show the
    // cents the value was given.
    f.data.addInvoiceLine(inv, f.data.service, 150000.01, 1, 0, "Darījuma pārbaude");
    f.data.addInvoiceLine(inv, f.data.service, 12.34, 1.25, 0, "Konsultācija");
    const QString made = f.invoiceDocument(inv);
    ASSERT_FALSE(made.isEmpty()) << f.dialogs.texts().join(" / ").toStdString();
    const QList<QList<QStringList>> tables = tablesOf(made);
    ASSERT_GE(tables.size(), 2);
    // Table 0 is the header table, so the line list is table 1, whose row 0 holds the titles.
    EXPECT_EQ(tables[1].value(1),
              QStringList(
                      {"10.04.2024", "Darījuma pārbaude", "1h 00 min", "150000,01", "150000,01"}));
    // 15.425 rounds up, as the total does.
    EXPECT_EQ(tables[1].value(2),
              QStringList({"10.04.2024", "Konsultācija", "1h 15 min", "12,34", "15,43"}));
    // 150000.01 + 15.43 = 150015.44, and 1h 00 + 1h 15 = 2h 15; the line must not print 150000,02.
    expectFilled(made, {"Pakalpojumi (2h 15 min):\n" + total(150015.44)}, {"150000,02"});
}

// A desktop without a handler for .docx: the document is made, and the one message says where.
TEST(ShippedTemplates, ADocumentNobodyOpensIsReportedAsSaved)
{
    ShippedFixture f;
    const int inv = f.addInvoice();
    f.data.addInvoiceLine(inv, f.data.service, 80, 1, 0, "Konsultācija");
    f.tran().commitRetaining();
    // An opener that always returns false stands for a failed attempt to open the file. The opener
    // is set through a static setter, so it stays in effect for any later test in the same
    // process.
    word::Document::setOpener([](const QString &) { return false; });
    const QString made = journal::printInvoiceDocument(f.session, inv, {2024, 4, 1}, {2024, 4, 30});
    ASSERT_FALSE(made.isEmpty());
    // The save message must be the only message, and it must begin with the saved file's path
    // followed by a newline.
    ASSERT_EQ(f.dialogs.messages().size(), 1);
    EXPECT_TRUE(f.dialogs.messages()[0].startsWith("Dokuments saglabāts failā:\n" + made + "\n"))
            << f.dialogs.messages()[0].toStdString();
}

// Three lines of 20 minutes at 25.00 an hour, invoiced from the journal: the printed lines, the
// printed totals and the invoice's stored totals all add up.
TEST(ShippedTemplates, TheLinesAddUpToTheTotalsPrintedAndStored)
{
    ShippedFixture f;
    for (int i = 0; i < 3; ++i)
        f.addEntry(0, 25, 1.0 / 3, 0, "Zvans");
    journal::InvoiceMaker maker(f.session);
    journal::JournalFilter april;
    april.from = {2024, 4, 1};
    april.to = {2024, 4, 30};
    // Invoices the April entries through InvoiceMaker, which must report one invoice made; the
    // invoice's key is then read from O_PAVOUT_HD, where it is the only row.
    ASSERT_EQ(maker.run(f.client, journal::journalConditions(april, core::VisibleAgents{})), 1);
    const int inv = f.scalar("SELECT ISN FROM O_PAVOUT_HD").toInt();
    const QString made = f.invoiceDocument(inv);
    ASSERT_FALSE(made.isEmpty()) << f.dialogs.texts().join(" / ").toStdString();
    const QList<QList<QStringList>> tables = tablesOf(made);
    ASSERT_GE(tables.size(), 2);
    // Four rows: the title row plus the three entries.
    ASSERT_EQ(tables[1].size(), 4);
    for (int r = 1; r < 4; ++r)
        EXPECT_EQ(tables[1][r].mid(2), QStringList({"0h 20 min", "25,00", "8,33"}));
    // VAT on 24.99 is 5.2479, which rounds to 5,25, so the amount due is 30,24; a total of 25,00
    // computed from the unrounded hours must not appear.
    expectFilled(made,
                 {"Pakalpojumi (1h 00 min):\n" + total(24.99),
                  "Kopā bez PVN:\n" + total(24.99),
                  "PVN:\n" + total(5.25),
                  "Kopā apmaksai, EUR:\n" + total(30.24),
                  words(30.24)},
                 {"Kopā bez PVN:\n25,00"});
    // The stored net, VAT and gross amounts, cast to two decimals, must match what was printed.
    EXPECT_EQ(f.scalar("SELECT CAST(BEZPVNSUMMA AS NUMERIC(18,2)) || '/' || CAST(PVNSUMMA AS "
                       "NUMERIC(18,2)) || '/' || CAST(KOPSUMMA AS NUMERIC(18,2)) FROM O_PAVOUT_HD")
                      .toString(),
              "24.99/5.25/30.24");
}

// A counted service prints its quantity and adds nothing to the hours; the placeholder contract
// ("Nav noteikts") gives no sentence about a contract.
TEST(ShippedTemplates, ACountedLineAndThePlaceholderContract)
{
    ShippedFixture f;
    // A service with a price of 5; the T flag set below makes it count pieces rather than time.
    const int copies = f.data.addService("Kopija", 0, 5, 21);
    f.exec("UPDATE N_PRECE SET DAUDZUMS_GABALI = 'T' WHERE ISN = :P", {{"P", copies}});
    // Contract key 1 is used directly instead of the fixture's contract; with it, no contract
    // sentence may appear.
    const int inv = f.data.addInvoice(f.client, 1, f.caseKey);
    f.data.addInvoiceLine(inv, f.data.service, 80, 3, 0, "Konsultācija");
    f.data.addInvoiceLine(inv, copies, 5, 1, 0, "Kopija");
    const QString made = f.invoiceDocument(inv);
    ASSERT_FALSE(made.isEmpty()) << f.dialogs.texts().join(" / ").toStdString();
    const QList<QList<QStringList>> tables = tablesOf(made);
    ASSERT_GE(tables.size(), 2);
    ASSERT_EQ(tables[1].size(), 3);
    // Drops the date column and sorts the two lines, because the test does not depend on the order
    // in which they print.
    QList<QStringList> lines{tables[1][1].mid(1), tables[1][2].mid(1)};
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines,
              QList<QStringList>({{"Konsultācija", "3h 00 min", "80,00", "240,00"},
                                  {"Kopija", "1", "5,00", "5,00"}}));
    // Only the 3 hours of consultation count toward the services' time; the counted line adds 5,00
    // to the amount, giving 245, but no time.
    expectFilled(made,
                 {"Pakalpojumi (3h 00 min):\n" + total(245), "Lieta: Strīds"},
                 {"saskaņā ar", "Nav noteikts", "1h 00 min"});
}

// The placeholder case ("Nav noteikts"), which the first day's entries have, puts no line about a
// case on the invoice or the draft, as the placeholder contract puts none; a real case its own.
TEST(ShippedTemplates, ThePlaceholderCasePrintsNoCaseLine)
{
    // Runs once with case key 1 and once with the fixture's own case, checking both the invoice
    // and the draft each time.
    for (const bool placeholder : {true, false}) {
        SCOPED_TRACE(placeholder ? "placeholder case" : "real case");
        ShippedFixture f;
        const int caseKey = placeholder ? 1 : f.caseKey;
        const int inv = f.data.addInvoice(f.client, f.contract, caseKey);
        f.data.addInvoiceLine(inv, f.data.service, 80, 1, 0, "Konsultācija");
        f.data.addEntry({.client = f.client,
                         .caseKey = caseKey,
                         .contract = f.contract,
                         .service = f.data.service,
                         .hours = 1,
                         .price = 80,
                         .text = "Konsultācija"});
        const QString invoice = f.invoiceDocument(inv);
        const QStringList drafts = f.drafts();
        ASSERT_FALSE(invoice.isEmpty()) << f.dialogs.texts().join(" / ").toStdString();
        ASSERT_EQ(drafts.size(), 1) << f.dialogs.texts().join(" / ").toStdString();
        // Both runs use the real contract, so the contract sentence must appear whether the case
        // is the placeholder or not.
        const QStringList contract{"saskaņā ar Līgums Nr. L-1", "Konsultācija"};
        if (placeholder) {
            expectFilled(invoice, contract, {"Lieta:", "Nav noteikts"});
            expectFilled(drafts[0], contract, {"Lieta:", "Nav noteikts"});
        } else {
            expectFilled(invoice, contract + QStringList{"Lieta: Strīds"}, {"Nav noteikts"});
            // For a real case the draft's case line holds the case number and the name, while the
            // invoice's holds only the name.
            expectFilled(drafts[0],
                         contract + QStringList{"Lieta: L-7 Strīds", "Lieta: Strīds"},
                         {"Nav noteikts"});
        }
    }
}

// A new database's settings name the office "OSTRELM": no document from a shipped template
// prints that as the supplier; the user is sent to the settings. Once they name the office, it
// is made.
TEST(ShippedTemplates, NoDocumentFromTheStartUpOffice)
{
    // The first three cases must fail: a settings row the program recreated itself, the start-up
    // value as the registration number, and the start-up value as the office name. Only the last
    // case, with a real name and number, makes documents.
    const struct
    {
        const char *name, *regNo;
        bool made;
    } cases[] = {
            {nullptr, nullptr, false}, // the row the program makes
            {"Zvērinātu advokātu birojs \"Lapa\"", "OSTRELM", false},
            {"OSTRELM", "40003000001", false},
            {"Zvērinātu advokātu birojs \"Lapa\"", "40003000001", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "start-up");
        ShippedFixture f;
        // Deletes the settings row so that LoadSystemSettings creates the program's own start-up
        // row, which the later UPDATE then changes.
        f.exec("DELETE FROM N_ISI");
        f.tran().commitRetaining();
        f.session.LoadSystemSettings();
        if (c.name)
            f.exec("UPDATE N_ISI SET ORGNOS = :N, REG_NR = :R", {{"N", c.name}, {"R", c.regNo}});
        const int inv = f.addInvoice();
        f.data.addInvoiceLine(inv, f.data.service, 80, 1, 0, "Konsultācija");
        f.addEntry(0, 80, 1, 0, "Konsultācija");
        const QString invoice = f.invoiceDocument(inv);
        const QStringList drafts = f.drafts();
        if (c.made) {
            EXPECT_FALSE(invoice.isEmpty());
            EXPECT_EQ(drafts.size(), 1);
            EXPECT_TRUE(f.dialogs.texts().isEmpty()) << f.dialogs.texts().join(" / ").toStdString();
            continue;
        }
        EXPECT_TRUE(invoice.isEmpty());
        EXPECT_TRUE(drafts.isEmpty());
        // Exactly two identical messages, one from the invoice attempt and one from the draft
        // attempt, each pointing the user to the system settings.
        EXPECT_EQ(f.dialogs.messages(), QStringList(2, journal::startupOfficeText()));
        EXPECT_TRUE(journal::startupOfficeText().contains("\"Sistēmas iestatīšana\""));
        // No refused document may be opened.
        EXPECT_TRUE(f.shownPaths.isEmpty());
    }
}

} // namespace
