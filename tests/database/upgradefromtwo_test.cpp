#include "database/upgrade.h"
#include "platform/fb/database.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

using namespace fb;

namespace {

int characters(Transaction &t, const QString &table, const QString &column)
{
    Query q(t,
            fb::Sql("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF"
                    " JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
                    " WHERE RF.RDB$RELATION_NAME = :T AND RF.RDB$FIELD_NAME = :C"));
    q.setParams({{QStringLiteral("T"), table}, {QStringLiteral("C"), column}});
    return q.scalar().toInt();
}

} // namespace

// A database the second version left, in which the office widened the invoice number beyond
// what that version made it: the later steps leave the column as the office has it, and its
// numbers with it.
TEST(SchemaUpgrade, FromVersionTwoAColumnTheOfficeWidenedStaysAsItIs)
{
    testsupport::TestDatabaseFile file(QStringLiteral("first"),
                                       testsupport::createFirstSchemaDatabase);
    Database db(ConnectionParams::withSettings(file.path(), QStringLiteral("WIN1257_LV")));
    db.connect();
    const QString number(60, QLatin1Char('7'));
    {
        Transaction t(db);
        // Version 2's widths, the invoice number wider still.
        t.executeImmediate(fb::Sql("ALTER TABLE O_PAVOUT_HD ALTER COLUMN NUMURS TYPE VARCHAR(60)"));
        t.executeImmediate(fb::Sql("ALTER TABLE O_APMAKS_DT ALTER COLUMN NUMURS TYPE VARCHAR(40)"));
        t.executeImmediate(fb::Sql("ALTER TABLE N_USERS ALTER COLUMN PASWORD TYPE VARCHAR(128)"));
        t.commit();
        testsupport::markSchemaVersion(t, 2);
        Query q(t,
                fb::Sql("INSERT INTO O_PAVOUT_HD (ISN, DATUMS, NUMURS) VALUES"
                        " (1, '01.12.2025', :NUMURS)"));
        q.exec({{QStringLiteral("NUMURS"), number}});
        t.commit();
    }
    db.disconnect();

    const database::UpgradeResult result = database::upgradeMainDatabase(file.path());
    EXPECT_EQ(result.from, 2);
    EXPECT_EQ(result.to, database::currentSchemaVersion());

    db.connect();
    Transaction t(db);
    EXPECT_EQ(characters(t, QStringLiteral("O_PAVOUT_HD"), QStringLiteral("NUMURS")), 60);
    Query q(t, fb::Sql("SELECT NUMURS FROM O_PAVOUT_HD WHERE ISN = 1"));
    EXPECT_EQ(q.scalar().toString(), number);
    t.commit();
    db.disconnect();
}
