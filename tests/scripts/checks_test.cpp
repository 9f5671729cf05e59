// The house's source checks, each fed small sources that try the ways around it.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iterator>
#include <span>
#include <utility>

namespace {

struct ScriptRun
{
    int code = -1;
    QString errors;
};

ScriptRun runScript(const QString &script, const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(CORVANTIS_SOURCE_DIR "/scripts/") + script, arguments);
    EXPECT_TRUE(p.waitForFinished(120000)) << script.toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

QString writeSource(const QTemporaryDir &dir, const QString &name, const QString &text)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    return path;
}

struct Snippet
{
    const char *name;
    const char *source;
};

// Each is a value reaching SQL text by a way other than a bound parameter.
const Snippet Pastes[] = {
        {"number_in_earlier_statement",
         "void f(fb::Transaction &t, int client)\n{\n"
         "    const QString key = QString::number(client);\n"
         "    fb::Query q(t, QStringLiteral(\"SELECT GNOS FROM N_LIETA WHERE ISKLIENTS=\") + "
         "key);\n"
         "}\n"},
        {"appended_to_sql",
         "QString f(int client)\n{\n"
         "    QString sql = QStringLiteral(\"SELECT GNOS FROM N_KLIENTS WHERE ISN=\");\n"
         "    sql += QString::number(client);\n    return sql;\n}\n"},
        {"named_constant",
         "constexpr char kSelect[] = \"SELECT GNOS FROM N_KLIENTS WHERE ISN=\";\n"
         "QString f(int client) { return QString::fromLatin1(kSelect) + QString::number(client); "
         "}\n"},
        {"lowercase",
         "QString f(int isn)\n{\n    return QStringLiteral(\"delete from O_PAVOUT_HD where ISN = "
         "\")"
         " + QString::number(isn);\n}\n"},
        {"asprintf",
         "QString f(int client)\n{\n    return QString::asprintf(\"SELECT GNOS FROM N_KLIENTS "
         "WHERE "
         "ISN=%d\", client);\n}\n"},
        {"variant_to_string",
         "QString f(int client)\n{\n    return QStringLiteral(\"SELECT GNOS FROM N_KLIENTS WHERE "
         "ISN=\") + QVariant(client).toString();\n}\n"},
        {"set_num",
         "QString f(int client)\n{\n    QString key;\n    key.setNum(client);\n"
         "    return QStringLiteral(\"SELECT GNOS FROM N_KLIENTS WHERE ISN=\") + key;\n}\n"},
        {"locale_to_string",
         "QString f(double sum)\n{\n    return QStringLiteral(\"SELECT ISN FROM O_PAVOUT_HD WHERE "
         "SUMMA=\") + QLocale().toString(sum);\n}\n"},
        {"string_builder",
         "QString f(int client)\n{\n    return QStringLiteral(\"SELECT GNOS FROM N_KLIENTS WHERE "
         "ISN=\") % QString::number(client);\n}\n"},
        {"greater_than",
         "void f(core::BoundSql &b, double sum)\n{\n"
         "    b.sql += QStringLiteral(\"SUMMA >\") + QString::number(sum);\n}\n"},
        {"arg",
         "QString f(int client)\n{\n    return QStringLiteral(\"SELECT GNOS FROM N_KLIENTS WHERE "
         "ISN=%1\").arg(client);\n}\n"},
        {"parameter_between_quotes",
         "QString f(const QString &code)\n{\n    return QStringLiteral(\"SELECT ISN FROM N_KLIENTS "
         "WHERE KODS='\") + code + QStringLiteral(\"'\");\n}\n"},
        {"in_a_branch",
         "QString f(bool all, int client)\n{\n    return QStringLiteral(\"SELECT GNOS FROM "
         "N_KLIENTS"
         " WHERE ISN=\") + (all ? QStringLiteral(\"ISN\") : QString::number(client));\n}\n"},
};

// Bound values, fixed texts and a text that is no SQL pass.
const Snippet Clean[] = {
        {"bound",
         "void f(fb::Transaction &t, int client)\n{\n"
         "    fb::Query q(t, QStringLiteral(\"SELECT GNOS FROM N_KLIENTS WHERE ISN=:ISN\"));\n"
         "    q.setParam(QStringLiteral(\"ISN\"), client);\n}\n"},
        {"bound_sql",
         "core::BoundSql f(const core::KeyFilter &k, bool byName)\n{\n"
         "    core::BoundSql b{QStringLiteral(\"SELECT GNOS FROM N_KLIENTS WHERE 1=1\"), {}};\n"
         "    b.add(core::keyCondition(QStringLiteral(\"ISN\"), k, QStringLiteral(\"K\")));\n"
         "    const QString order = byName ? QStringLiteral(\" ORDER BY GNOS\") : QString();\n"
         "    b.sql += order + core::joinConditions({}).sql;\n    return b;\n}\n"},
        {"fixed_text_of_a_function",
         "QString period(bool due)\n{\n    return due ? QStringLiteral(\" AND APMAKS_LIDZ<:D\")\n"
         "               : QStringLiteral(\" AND DATUMS<:D\");\n}\n"
         "QString f() { return QStringLiteral(\"SELECT ISN FROM O_PAVOUT_HD WHERE 1=1\") + "
         "period(true); }\n"},
        {"message",
         "QString f(int n) { return QStringLiteral(\"Rindas: \") + QString::number(n); }\n"},
};

