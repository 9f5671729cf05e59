/*
 * Tests core::RecordEditor and core::deleteWithAudit against the N_BANKA and N_KLGRUPA tables.
 * bankSetup describes the bank record: its columns, two required fields checked in order with
 * their messages, and the name written to audit rows. prepare takes 0 for a new record, an ISN to
 * edit, or a negated ISN to copy. save writes the record and its audit row as one unit and returns
 * the ISN. The fixture reads audit rows as a letter, the audit name, the table, the ISN, and the
 * changed columns or NULL, joined by bars.
 */
#include "core/session/mainformdati.h"
#include "core/ui/recordeditor.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sessionfixture.h"

#include <gtest/gtest.h>

namespace {

core::RecordEditorSetup bankSetup()
{
    core::RecordEditorSetup s;
    s.table = "N_BANKA";
    s.columns = QList<fb::Sql>{
            "ISN", "GNOS", "KODS", "ISUSER_NEW", "ISUSER_EDIT", "IEVDAT_NEW", "IEVDAT_EDIT"};
    s.required = {{QStringLiteral("GNOS"), QStringLiteral("Nav ievadīts bankas nosaukums !!!")},
                  {QStringLiteral("KODS"), QStringLiteral("Nav kods")}};
    // The audit name is read from GNOS of the current record, so it is the bank name as typed.
    s.auditName = [](const fb::DataSet &d) {
        return d.field(QStringLiteral("GNOS")).asString();
    };
    return s;
}

} // namespace

TEST(RecordEditor, NewRecordGetsItsKeyAndJAuditInOneCommittedUnit)
{
    SessionFixture f;
    // With the generator at 40, the next key is 41, which is the value save must return.
    f.exec(fb::Sql("SET GENERATOR N_BANKAGEN TO 40"));
    core::RecordEditor e(f.session, bankSetup());
    // 0 asks for a new record. No key is drawn yet, so prepare returns 0 and leaves the dataset in
    // insert state.
    EXPECT_EQ(e.prepare(0), 0);
    EXPECT_EQ(e.data().state(), fb::DataSet::State::Insert);

    // Required fields in order, the first empty one only.
    EXPECT_EQ(e.firstMissing()->field, QStringLiteral("GNOS"));
    e.data().setValue(QStringLiteral("GNOS"), QStringLiteral("Banka A"));
    // Now that GNOS is filled, the check moves on to KODS, the second required field.
    EXPECT_EQ(e.firstMissing()->message, QStringLiteral("Nav kods"));
    e.data().setValue(QStringLiteral("KODS"), QStringLiteral("HABA"));
    EXPECT_FALSE(e.firstMissing());

    EXPECT_EQ(e.save(), 41);
    // A single J row whose changes part is NULL, for the new record under key 41.
    EXPECT_EQ(f.audit(), QStringList{QStringLiteral("J|Banka A|N_BANKA|41|NULL")});
    EXPECT_EQ(f.committed(fb::Sql("SELECT GNOS FROM N_BANKA WHERE ISN=41")).toString(),
              QStringLiteral("Banka A"));
}

TEST(RecordEditor, FailedSaveLeavesNoAuditAndKeepsTheInputForASecondTry)
{
    SessionFixture f;
    f.exec(fb::Sql("INSERT INTO N_BANKA (ISN, GNOS, KODS) VALUES (5, 'Banka', 'K')"));
    f.tran().commitRetaining();
    core::RecordEditor e(f.session, bankSetup());
    e.prepare(5);
    // Unchanged: "L" without changed columns.
    e.save();
    EXPECT_EQ(f.audit(), QStringList{QStringLiteral("L|Banka|N_BANKA|5|NULL")});

    e.prepare(5);
    // 31 characters are more than the KODS column takes, so the database rejects the update.
    e.data().setValue(QStringLiteral("KODS"), QString(31, QLatin1Char('x'))); // over the column
    EXPECT_THROW(e.save(), fb::DbError);
    // The dataset stays in edit state with the typed value, so a corrected value can be saved
    // without calling prepare again.
    EXPECT_EQ(e.data().state(), fb::DataSet::State::Edit);
    f.tran().commitRetaining(); // a later commit finds no "L" of the failed save
    EXPECT_EQ(f.audit().size(), 1);

    e.data().setValue(QStringLiteral("KODS"), QStringLiteral("KODS2"));
    EXPECT_EQ(e.save(), 5);
    // Changed columns are listed as NAME:old->new followed by separators; here KODS goes from K to
    // KODS2.
    EXPECT_EQ(f.audit().value(1), QStringLiteral("L|Banka|N_BANKA|5|KODS:K->KODS2 |  | "));
}

