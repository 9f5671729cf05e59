#pragma once

#include "platform/fb/sql.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace fb {
class Database;
}

namespace database {

// A file this machine opens itself, not one on a server ("host:path", "host/port:path").
bool isLocalPath(const QString &path);

// Applies the main schema (every file but the dictionary's) to a connected, empty database and
// stamps it with the current schema version.
void applyMainSchema(fb::Database &db);
void applyDictionarySchema(fb::Database &db);
// Writes the delivered dictionary rows into a connected dictionary database whose tables are
// empty; false (nothing written) when they hold rows already.
bool fillDictionary(fb::Database &db);
bool fillDictionaryDatabase(const QString &path);

// Creates a database at a local path or "host:path" with the default character set WIN1257 and
// collation WIN1257_LV, and applies the schema (the dictionary's with its delivered rows).
// Refuses an existing local file.
void createMainDatabase(const QString &path);
void createDictionaryDatabase(const QString &path);

} // namespace database
