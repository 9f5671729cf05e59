#include "core/ui/invoiceformeditor.h"
#include "tests/support/officerows.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"

#include <gtest/gtest.h>

namespace {

const char *const invoiceFields[]
        = {"KLIENTS",      "REGNR",         "PVNKODS",        "JURIDADRESE",      "DATUMS",
           "NUMURS",       "PERIODS",       "PERIODS_VARDI",  "LIGUMS_TXT",       "LIGUMS_GNOS",
           "LIETA_GNOS",   "INOS",          "KOPA_STUNDAS",   "PAKALPOJUMISUMMA", "IZDEVUMISUMMA",
           "BEZPVNSUMMA",  "PVNKOPSUMMA",   "KOPSUMMA",       "ATLAIDE_TXT",      "ATLAIDESUMMA",
           "AVANSS_TXT",   "AVANSSSUMMA",   "ZURNALS_DATUMS", "TXT_REKINA",       "CENA",
           "ILGUMSREKINA", "ILGUMSREKINAH", "SUMMA"};

struct SampleRows
{
    explicit SampleRows(SessionFixture &f)
    {
        f.exec(QStringLiteral("INSERT INTO N_KLIENTS (ISN, GNOS, REGNR, PVNKODS, JURIDADRESE)"
                              " VALUES (134, 'SIA Ozols', '40003', 'LV40003', 'Rīga')"));
        f.exec(QStringLiteral("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS, INOS)"
                              " VALUES (5, 'Bērziņa', 'Anna', 'A.B.')"));
        f.exec(QStringLiteral("INSERT INTO N_AGENTS (ISN, UZVARDS, VARDS, INOS)"
                              " VALUES (6, 'Kalns', 'Jānis', 'J.K.')"));
        f.exec(QStringLiteral("INSERT INTO N_LIETA (ISN, ISKLIENTS, ISAGENTS, GNOS, NUMURS)"
                              " VALUES (193, 134, 5, 'Zemesgrāmata', 'L-7')"));
        f.exec(QStringLiteral("INSERT INTO N_LIGUMS (ISN, ISKLIENTS, DATUMS, GNOS, NUMURS)"
                              " VALUES (40, 134, '01.01.2016', 'Līgums 1', '001')"));
        f.exec(QStringLiteral("INSERT INTO N_PRGRUPA (ISN, GNOS) VALUES (2, 'Grupa')"));
        f.exec(QStringLiteral("INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS, TIPS)"
                              " VALUES (30, 2, 'Konsultācija', 0)"));
        f.exec(QStringLiteral("INSERT INTO N_PRECE (ISN, ISPRGRUPA, GNOS, TIPS)"
                              " VALUES (31, 2, 'Nodeva', 1)"));
    }
};

void addEntry(SessionFixture &f,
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

QStringList columnNames(const fb::Query &q)
{
    QStringList names;
    for (const auto &c : q.columns())
        names << c.name;
    return names;
}

} // namespace

TEST(InvoiceFormEditor, SampleQueryGivesTheInvoiceFieldsInOrder)
{
    SessionFixture f;
    QStringList expected;
    for (const char *n : invoiceFields)
        expected << QString::fromLatin1(n);

    // Without the sample client: the fields alone.
    fb::Query empty(f.tran(), core::SampleInvoiceQuery());
    empty.open();
    EXPECT_EQ(columnNames(empty), expected);
    EXPECT_TRUE(empty.eof());
    empty.close();

    SampleRows rows(f);
    addEntry(f, 1, 5, 30, "03.02.2017", nullptr, nullptr);
    addEntry(f, 2, 5, 30, "04.02.2017", "F", "F");
    addEntry(f, 3, 6, 30, "05.02.2017", nullptr, nullptr);
    addEntry(f, 4, 6, 30, "06.02.2017", "T", nullptr);     // kept out of invoicing
    addEntry(f, 5, 6, 30, "07.02.2017", nullptr, "T");     // invoiced already
    addEntry(f, 6, 6, 31, "08.02.2017", nullptr, nullptr); // an expense
    addEntry(f, 7, 6, 30, "02.01.2019", nullptr, nullptr); // after the period

    fb::Query q(f.tran(), core::SampleInvoiceQuery() + QStringLiteral(" ORDER BY 12"));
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

TEST(InvoiceFormEditor, OpensANewHostOnTheSampleThenAnUnnamedReport)
{
    QStringList calls;
    core::setDesignerHostCalls(
            {[&] { calls << QStringLiteral("create"); },
             [&](const QString &sql, const QVariantMap &) {
                 calls << (sql == core::SampleInvoiceQuery() ? QStringLiteral("load sample")
                                                             : QStringLiteral("load other"));
             },
             [&](const QString &file) { calls << QStringLiteral("design '%1'").arg(file); },
             {}});
    core::OpenInvoiceFormEditor();
    core::OpenInvoiceFormEditor();
    core::setDesignerHostCalls({});
    const QStringList once{
            QStringLiteral("create"), QStringLiteral("load sample"), QStringLiteral("design ''")};
    EXPECT_EQ(calls, once + once);
}