TEST(RecordEditor, CopyIsCommittedAtOnceWithoutAuditOrOnlyPrefilled)
{
    SessionFixture f;
    f.exec(fb::Sql("INSERT INTO N_BANKA (ISN, GNOS, KODS, ISUSER_NEW) VALUES (4, 'Avots',"
                   " 'AV', 3)"));
    f.exec(fb::Sql("SET GENERATOR N_BANKAGEN TO 9"));
    f.tran().commitRetaining();
    core::RecordEditor e(f.session, bankSetup());
    // -4 copies record 4. The copy is committed at once under the next generator value, 10, and
    // opened for editing.
    EXPECT_EQ(e.prepare(-4), 10);
    EXPECT_EQ(e.data().state(), fb::DataSet::State::Edit);
    EXPECT_EQ(f.committed(fb::Sql("SELECT GNOS || KODS || ISUSER_NEW FROM N_BANKA WHERE "
                                  "ISN=10"))
                      .toString(),
              QStringLiteral("AvotsAV3"));
    // The committed copy writes no audit row.
    EXPECT_TRUE(f.audit().isEmpty());

    auto setup = bankSetup();
    // Prefill mode only loads the source values into a new, unsaved record. prepare returns 0 and
    // the table still holds only records 4 and 10.
    setup.copy = core::RecordEditorSetup::Copy::Prefill;
    core::RecordEditor prefill(f.session, setup);
    EXPECT_EQ(prefill.prepare(-4), 0);
    EXPECT_EQ(prefill.data().state(), fb::DataSet::State::Insert);
    EXPECT_EQ(prefill.data().field(QStringLiteral("GNOS")).asString(), QStringLiteral("Avots"));
    EXPECT_EQ(f.count(QStringLiteral("N_BANKA")), 2);
}

TEST(RecordEditor, DeleteWithAuditRollsBackARefusalAndShowsThePrefix)
{
    SessionFixture f;
    testsupport::RecordingDialogs dialogs;
    f.exec(fb::Sql("INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (2, 'Grupa')"));
    f.exec(fb::Sql("INSERT INTO N_KLGRUPA (ISN, GNOS) VALUES (3, 'Tukša')"));
    f.exec(fb::Sql("INSERT INTO N_KLIENTS (ISN, GNOS, ISKLGRUPA) VALUES (1, 'K', 2)"));
    const QString prefix
            = QStringLiteral("Atrasti ieraksti saistītajās tabulās, dzēst nedrīkst !!! \n\n");

    // Group 2 is referenced by client 1, so the delete is refused. It returns false and shows one
    // message that starts with the prefix and carries more text after it.
    EXPECT_FALSE(core::deleteWithAudit(f.session, "N_KLGRUPA", 2, "Grupa", prefix));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(prefix));
    EXPECT_GT(dialogs.messages()[0].size(), prefix.size());
    // After a commit there is still no audit row and both groups remain, so the refused delete
    // left nothing behind, its audit included.
    f.tran().commitRetaining();
    EXPECT_TRUE(f.audit().isEmpty());
    EXPECT_EQ(f.count(QStringLiteral("N_KLGRUPA")), 2);

    EXPECT_TRUE(core::deleteWithAudit(f.session, "N_KLGRUPA", 3, "Tukša", prefix));
    // Group 3 has no references. It gets a D row with NULL changes, and the committed count drops
    // to one.
    EXPECT_EQ(f.audit(), QStringList{QStringLiteral("D|Tukša|N_KLGRUPA|3|NULL")});
    EXPECT_EQ(f.committed(fb::Sql("SELECT COUNT(*) FROM N_KLGRUPA")).toInt(), 1);
}
