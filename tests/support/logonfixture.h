/*
 * Gives each log-on test a fresh main-schema database and an administrator connection to it. The
 * members are built in declaration order, so the temporary registry and the recording dialogs are
 * in place before the database file is created. The helpers write rows through adminTran and
 * commit after each statement, so the code under test, on its own connection, can see them. scalar
 * and logonRows read back what it wrote the same way.
 */
#pragma once

#include "core/session/passwords.h"
#include "platform/codec.h"
#include "platform/fb/database.h"
#include "platform/registry.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/tempregistry.h"
#include "tests/support/testdb.h"

#include <QVariant>

#include <gtest/gtest.h>

// A fresh main database listed in a registry of its own, and a second connection to it for
// preparing rows and checking what the log-on wrote.
class LogonFixture : public ::testing::Test
{
protected:
    LogonFixture()
        : file(QStringLiteral("main"), testsupport::createMainSchemaDatabase)
        , admin(fb::ConnectionParams::withSettings(file.path(), QStringLiteral("WIN1257_LV")))
        , adminTran(admin)
    {
        // Opened once here; every helper below runs its statements on this connection.
        admin.connect();
    }

    // Writes name -> path as a string value under the key, creating the key when it is missing
    // (second argument true). ASSERT_TRUE needs a void function, which this is, and it ends the
    // helper early when the key cannot be opened.
    static void listDatabase(const QString &name, const QString &path)
    {
        platform::Registry registry;
        ASSERT_TRUE(registry.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\Bazes"), true));
        registry.writeString(name, path);
    }

    // The user group every user row points to (normally a placeholder row of the log-on).
    void addUserGroup()
    {
        exec(fb::Sql("INSERT INTO N_USERGROUP (ISN, GNOS) VALUES (1, 'Nav noteikts')"));
    }

    // Inserts a user of group 1 and answers its generated key. The name goes through
    // platform::toWin1257 and then core::ScrambleUserName, so tests pass the plain name.
    int
    addUser(const QString &name, const QVariant &password, const QVariantMap &more = QVariantMap())
    {
        fb::Query q(adminTran,
                    fb::Sql("INSERT INTO N_USERS (GNOS, PASWORD, ISUSERGROUP, IESPEJAS,"
                            " ISAGENTSLIST, REPORT_OUT) VALUES (:GNOS, :PASWORD, 1,"
                            " :IESPEJAS, :ISAGENTSLIST, :REPORT_OUT) RETURNING ISN"));
        QVariantMap values = more;
        values.insert(QStringLiteral("GNOS"), core::ScrambleUserName(platform::toWin1257(name)));
        values.insert(QStringLiteral("PASWORD"), password);
        // `more` may bind IESPEJAS, ISAGENTSLIST or REPORT_OUT; any it leaves out is bound as a
        // null QVariant, so every placeholder of the statement has a value.
        for (const char *column : {"IESPEJAS", "ISAGENTSLIST", "REPORT_OUT"}) {
            if (!values.contains(QLatin1String(column)))
                values.insert(QLatin1String(column), QVariant());
        }
        q.exec(values);
        const int isn = q.field("ISN").asInt();
        // Committed at once so the log-on, on its own connection, sees the row.
        adminTran.commit();
        return isn;
    }

    void exec(const fb::Sql &sql)
    {
        fb::Query q(adminTran, sql);
        q.exec();
        adminTran.commit();
    }

    QVariant scalar(const fb::Sql &sql)
    {
        fb::Query q(adminTran, sql);
        const QVariant v = q.scalar();
        adminTran.commit();
        return v;
    }

    // Counts the O_LOGON rows, which is how tests check what a log-on wrote.
    int logonRows() { return scalar(fb::Sql("SELECT COUNT(*) FROM O_LOGON")).toInt(); }

    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    testsupport::TestDatabaseFile file;
    fb::Database admin;
    fb::Transaction adminTran;
};
