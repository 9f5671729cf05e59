// A second program on a database file for the tests: connects, says "ready", waits for a line
// on its input, then inserts rows into T (ID, WHO) and says "done".
// fbworker PATH WHO ROWS [MODE]
//   batches (default): in commits of 50; the first failure ends it.
//   each: every row a transaction of its own, a millisecond after the one before, as at a desk;
//         a failed one is counted and the next goes on (at most 20 fail), the count said on the
//         error output; any failure exits with 1.
//   knock: opens nothing first; once told, opens PATH again and again (ROWS times at the most)
//          until it gets in or its input ends, and says on the error output how often it was
//          refused and the last refusal.
#include "platform/fb/database.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

fb::Database openDatabase(const QString &path)
{
    return fb::Database(fb::ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV")));
}

void say(const char *line)
{
    std::puts(line);
    std::fflush(stdout);
}

void waitForGo()
{
    std::string line;
    std::getline(std::cin, line);
}

int eachRowAlone(fb::Database &db, int rows, int who)
{
    fb::Transaction tran(db);
    fb::Query insert(tran, fb::Sql("INSERT INTO T (ID, WHO) VALUES (:ID, :WHO)"));
    int failed = 0;
    QString first;
    int i = 0;
    for (; i < rows && failed < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        try {
            insert.exec({{QStringLiteral("ID"), i}, {QStringLiteral("WHO"), who}});
            tran.commit();
        } catch (const fb::DbError &e) {
            if (failed++ == 0)
                first = e.message();
            if (tran.active() && tran.openUnits() == 0) {
                try {
                    tran.rollback();
                } catch (const fb::DbError &) {
                    // the next start finds it gone
                }
            }
        }
    }
    if (failed > 0) {
        std::fprintf(stderr,
                     "failed %d of %d transactions: %s\n",
                     failed,
                     i,
                     first.toUtf8().constData());
        return 1;
    }
    say("done");
    return 0;
}

int knock(const QString &path, int tries)
{
    say("ready");
    waitForGo();
    std::atomic<bool> stop = false;
    std::thread told([&] {
        waitForGo();
        stop = true;
    });
    int refused = 0;
    int opened = 0;
    QString last;
    for (int i = 0; i < tries && !stop && opened == 0; ++i) {
        fb::Database db = openDatabase(path);
        try {
            db.connect();
            ++opened;
            db.disconnect();
        } catch (const fb::DbError &e) {
            ++refused;
            last = e.message();
        }
    }
    told.join();
    std::fprintf(stderr, "refused %d, opened %d: %s\n", refused, opened, last.toUtf8().constData());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3 && args.size() != 4)
        return 2;
    const QString mode = args.value(3, QStringLiteral("batches"));
    const int rows = args[2].toInt();
    const int who = args[1].toInt();
    if (mode == QStringLiteral("knock"))
        return knock(args[0], rows);
    try {
        fb::Database db = openDatabase(args[0]);
        db.connect();
        say("ready");
        waitForGo();
        if (mode == QStringLiteral("each"))
            return eachRowAlone(db, rows, who);
        fb::Transaction tran(db);
        fb::Query insert(tran, fb::Sql("INSERT INTO T (ID, WHO) VALUES (:ID, :WHO)"));
        for (int i = 0; i < rows; ++i) {
            insert.exec({{QStringLiteral("ID"), i}, {QStringLiteral("WHO"), who}});
            if (i % 50 == 49)
                tran.commitRetaining();
        }
        tran.commit();
        say("done");
        return 0;
    } catch (const fb::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
}
