// corvantis-db: creates the main database or the free-report dictionary database.
#include "database/schema.h"
#include "platform/fb/error.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

int usage()
{
    std::fputs("Lietošana: corvantis-db create CEĻŠ\n"
               "           corvantis-db create-dictionary CEĻŠ\n"
               "           corvantis-db fill-dictionary CEĻŠ\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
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
            std::printf(filled ? "Vārdnīca aizpildīta: %s\n" : "Vārdnīcā jau ir dati: %s\n",
                        args[1].toLocal8Bit().constData());
            return 0;
        } else
            return usage();
    } catch (const fb::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    std::printf("Izveidota datu bāze: %s\n", args[1].toLocal8Bit().constData());
    return 0;
}
