#include "database/upgrade.h"

#include "platform/fb/database.h"

#include <QStringList>

#include <vector>

namespace database {

namespace {

// What an existing database needs to match the schema files of its next version. Every change
// to a main schema file that alters an existing database adds a step here.
struct Step
{
    int version; // reached after the statements
    QStringList statements;
};

const std::vector<Step> &steps()
{
    static const std::vector<Step> all = {
            {2,
             {// Journal invoice numbers are REKINA_PREFIX (up to 20) followed by the counter.
              QStringLiteral("ALTER TABLE O_PAVOUT_HD ALTER COLUMN NUMURS TYPE VARCHAR(40)"),
              QStringLiteral("ALTER TABLE O_APMAKS_DT ALTER COLUMN NUMURS TYPE VARCHAR(40)"),
              // An Argon2id string is shorter than libsodium's bound of 128 bytes.
              QStringLiteral("ALTER TABLE N_USERS ALTER COLUMN PASWORD TYPE VARCHAR(128)")}},
    };
    return all;
}

// The stamp is a view rather than a row: Firebird makes a table created in a transaction usable
// only after its commit, and the whole upgrade must be one commit.
QString stampStatement(int version)
{
    return QStringLiteral("CREATE OR ALTER VIEW SHEMAS_VERSIJA (VERSIJA) AS SELECT %1 FROM"
                          " RDB$DATABASE")
            .arg(version);
}

bool relationExists(fb::Transaction &t, const QString &name)
{
    fb::Query q(t,
                QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME ="
                               " :NAME"));
    q.setParam(QStringLiteral("NAME"), name);
    return q.scalar().toInt() > 0;
}

int versionOf(fb::Transaction &t)
{
    if (relationExists(t, QStringLiteral("SHEMAS_VERSIJA"))) {
        fb::Query q(t, QStringLiteral("SELECT VERSIJA FROM SHEMAS_VERSIJA"));
        return q.scalar().toInt();
    }
    return relationExists(t, QStringLiteral("N_USERS")) ? 1 : 0;
}

} // namespace

int currentSchemaVersion()
{
    return steps().back().version;
}

void stampSchemaVersion(fb::Database &db)
{
    fb::Transaction t(db);
    t.executeImmediate(stampStatement(currentSchemaVersion()));
    t.commit();
}

UpgradeResult upgradeMainDatabase(fb::Database &db)
{
    const int current = currentSchemaVersion();
    fb::Transaction t(db);
    const int found = versionOf(t);
    if (found > current) {
        t.rollback();
        throw platform::Error(
                QStringLiteral("Datu bāzi ir mainījusi jaunāka programmas versija (datu bāzes"
                               " versija %1, šī programma pazīst versijas līdz %2). Lietojiet"
                               " jaunāko programmas versiju !!!")
                        .arg(found)
                        .arg(current));
    }
    if (found == 0 || found == current) {
        t.rollback();
        return {found, found};
    }
    try {
        for (const Step &step : steps()) {
            if (step.version <= found)
                continue;
            for (const QString &statement : step.statements)
                t.executeImmediate(statement);
        }
        t.executeImmediate(stampStatement(current));
        t.commit();
    } catch (const fb::DbError &e) {
        if (t.active())
            t.rollback();
        throw fb::DbError(QStringLiteral("Datu bāzi neizdevās atjaunināt no versijas %1 uz %2,"
                                         " tā nav mainīta !!!\n%3")
                                  .arg(found)
                                  .arg(current)
                                  .arg(e.message()),
                          e.gdsCode(),
                          e.sqlCode());
    }
    return {found, current};
}

UpgradeResult upgradeMainDatabase(const QString &path)
{
    fb::Database db(fb::ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV")));
    db.connect();
    const UpgradeResult result = upgradeMainDatabase(db);
    db.disconnect();
    return result;
}

} // namespace database
