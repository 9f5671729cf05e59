/*
 * Checks the core lookups against a session database. It covers reading one column of a keyed row
 * as text or as a number, whether a client code belongs to another client, the next free contract
 * number for a day, and the date of a journal entry, invoice or payment. LookupFixture seeds three
 * clients so the cases can cover a filled row, a NULL name and empty codes. Each test walks a
 * table of cases and streams the inputs into the failure message so the failing row is named.
 */
#include "core/procs/lookups.h"

#include "core/procs/defaultrows.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"

#include <gtest/gtest.h>

namespace {

struct LookupFixture : SessionFixture
{
    LookupFixture()
    {
        // Client 3 fills every looked-up column, with REGNR holding the text '12.5' so number
        // lookups must read text; clients 4 and 5 both have empty codes.
        exec(fb::Sql("INSERT INTO N_KLIENTS (ISN, GNOS, IDKODS, REGNR, KONSIGN_DIENAS)"
                     " VALUES (3, 'SIA Ābele', '40003', '12.5', 14)"));
        exec(fb::Sql("INSERT INTO N_KLIENTS (ISN, GNOS, IDKODS) VALUES (4, NULL, '')"));
        exec(fb::Sql("INSERT INTO N_KLIENTS (ISN, GNOS, IDKODS) VALUES (5, 'Bez koda', '')"));
    }
};

} // namespace