ScriptRun checkSql(const QStringList &arguments)
{
    return runScript(QStringLiteral("check-sql.sh"), arguments);
}

// Both tables in one run: it refuses every file that puts a value into SQL and no other.
TEST(SqlCheck, RefusesEveryWayOfPuttingAValueIntoTheText)
{
    QTemporaryDir dir;
    const std::pair<std::span<const Snippet>, bool> tables[] = {{Pastes, true}, {Clean, false}};
    QStringList files;
    for (const auto &[snippets, refused] : tables)
        for (const Snippet &s : snippets)
            files << writeSource(dir,
                                 QStringLiteral("core/%1.cpp").arg(QLatin1String(s.name)),
                                 QString::fromUtf8(s.source));
    const ScriptRun run = checkSql(files);
    EXPECT_EQ(run.code, 1);
    for (const auto &[snippets, refused] : tables)
        for (const Snippet &s : snippets)
            EXPECT_EQ(
                    run.errors.contains(QStringLiteral("/core/%1.cpp:").arg(QLatin1String(s.name))),
                    refused)
                    << s.name << "\n"
                    << run.errors.toStdString();
}

TEST(SqlCheck, AnAllowEntryPassesOnlyItsOwnStatement)
{
    QTemporaryDir dir;
    const char *fixed = "QString f(const QString &table)\n{\n"
                        "    return QStringLiteral(\"SELECT * FROM \") + table;\n}\n";
    const QString source
            = writeSource(dir, QStringLiteral("core/names.cpp"), QString::fromUtf8(fixed));
    const QString allow = dir.filePath(QStringLiteral("allow"));

    // The refusal prints the entry that would name this statement.
    const ScriptRun refused = checkSql({QStringLiteral("--allow"), allow, source});
    ASSERT_EQ(refused.code, 1) << refused.errors.toStdString();
    const QRegularExpressionMatch entry
            = QRegularExpression(QStringLiteral("^ +(\\S+\\|[0-9a-f]{12}\\|.*)$"),
                                 QRegularExpression::MultilineOption)
                      .match(refused.errors);
    ASSERT_TRUE(entry.hasMatch()) << refused.errors.toStdString();

    writeSource(dir, QStringLiteral("allow"), entry.captured(1) + QLatin1Char('\n'));
    EXPECT_EQ(checkSql({QStringLiteral("--allow"), allow, source}).code, 1)
            << "an entry needs its reason";

    writeSource(dir,
                QStringLiteral("allow"),
                QStringLiteral("# A table of the caller's list.\n") + entry.captured(1)
                        + QLatin1Char('\n'));
    EXPECT_EQ(checkSql({QStringLiteral("--allow"), allow, source}).code, 0);

    // A value pasted into the allowed statement is refused again.
    writeSource(
            dir,
            QStringLiteral("core/names.cpp"),
            QString::fromUtf8(fixed).replace(
                    QStringLiteral("+ table;"),
                    QStringLiteral(
                            "+ table + QStringLiteral(\" WHERE ISN=\") + QString::number(1);")));
    EXPECT_EQ(checkSql({QStringLiteral("--allow"), allow, source}).code, 1);
}

