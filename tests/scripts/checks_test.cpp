// The house's source checks, each fed small sources that try the ways around it.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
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

ScriptRun runProgram(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(300000)) << program.toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAll())};
}

// Configures and builds a planted tree with this build's cmake, ninja and compiler; -k 0, so
// every object that can be built is.
ScriptRun buildPlanted(const QTemporaryDir &root)
{
    const QString build = root.filePath(QStringLiteral("build"));
    const ScriptRun configured = runProgram(QStringLiteral(CORVANTIS_CMAKE),
                                            {"-S",
                                             root.path(),
                                             "-B",
                                             build,
                                             "-G",
                                             "Ninja",
                                             "-DCMAKE_MAKE_PROGRAM=" CORVANTIS_NINJA,
                                             "-DCMAKE_CXX_COMPILER=" CORVANTIS_CXX});
    if (configured.code != 0)
        return configured;
    return runProgram(QStringLiteral(CORVANTIS_CMAKE), {"--build", build, "--", "-k", "0"});
}

struct Snippet
{
    const char *name;
    const char *body; // inside f(t, b, client, name)
};

// Each puts a value into a statement's text by a way other than a bound parameter.
const Snippet Pastes[] = {
        {"qstring_plus",
         "fb::Query q(t, QStringLiteral(\"SELECT GNOS FROM N_LIETA WHERE ISKLIENTS=\") + "
         "QString::number(client));"},
        {"sql_plus_qstring",
         "fb::Query q(t, fb::Sql(\"SELECT GNOS FROM N_LIETA WHERE ISKLIENTS=\") + "
         "QString::number(client));"},
        {"appended",
         "fb::Sql sql = \"SELECT GNOS FROM N_KLIENTS WHERE ISN=\";\n"
         "sql += QString::number(client);"},
        {"bound_sql_append", "b.sql.append(QString::number(client));"},
        {"bound_sql_assigned", "b.sql = QString::number(client);"},
        {"bound_sql_plus", "const core::BoundSql c = b + QString::number(client);"},
        {"bound_add", "b.add(QStringLiteral(\" AND ISN=\") + QString::number(client));"},
        {"sql_arg",
         "fb::Query q(t, fb::Sql(\"SELECT GNOS FROM N_KLIENTS WHERE ISN=%1\")"
         ".arg(QString::number(client)));"},
        {"sql_arg_number",
         "fb::Query q(t, fb::Sql(\"SELECT GNOS FROM N_KLIENTS WHERE ISN=%1\").arg(client));"},
        {"qstring_arg_of_a_statement",
         "fb::Query q(t, QStringLiteral(\"%1%2\").arg(b.sql.text(), name));"},
        {"qstringlist_join",
         "const QStringList parts{QStringLiteral(\"SELECT ISN FROM N_KLIENTS WHERE GNOS=\"), "
         "name};\nfb::Query q(t, parts.join(QString()));"},
        {"prepend",
         "QString text = name;\ntext.prepend(QStringLiteral(\"SELECT ISN FROM N_KLIENTS WHERE "
         "GNOS=\"));\nfb::Query q(t, text);"},
        {"std_string",
         "fb::Query q(t, std::string(\"SELECT GNOS FROM N_KLIENTS WHERE ISN=\") + "
         "std::to_string(client));"},
        {"snprintf",
         "char text[80];\n"
         "std::snprintf(text, sizeof text, \"SELECT GNOS FROM N_KLIENTS WHERE ISN=%d\", client);\n"
         "fb::Query q(t, text);"},
        {"static_buffer",
         "static char text[] = \"SELECT GNOS FROM N_KLIENTS WHERE ISN=0\";\n"
         "text[37] = char('0' + client % 10);\nfb::Query q(t, text);"},
        {"pointer",
         "const char *text = client ? \"SELECT GNOS FROM N_KLIENTS\" : \"SELECT ISN FROM "
         "N_KLIENTS\";\nfb::Query q(t, text);"},
        {"macro",
         "#define WHERE_ISN(v) QStringLiteral(\"SELECT GNOS FROM N_KLIENTS WHERE ISN=\") + (v)\n"
         "fb::Query q(t, WHERE_ISN(QString::number(client)));"},
        {"execute_immediate",
         "t.executeImmediate(QStringLiteral(\"DELETE FROM N_KLIENTS WHERE ISN=\") + "
         "QString::number(client));"},
        {"dataset",
         "fb::DataSet ds(t);\nds.setSelectSql(QStringLiteral(\"SELECT ISN FROM N_KLIENTS WHERE "
         "GNOS='\") + name + QStringLiteral(\"'\"));"},
        {"set_sql",
         "fb::Query q(t);\nq.setSql(QStringLiteral(\"SELECT ISN FROM N_KLIENTS WHERE GNOS=\") + "
         "name);"},
        {"key_condition_column",
         "b.add(core::keyCondition(name, core::KeyFilter::one(client), QStringLiteral(\"P\")));"},
        {"sql_of_qstring", "const fb::Sql sql(name);"},
        {"sql_join_of_texts", "const fb::Sql sql = fb::Sql::join({name}, \",\");"},
        {"made", "const fb::Sql sql = fb::Sql::made(name);"},
};

