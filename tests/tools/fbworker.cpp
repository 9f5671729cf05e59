// A second program on a database file for the tests: connects, says "ready", waits for a line
// on its input, then inserts rows into T (ID, WHO) in commits of 50 and says "done".
// fbworker PATH WHO ROWS
#include "platform/fb/database.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3)
        return 2;
    try {
        fb::Database db(fb::ConnectionParams::withSettings(args[0], QStringLiteral("WIN1257_LV")));
        db.connect();
        std::puts("ready");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        fb::Transaction tran(db);
        fb::Query insert(tran, fb::Sql("INSERT INTO T (ID, WHO) VALUES (:ID, :WHO)"));
        const int rows = args[2].toInt();
        for (int i = 0; i < rows; ++i) {
            insert.exec({{QStringLiteral("ID"), i}, {QStringLiteral("WHO"), args[1].toInt()}});
            if (i % 50 == 49)
                tran.commitRetaining();
        }
        tran.commit();
        std::puts("done");
        return 0;
    } catch (const fb::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
}