// The layer check reads what the compiler included, so a small tree of the program's folders is
// built for real (cmake, ninja, the build's compiler) and the check run on that build's record.
TEST(LayerCheck, RefusesAnIncludeOfAHigherLayerHoweverWritten)
{
    struct Case
    {
        const char *source;
        const char *refused; // the header named in the refusal, or none
    };
    const char *invoicing = "journal/invoices/invoicing.h";
    const Case cases[] = {
            {"#include \"journal/invoices/invoicing.h\"", invoicing},
            {"#include <journal/invoices/invoicing.h>", invoicing},
            {"#include \"../../journal/invoices/invoicing.h\"", invoicing},
            {"#  include <reports/fixed/atskaites.h>", "reports/fixed/atskaites.h"},
            {"#define HEADER \"journal/invoices/invoicing.h\"\n#include HEADER", invoicing},
            {"#include \"journal/invoices/\\\ninvoicing.h\"", invoicing},
            {"#/**/include \"journal/invoices/invoicing.h\"", invoicing},
            {"#include_next <journal/invoices/invoicing.h>", invoicing},
            {"\xEF\xBB\xBF#include \"journal/invoices/invoicing.h\"", invoicing},
            {"#include \"templates/shared.h\"", invoicing},
            {"#include \"tests/support/fixture.h\"", "tests/support/fixture.h"},
            {"#include \"reference/clients/clientstore.h\"", nullptr},
            {"#include \"../received/paymentrules.h\"", nullptr},
            {"#include <string>", nullptr},
    };
    QTemporaryDir root;
    const std::pair<const char *, const char *> headers[] = {
            {"journal/invoices/invoicing.h", "int invoicing();\n"},
            {"reports/fixed/atskaites.h", "int atskaites();\n"},
            {"core/procs/boundsql.h", "int bound();\n"},
            {"reference/clients/clientstore.h", "#include \"core/procs/boundsql.h\"\n"},
            {"payments/received/paymentrules.h", "int rules();\n"},
            {"templates/shared.h", "#include \"journal/invoices/invoicing.h\"\n"},
            {"tests/support/fixture.h", "int fixture();\n"},
            // No object of core/ includes it: the check has the compiler read it alone.
            {"core/procs/orphan.h", "#include \"reports/fixed/atskaites.h\"\n"},
            {"CMakeLists.txt",
             "cmake_minimum_required(VERSION 3.25)\nproject(planted LANGUAGES CXX)\n"
             "set(CMAKE_EXPORT_COMPILE_COMMANDS ON)\n"
             "file(GLOB sources ${CMAKE_SOURCE_DIR}/payments/statements/*.cpp)\n"
             "add_library(planted OBJECT ${sources})\n"
             "target_include_directories(planted PRIVATE ${CMAKE_SOURCE_DIR})\n"},
    };
    for (const auto &[name, text] : headers)
        writeSource(root, QString::fromUtf8(name), QString::fromUtf8(text));
    for (int i = 0; i < int(std::size(cases)); ++i)
        writeSource(root,
                    QStringLiteral("payments/statements/case%1.cpp").arg(i),
                    QString::fromUtf8(cases[i].source) + QLatin1Char('\n'));

    const QString build = root.filePath(QStringLiteral("build"));
    const auto run = [](const QString &program, const QStringList &arguments) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
        return ScriptRun{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                         QString::fromUtf8(p.readAll())};
    };
    const ScriptRun configured = run(QStringLiteral(CORVANTIS_CMAKE),
                                     {"-S",
                                      root.path(),
                                      "-B",
                                      build,
                                      "-G",
                                      "Ninja",
                                      "-DCMAKE_MAKE_PROGRAM=" CORVANTIS_NINJA,
                                      "-DCMAKE_CXX_COMPILER=" CORVANTIS_CXX});
    ASSERT_EQ(configured.code, 0) << configured.errors.toStdString();
    const ScriptRun built = run(QStringLiteral(CORVANTIS_CMAKE), {"--build", build});
    ASSERT_EQ(built.code, 0) << built.errors.toStdString();

    const ScriptRun checked = runScript(QStringLiteral("check-layers.sh"), {build});
    EXPECT_EQ(checked.code, 1);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString file = QStringLiteral("payments/statements/case%1.cpp: ").arg(i);
        if (cases[i].refused)
            EXPECT_TRUE(checked.errors.contains(file + QStringLiteral("payments/ may not include ")
                                                + QString::fromUtf8(cases[i].refused)))
                    << cases[i].source << "\n"
                    << checked.errors.toStdString();
        else
            EXPECT_FALSE(checked.errors.contains(file)) << cases[i].source << "\n"
                                                        << checked.errors.toStdString();
    }
    EXPECT_TRUE(checked.errors.contains(
            QStringLiteral("core/procs/orphan.h: core/ may not include reports/fixed/atskaites.h")))
            << checked.errors.toStdString();

    // A header changed since the build: the record no longer tells, so the check asks for a build.
    QFile changed(root.filePath(QStringLiteral("payments/received/paymentrules.h")));
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    ASSERT_TRUE(changed.setFileTime(QDateTime::currentDateTime().addDays(1),
                                    QFileDevice::FileModificationTime));
    changed.close();
    EXPECT_TRUE(runScript(QStringLiteral("check-layers.sh"), {build})
                        .errors.contains(QStringLiteral(
                                "payments/statements/case12.cpp: its object is older than "
                                "payments/received/paymentrules.h: build first")));
}

TEST(FormatCheck, RefusesAFileOffTheHouseFormat)
{
    QTemporaryDir dir;
    const QString good = writeSource(
            dir, QStringLiteral("good.cpp"), QStringLiteral("int f()\n{\n    return 1;\n}\n"));
    const QString bad
            = writeSource(dir, QStringLiteral("bad.cpp"), QStringLiteral("int f(){return 1;}\n"));
    EXPECT_EQ(runScript(QStringLiteral("check-format.sh"), {good}).code, 0);
    EXPECT_EQ(runScript(QStringLiteral("check-format.sh"), {bad}).code, 1);
}

} // namespace