// Table and column names match regardless of case but must name an existing table and column of
// the schema. NULL, a missing row, a misspelling, a system table or names carrying more SQL all
// give empty text and 0, never an error.
TEST(Lookups, AnswerTheValueOrEmptyAndZeroOnAnyFailure)
{
    struct Case
    {
        const char *table;
        int key;
        const char *column;
        const char *text;
        double number;
    };
    // LookupNumber reads text that holds a number, so '40003' gives 40003, while a name like 'Bez
    // koda' gives 0.
    const Case cases[] = {
            {"N_KLIENTS", 3, "GNOS", "SIA Ābele", 0},
            {"n_klienti", 3, "GNOS", "", 0},
            {"n_klients", 3, "gnos", "SIA Ābele", 0},
            {"N_KLIENTS", 3, "KONSIGN_DIENAS", "14", 14},
            {"N_KLIENTS", 3, "REGNR", "12.5", 12.5}, // a text holding a number
            {"N_KLIENTS", 3, "IDKODS", "40003", 40003},
            {"N_KLIENTS", 4, "GNOS", "", 0},           // NULL
            {"N_KLIENTS", 4, "KONSIGN_DIENAS", "", 0}, // NULL
            {"N_KLIENTS", 5, "GNOS", "Bez koda", 0},   // no number
            {"N_KLIENTS", 99, "GNOS", "", 0},          // no row
            {"N_KLIENTS", 3, "GNOSS", "", 0},          // misspelt column
            {"N_KLIENTI", 3, "GNOS", "", 0},           // no such table
            {"", 3, "GNOS", "", 0},
            {"N_KLIENTS", 3, "", "", 0},
            {"RDB$DATABASE", 3, "RDB$DESCRIPTION", "", 0}, // system tables are not the schema's
            {"N_KLIENTS", 3, "GNOS FROM N_USERS --", "", 0},
            {"N_KLIENTS WHERE 1=1 OR ISN", 3, "GNOS", "", 0},
            {"N_KLIENTS", 3, "(SELECT FIRST 1 PASWORD FROM N_USERS)", "", 0},
    };
    LookupFixture f;
    testsupport::RecordingDialogs dialogs;
    for (const Case &c : cases) {
        const QString table = QString::fromUtf8(c.table), column = QString::fromUtf8(c.column);
        EXPECT_EQ(core::LookupText(f.session, table, c.key, column), QString::fromUtf8(c.text))
                << c.table << " " << c.key << " " << c.column;
        EXPECT_EQ(core::LookupNumber(f.session, table, c.key, column), c.number)
                << c.table << " " << c.key << " " << c.column;
    }
    // Failed lookups must stay silent: no dialog may have been shown.
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST(Lookups, ClientCodeTaken)
{
    struct Case
    {
        int client;
        const char *code;
        bool expected;
    };
    // A code is taken only when it is not empty and a different client holds it. Client 0 matches
    // no one, so 40003 is taken for 0 and 5 but not for its holder 3, and the quoted SQL text is
    // compared as a plain value.
    const Case cases[] = {
            {0, "", false}, // clients 4 and 5 have empty codes
            {4, "", false},
            {0, "40003", true},
            {5, "40003", true},
            {3, "40003", false}, // the client's own code
            {0, "40004", false},
            {0, "40003' OR '1'='1", false},
    };
    LookupFixture f;
    for (const Case &c : cases)
        EXPECT_EQ(core::ClientCodeTaken(f.session, c.client, QString::fromUtf8(c.code)), c.expected)
                << c.client << " " << c.code;
}

// The number is the N_ISI prefix, if any, plus the date as yyyy/MM/dd. When that is already used,
// the smallest free suffix is added, so with -1 and -3 taken the next is -2.
TEST(Lookups, NextContractNumber)
{
    const QDate day(2024, 3, 5);
    SessionFixture f;
    // No settings row yet: no prefix.
    EXPECT_EQ(core::NextContractNumber(f.session, day), QStringLiteral("2024/03/05"));
    f.session.LoadSystemSettings();
    EXPECT_EQ(core::NextContractNumber(f.session, day), QStringLiteral("2024/03/05"));

    f.exec(fb::Sql("INSERT INTO N_KLIENTS (ISN, GNOS) VALUES (1, 'Nav noteikts')"));
    auto addContract = [&](int isn, const QString &number) {
        f.exec(fb::Sql("INSERT INTO N_LIGUMS (ISN, ISKLIENTS, DATUMS, GNOS, NUMURS)"
                       " VALUES (:ISN, 1, '05.03.2024', 'L', :NUMURS)"),
               {{"ISN", isn}, {"NUMURS", number}});
    };
    addContract(2, QStringLiteral("2024/03/05"));
    EXPECT_EQ(core::NextContractNumber(f.session, day), QStringLiteral("2024/03/05-1"));
    addContract(3, QStringLiteral("2024/03/05-1"));
    addContract(4, QStringLiteral("2024/03/05-3"));
    EXPECT_EQ(core::NextContractNumber(f.session, day), QStringLiteral("2024/03/05-2"));

    // With a prefix set, the earlier unprefixed numbers no longer collide; only 'LĪG-2024/03/05'
    // pushes the next number to -1.
    f.exec(fb::Sql("UPDATE N_ISI SET KL_LIGUMA_NR_PREFIX = 'LĪG-'"));
    EXPECT_EQ(core::NextContractNumber(f.session, day), QStringLiteral("LĪG-2024/03/05"));
    addContract(5, QStringLiteral("LĪG-2024/03/05"));
    EXPECT_EQ(core::NextContractNumber(f.session, day), QStringLiteral("LĪG-2024/03/05-1"));
}

// Each DatedRecord kind reads its own table, so payment key 7 finds nothing although invoice 7
// exists. A datetime gives its date, and 0 or negative keys give no date.
TEST(Lookups, RecordDate)
{
    SessionFixture f;
    f.tran().startIfNeeded();
    core::EnsureDefaultRows(f.session);
    f.exec(fb::Sql("INSERT INTO O_ZURNALS (ISN, ISKLIENTS, DATUMS) VALUES (7, 1, "
                   "'2024-03-05 14:30:00')"));
    f.exec(fb::Sql("INSERT INTO O_PAVOUT_HD (ISN, ISKLIENTS, DATUMS, NUMURS) VALUES (7, 1, "
                   "'2024-04-06', 'R-1')"));
    f.exec(fb::Sql("INSERT INTO O_APMAKS_HD (ISN, ISKLIENTS, ISAPMAKSVEIDS, DATUMS, NUMURS) "
                   "VALUES (8, 1, 1, '2024-05-07', 'A-1')"));
    struct Case
    {
        core::DatedRecord record;
        int key;
        std::optional<QDate> date;
    };
    const Case cases[] = {
            {core::DatedRecord::JournalEntry, 7, QDate(2024, 3, 5)},
            {core::DatedRecord::Invoice, 7, QDate(2024, 4, 6)},
            {core::DatedRecord::Payment, 8, QDate(2024, 5, 7)},
            {core::DatedRecord::Payment, 7, std::nullopt}, // each record its own table
            {core::DatedRecord::JournalEntry, 0, std::nullopt},
            {core::DatedRecord::Invoice, -7, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::recordDate(f.session, c.record, c.key), c.date)
                << int(c.record) << " " << c.key;
}
