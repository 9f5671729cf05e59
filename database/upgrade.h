#pragma once

#include <QString>

namespace fb {
class Database;
}

namespace database {

// The version of the main schema this program makes and works with. Each database carries its
// own in the view SHEMAS_VERSIJA; one made before the stamp existed counts as version 1.
int currentSchemaVersion();

// What the tool and the log-on say of a database without the program's tables.
QString notMainDatabaseMessage(const QString &path);

// Stamps a database just made from the current schema files.
void stampSchemaVersion(fb::Database &db);

struct UpgradeResult
{
    int from = 0; // the version found; 0: not a main database (no N_USERS), left alone
    int to = 0;   // the version after the call
};

// Brings a connected main database of an earlier version up to date in one transaction, which
// changes the schema and its stamp and nothing else: on any failure nothing changes. A database
// newer than the program, or whose stamp is not one whole number, is refused with a
// platform::Error carrying the Latvian message; a failed upgrade, or a file that cannot be
// opened, throws fb::DbError with Firebird's text after a Latvian heading.
UpgradeResult upgradeMainDatabase(fb::Database &db);
UpgradeResult upgradeMainDatabase(const QString &path);

} // namespace database
