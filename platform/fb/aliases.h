#pragma once

#include <QMap>
#include <QString>

namespace fb {

// What the embedded engine reads to turn a database name into a file: its databases.conf (an
// alias per line, "birojs = /srv/TOLMERA.GDB", with $(root) and the like in the path), then for
// a name without a folder ISC_PATH and the DatabaseAccess of its firebird.conf.
struct EngineNaming
{
    QString databasesConf;       // the file's path
    QString root;                // $(root)
    QString install;             // $(install)
    QMap<QString, QString> dirs; // $(dir_conf), $(dir_secDb) ... by the name in lower case
    QString databaseAccess;      // "Full", "None" or "Restrict folder; folder"
    QString iscPath;             // empty when unset

    // As the engine of this process reads them (the root prepareEngineRoot set).
    static EngineNaming ofThisProcess();
};

// The local file the embedded engine opens for `name` (blanks at either end dropped), found the
// way the engine finds it but before it opens anything, so that a file of another lock folder is
// refused before that engine's open disturbs the programs of the other folder. Empty for a
// server's database ("host:path"). A name with a folder that names no file is given as it stands
// (the engine says it is missing). Throws DbError, saying why, for a name that the engine would
// not turn into a file either: an alias not listed (and no file of that name), an alias to a
// server's database, or a databases.conf the engine cannot read.
QString engineFileFor(const QString &name, const EngineNaming &naming);

} // namespace fb
