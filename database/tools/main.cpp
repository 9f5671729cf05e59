// corvantis-db: creates the main database or the free-report dictionary database, and brings a
// main database made by an earlier program up to date.
#include "database/schema.h"
#include "database/upgrade.h"
#include "platform/fb/error.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

int usage()
{
    std::fputs("Lietošana: corvantis-db create CEĻŠ\n"
               "           corvantis-db create-dictionary CEĻŠ\n"
               "           corvantis-db fill-dictionary CEĻŠ\n"
               "           corvantis-db upgrade CEĻŠ\n",
               stderr);
    // Exit status 2 means wrong usage, 1 means the operation failed, and 0 means success.
    return 2;
}

int upgrade(const QString &path)
{
    const database::UpgradeResult result = database::upgradeMainDatabase(path);
    const QByteArray shownPath = path.toLocal8Bit();
    // A result of 0 means the file holds neither the version stamp view nor N_USERS, so it is not
    // a database of this program.
    if (result.from == 0) {
        std::fprintf(
                stderr, "%s\n", database::notMainDatabaseMessage(path).toLocal8Bit().constData());
        return 1;
    }
    // Equal versions mean no upgrade step ran.
    if (result.from == result.to)
        std::printf("Datu bāze jau ir versijā %d: %s\n", result.to, shownPath.constData());
    else
        std::printf("Datu bāze atjaunināta no versijas %d uz %d: %s\n",
                    result.from,
                    result.to,
                    shownPath.constData());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // app.arguments() below needs the application object.
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name, so "corvantis-db create x.fdb" gives ["create", "x.fdb"].
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2)
        return usage();
    try {
        if (args[0] == QLatin1String("create"))
            database::createMainDatabase(args[1]);
        else if (args[0] == QLatin1String("create-dictionary"))
            database::createDictionaryDatabase(args[1]);
        else if (args[0] == QLatin1String("fill-dictionary")) {
            const bool filled = database::fillDictionaryDatabase(args[1]);
            // Both outcomes exit with 0, because a dictionary that already holds rows is not an
            // error.
            std::printf(filled ? "Vārdnīca aizpildīta: %s\n" : "Vārdnīcā jau ir dati: %s\n",
                        args[1].toLocal8Bit().constData());
            return 0;
        } else if (args[0] == QLatin1String("upgrade")) {
            return upgrade(args[1]);
        } else
            return usage();
    } catch (const platform::Error &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    // Only create and create-dictionary reach this line; every other branch returns earlier.
    std::printf("Izveidota datu bāze: %s\n", args[1].toLocal8Bit().constData());
    return 0;
}
