/*
 * Builds a Firebird database from the schema files listed in schemaFiles(), sorted by file name
 * into three parts: the dictionary's definitions, the dictionary's delivered rows, and every other
 * file as the main schema. applyFiles runs one part's statements in list order, committing after
 * each one. createAt makes a new file with the WIN1257_LV settings and applies either the main
 * schema, which is then stamped with the schema version, or the dictionary followed by its rows.
 * fillDictionary applies the rows only to an empty dictionary.
 */
#include "database/schema.h"

#include "database/schemafiles.h"
#include "database/upgrade.h"
#include "platform/fb/database.h"

#include <QFileInfo>

namespace database {

namespace {

const char DictionaryFile[] = "dictionary.sql";
const char DictionaryContentFile[] = "dictionary_content.sql";

enum class Part { Main, Dictionary, DictionaryContent };

Part partOf(const char *name)
{
    if (qstrcmp(name, DictionaryFile) == 0)
        return Part::Dictionary;
    if (qstrcmp(name, DictionaryContentFile) == 0)
        return Part::DictionaryContent;
    return Part::Main;
}

void applyFiles(fb::Database &db, Part part)
{
    fb::Transaction t(db);
    for (const SchemaFile &file : schemaFiles()) {
        // Files of other parts are skipped; files of this part keep their order in schemaFiles().
        if (partOf(file.name) != part)
            continue;
        for (const fb::Sql &statement : file.text.statements()) {
            try {
                t.executeImmediate(statement);
                // Firebird makes new objects usable by later statements once committed.
                t.commit();
            } catch (const fb::DbError &e) {
                // The new error carries the file name, Firebird's message and the first 200
                // characters of the statement, and it keeps the original gds and SQL codes so
                // callers can still test them.
                throw fb::DbError(QStringLiteral("%1: %2\n%3")
                                          .arg(QString::fromLatin1(file.name),
                                               e.message(),
                                               statement.text().left(200)),
                                  e.gdsCode(),
                                  e.sqlCode());
            }
        }
    }
}

void createAt(const QString &path, bool dictionary)
{
    // Only a local file is checked for existence; a server path such as "host:path" is not checked
    // here.
    if (isLocalPath(path) && QFileInfo::exists(path))
        throw fb::DbError(QStringLiteral("Fails jau eksistē, to nepārrakstīšu: %1").arg(path));
    fb::Database db(fb::ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV")));
    db.create();
    if (dictionary) {
        applyFiles(db, Part::Dictionary);
        applyFiles(db, Part::DictionaryContent);
    } else {
        applyMainSchema(db);
    }
    db.disconnect();
}

} // namespace

bool isLocalPath(const QString &path)
{
    // "host:path" or "host/port:path" name a server; "C:\..." is a Windows drive.
    const qsizetype colon = path.indexOf(QLatin1Char(':'));
    // "C:\data\x.fdb" has its colon at 1 after a letter, so it is local; "srv:/data/x.fdb" has its
    // colon at 3, so it names a server; "/data/x.fdb" has no colon, so it is local.
    return colon < 0 || (colon == 1 && path.at(0).isLetter());
}

void applyMainSchema(fb::Database &db)
{
    applyFiles(db, Part::Main);
    // The stamp is written after every main file has been applied.
    stampSchemaVersion(db);
}

void applyDictionarySchema(fb::Database &db)
{
    applyFiles(db, Part::Dictionary);
}

bool fillDictionary(fb::Database &db)
{
    {
        // The braces end this read-only transaction before applyFiles opens its own.
        fb::Transaction t(db, fb::TransactionParams::readOnlyCommitted());
        // The delivered rows start with the journal's heading; any row there means filled.
        fb::Query q(t, "SELECT COUNT(*) FROM D_ZURNALS");
        if (q.scalar().toInt() > 0)
            return false;
    }
    applyFiles(db, Part::DictionaryContent);
    return true;
}

bool fillDictionaryDatabase(const QString &path)
{
    fb::Database db(fb::ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV")));
    db.connect();
    const bool filled = fillDictionary(db);
    db.disconnect();
    return filled;
}

void createMainDatabase(const QString &path)
{
    createAt(path, false);
}

void createDictionaryDatabase(const QString &path)
{
    createAt(path, true);
}

} // namespace database