// The same prelude, with the statement given as the type wants it.
const Snippet Clean[] = {
        {"literal",
         "fb::Query q(t, \"SELECT GNOS FROM N_KLIENTS WHERE ISN=:ISN\");\n"
         "q.setParam(QStringLiteral(\"ISN\"), client);"},
        {"literals_joined",
         "fb::Sql sql = \"SELECT GNOS FROM N_KLIENTS WHERE 1=1\";\nsql += \" AND ISN=:ISN\";\n"
         "b.add(\" AND ISKLIENTS=:K\", QStringLiteral(\"K\"), client);\nfb::Query q(t, sql + "
         "b.sql);"},
        {"constant_array",
         "static constexpr char text[] = \"SELECT GNOS FROM N_KLIENTS\";\nfb::Query q(t, text);"},
        {"named_door", "fb::Query q(t, \"SELECT \" + fb::Sql::name(name) + \" FROM N_KLIENTS\");"},
        {"key_condition",
         "b.add(core::keyCondition(\"ISN\", core::KeyFilter::one(client), "
         "QStringLiteral(\"P\")));\nt.executeImmediate(\"DELETE FROM N_KLIENTS WHERE 1=0\");"},
};

// Statement text is a type the compiler checks: a value pasted into it does not build, however
// it is spelled, while the same prelude with a literal does. Each paste must fail on the
// statement's type, not on something else.
TEST(SqlType, AValuePastedIntoAStatementDoesNotCompile)
{
    QTemporaryDir root;
    writeSource(root,
                QStringLiteral("CMakeLists.txt"),
                QStringLiteral("cmake_minimum_required(VERSION 3.25)\nproject(planted LANGUAGES "
                               "CXX)\nset(CMAKE_CXX_STANDARD 20)\n"
                               "set(CMAKE_POSITION_INDEPENDENT_CODE ON)\n"
                               "find_package(Qt6 REQUIRED COMPONENTS Core)\n"
                               "file(GLOB sources ${CMAKE_SOURCE_DIR}/*/*.cpp)\n"
                               "add_library(planted OBJECT ${sources})\n"
                               "target_include_directories(planted PRIVATE " CORVANTIS_SOURCE_DIR
                               ")\ntarget_link_libraries(planted PRIVATE Qt6::Core)\n"));
    const std::pair<std::span<const Snippet>, const char *> tables[]
            = {{Pastes, "pastes"}, {Clean, "clean"}};
    for (const auto &[snippets, folder] : tables)
        for (const Snippet &s : snippets)
            writeSource(
                    root,
                    QStringLiteral("%1/%2.cpp").arg(QLatin1String(folder), QLatin1String(s.name)),
                    QStringLiteral("#include \"core/procs/boundsql.h\"\n"
                                   "#include \"platform/fb/dataset.h\"\n"
                                   "#include <QStringList>\n#include <cstdio>\n"
                                   "#include <string>\n"
                                   "void f(fb::Transaction &t, core::BoundSql &b, int client, "
                                   "const QString &name)\n{\n")
                            + QString::fromUtf8(s.body) + QStringLiteral("\n}\n"));
    const ScriptRun built = buildPlanted(root);
    ASSERT_NE(built.code, 0) << built.errors.toStdString();

    // The build's output, one block per object that failed; what comes before the first failure
    // is no block.
    QMap<QString, QString> failed;
    const QRegularExpression object(QStringLiteral("(pastes|clean)/(\\w+)\\.cpp\\.o"));
    for (const QString &block : built.errors.split(QStringLiteral("FAILED: ")).mid(1)) {
        const QRegularExpressionMatch m = object.match(block.section(QLatin1Char('\n'), 0, 0));
        if (m.hasMatch())
            failed.insert(m.captured(1) + QLatin1Char('/') + m.captured(2), block);
    }
    for (const Snippet &s : Pastes) {
        const QString key = QStringLiteral("pastes/") + QLatin1String(s.name);
        EXPECT_TRUE(failed.contains(key)) << s.body << "\nbuilt";
        EXPECT_TRUE(failed.value(key).contains(QLatin1String("Sql")))
                << s.body << "\n"
                << failed.value(key).toStdString();
    }
    for (const Snippet &s : Clean)
        EXPECT_FALSE(failed.contains(QStringLiteral("clean/") + QLatin1String(s.name)))
                << s.body << "\n"
                << failed.value(QStringLiteral("clean/") + QLatin1String(s.name)).toStdString();
}

// What check-sql still holds: the two doors that take run-time text, each to its place.
TEST(SqlCheck, HoldsTheDoorsOfRunTimeTextToTheirPlaces)
{
    struct Case
    {
        const char *path;
        const char *source;
        bool refused;
    };
    const Case cases[] = {
            {"reports/free/reportsql.cpp", "auto s = fb::Sql::assembled(text);", false},
            {"reports/free/freereportbuilder.cpp", "auto s = fb::Sql::assembled(text);", true},
            {"core/procs/lookups.cpp", "auto s = fb::Sql :: assembled (text);", true},
            {"tests/reports/a_test.cpp", "auto s = fb::SqlTestDoor::of(text);", false},
            {"bench/a_bench.cpp", "auto s = fb::SqlTestDoor::of(text);", false},
            {"journal/entries/journalrules.cpp", "auto s = fb::SqlTestDoor::of(text);", true},
            {"fuzz/a_fuzz.cpp", "using Door = fb::SqlTestDoor;", true},
            {"platform/fb/sql.cpp",
             "Sql Sql::assembled(const QString &s) { return made(s); }",
             false},
            {"core/procs/said.cpp",
             "// not Sql::assembled() here\nconst char *m = \"SqlTestDoor\";",
             false},
    };
    QTemporaryDir root;
    for (const Case &c : cases)
        writeSource(root, QString::fromUtf8(c.path), QString::fromUtf8(c.source));
    const ScriptRun run
            = runScript(QStringLiteral("check-sql.sh"), {QStringLiteral("--root"), root.path()});
    EXPECT_EQ(run.code, 1);
    for (const Case &c : cases)
        EXPECT_EQ(run.errors.contains(QString::fromUtf8(c.path) + QLatin1Char(':')), c.refused)
                << c.path << "\n"
                << run.errors.toStdString();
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
    const ScriptRun built = buildPlanted(root);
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
