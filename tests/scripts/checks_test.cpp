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

// Runs the repository's source checks and a real compiler build against small trees planted in
// temporary directories, then asserts which planted files are refused. ScriptRun carries a
// process's exit code and its captured text. runScript starts a script from the source tree's
// scripts/ folder. runProgram runs a program with standard output and error merged, writeSource
// writes one file and creates its folders, and buildPlanted combines the two to configure and
// build a planted root with cmake. Each test writes its planted files before building or running a
// check, then asserts exit codes and looks for expected paths in the captured text.
struct ScriptRun
{
    // Stays -1 when the process did not exit normally, so it can never equal the 0 or 1 that the
    // tests expect.
    int code = -1;
    // Holds standard error only when filled by runScript, and both channels merged when filled by
    // runProgram.
    QString errors;
};

// Waits up to 120000 ms, or two minutes. A timeout fails the EXPECT, naming the script, but still
// returns a result. Only standard error is kept, because the checks print their refusals there;
// standard output is dropped.
ScriptRun runScript(const QString &script, const QStringList &arguments)
{
    QProcess p;
    // CORVANTIS_SOURCE_DIR must be a string-literal macro so that it joins with "/scripts/" at
    // compile time.
    p.start(QStringLiteral(CORVANTIS_SOURCE_DIR "/scripts/") + script, arguments);
    EXPECT_TRUE(p.waitForFinished(120000)) << script.toStdString();
    // exitCode() is only meaningful after a normal exit, so a crash is mapped to -1 instead.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

// The name may contain slashes, for example "pastes/assembled.inc", and is taken relative to the
// temporary directory. The text is written as UTF-8, and the full path is returned for callers
// that pass it to a script. The QFile closes when it goes out of scope, so the bytes are on disk
// before any build or check reads them.
QString writeSource(const QTemporaryDir &dir, const QString &name, const QString &text)
{
    const QString path = dir.filePath(name);
    // QFile does not create folders, so the file's parent directory is made first. For
    // "build/compile_commands.json" that is "<root>/build".
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    return path;
}

// Merged channels keep each "FAILED: " line from ninja next to the compiler diagnostics that
// follow it. SqlType depends on that order to assign diagnostics to objects. The wait is 300000
// ms, or five minutes, because a real build runs.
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
    // The build folder sits inside the planted root, so it is removed together with the temporary
    // directory.
    const QString build = root.filePath(QStringLiteral("build"));
    // CORVANTIS_CMAKE, CORVANTIS_NINJA and CORVANTIS_CXX are string-literal macros. The "-D..."
    // arguments are formed by adjacent-literal concatenation.
    const ScriptRun configured = runProgram(QStringLiteral(CORVANTIS_CMAKE),
                                            {"-S",
                                             root.path(),
                                             "-B",
                                             build,
                                             "-G",
                                             "Ninja",
                                             "-DCMAKE_MAKE_PROGRAM=" CORVANTIS_NINJA,
                                             "-DCMAKE_CXX_COMPILER=" CORVANTIS_CXX});
    // A failed configure step is returned unchanged, with its own output, and no build is
    // attempted.
    if (configured.code != 0)
        return configured;
    // Everything after "--" goes to ninja.
    return runProgram(QStringLiteral(CORVANTIS_CMAKE), {"--build", build, "--", "-k", "0"});
}

struct Snippet
{
    // Becomes the file name "<folder>/<name>.cpp" and the key looked up in the build output. The
    // lookup pattern captures \w+, so a name must contain only word characters.
    const char *name;
    const char *body;        // inside f(t, b, client, name)
    const char *before = ""; // before f, after the prelude's includes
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
        // The doors take only what they are for: a floating-point number loses its fraction.
        {"number_of_a_double",
         "fb::Query q(t, \"SELECT GNOS FROM O_ZURNALS WHERE SUMMA>\" + fb::Sql::number(12.75));"},
        {"number_of_a_float", "const fb::Sql sql = fb::Sql::number(float(client) / 4);"},
        // A name is the catalogue's or a listed literal, never a typed text made one.
        {"name_door", "fb::Query q(t, \"SELECT \" + fb::Sql::name(name) + \" FROM N_KLIENTS\");"},
        {"listed_of_texts", "const auto sql = fb::Sql::listed(name, {name});"},
        {"key_condition_prefix",
         "b.add(core::keyCondition(\"ISN\", core::KeyFilter::one(client), name));"},
        // A statement is not cut at a length known at run time.
        {"mid",
         "const fb::Sql sql = fb::Sql(\"DELETE FROM N_KLIENTS WHERE ISN=:ISN\").mid(0, client);"},
        // assembled() is called only with the key the free report's builder alone can make.
        {"assembled", "fb::Query q(t, fb::Sql::assembled(name));"},
        {"assembled_with_a_key",
         "fb::Query q(t, fb::Sql::assembled(fb::Sql::AssemblyKey(), name));"},
        {"assembled_on_an_object", "fb::Query q(t, fb::Sql().assembled({}, name));"},
        {"assembled_through_an_alias",
         "using S = fb::Sql;\nfb::Query q(t, S::assembled(S::AssemblyKey(), name));"},
        {"assembled_in_a_subclass",
         "struct Mine : fb::Sql\n{\n    static fb::Sql of(const QString &text)\n    {\n"
         "        return assembled(AssemblyKey(), text);\n    }\n};\nfb::Query q(t, "
         "Mine::of(name));"},
        {"assembled_with_a_subclassed_key",
         "struct Key : fb::Sql::AssemblyKey\n{\n};\nfb::Query q(t, fb::Sql::assembled(Key{}, "
         "name));"},
        {"assembled_with_a_cast_key",
         "fb::Query q(t, fb::Sql::assembled(*reinterpret_cast<fb::Sql::AssemblyKey *>(&client), "
         "name));"},
        {"assembled_pasted",
         "#define DOOR(a, b) fb::Sql::a##b\n"
         "fb::Query q(t, DOOR(assem, bled)(fb::Sql::AssemblyKey(), name));"},
        {"assembled_after_a_digit_separator",
         "const int n = 1'0; fb::Query q(t, fb::Sql::assembled(fb::Sql::AssemblyKey(), name + "
         "QString::number(n)));"},
        {"assembled_in_an_inc_file", "#include \"assembled.inc\""},
        // The tests' door, named from a product file: included, named alone, or made anew.
        {"test_door_included",
         "fb::Query q(t, fb::SqlTestDoor::of(name));",
         "#include \"tests/support/sqltestdoor.h\"\n"},
        {"test_door_named", "fb::Query q(t, fb::SqlTestDoor::of(name));"},
        {"test_door_made_anew",
         "fb::Query q(t, fb::SqlTestDoor::of(name));",
         "namespace fb {\nstruct SqlTestDoor\n{\n    static Sql of(const QString &text) { return "
         "Sql::made(text); }\n};\n} // namespace fb\n"},
};

// Files a paste includes.
const std::pair<const char *, const char *> Included[] = {
        {"pastes/assembled.inc",
         "fb::Query q(t, fb::Sql::assembled(fb::Sql::AssemblyKey(), name));\n"},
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
        {"key_condition",
         "b.add(core::keyCondition(\"ISN\", core::KeyFilter::one(client), \"P\"));\n"
         "t.executeImmediate(\"DELETE FROM N_KLIENTS WHERE 1=0\");"},
        {"catalogue_names",
         "if (const std::optional<fb::Sql> table = fb::Sql::table(t, name))\n"
         "    if (const std::optional<fb::Sql> column = fb::Sql::column(t, *table, name))\n"
         "        fb::Query q(t, \"SELECT \" + *column + \" FROM \" + *table);"},
        {"listed_name",
         "if (const std::optional<fb::Sql> column = fb::Sql::listed(name, {\"GNOS\", \"ISN\"}))\n"
         "    fb::Query q(t, \"SELECT \" + *column + \" FROM N_KLIENTS\");"},
        {"whole_numbers",
         "fb::Query q(t, \"SELECT FIRST \" + fb::Sql::number(client) + \" GNOS FROM N_KLIENTS\");\n"
         "const fb::Sql sql = \"SAVEPOINT CU_\" + fb::Sql::number(7u) + "
         "fb::Sql::number(qsizetype(3));"},
        {"after",
         "const std::optional<fb::Sql> rest = fb::Sql(\"CREATE TABLE X (A "
         "INTEGER)\").after(\"CREATE \");"},
};

// Compiled as tests/ and bench/ are: the tests' door opens there.
const Snippet CleanInTests[] = {
        {"test_door",
         "fb::Query q(t, fb::SqlTestDoor::of(name) + name);",
         "#include \"tests/support/sqltestdoor.h\"\n"},
};

// What builds, though no product file may do it: a class of the builder's own name declared
// elsewhere makes the key, a deliberate act the compiler is not asked to catch; check-sql refuses
// the name outside the builder's file (SqlCheck.HoldsWhatTheCompilerCannot).
const Snippet Forged[] = {
        {"assembled_by_a_class_of_the_builders_name",
         "fb::Query q(t, reports::freereport::ReportStatement::of(name));",
         "namespace reports::freereport {\nclass ReportStatement\n{\npublic:\n    static fb::Sql "
         "of(const QString &s) { return fb::Sql::assembled(fb::Sql::AssemblyKey(), s); }\n};\n"
         "} // namespace reports::freereport\n"},
};

// Statement text is a type the compiler checks: a value pasted into it does not build, however
// it is spelled, while the same prelude with a literal does. Each paste must fail on the
// statement's type, not on something else.
TEST(SqlType, AValuePastedIntoAStatementDoesNotCompile)
{
    // The test compiles real code rather than running a script. Its outcome is decided by what the
    // compiler accepts.
    QTemporaryDir root;
    // The pastes, clean and forged files go into one OBJECT library, so each file is only compiled
    // and never linked. A failure therefore belongs to one snippet. The tests folder gets its own
    // target with CORVANTIS_TEST_DOOR defined. Both targets take the source tree as include root
    // and link Qt6::Core.
    writeSource(root,
                QStringLiteral("CMakeLists.txt"),
                QStringLiteral("cmake_minimum_required(VERSION 3.25)\nproject(planted LANGUAGES "
                               "CXX)\nset(CMAKE_CXX_STANDARD 20)\n"
                               "set(CMAKE_POSITION_INDEPENDENT_CODE ON)\n"
                               "find_package(Qt6 REQUIRED COMPONENTS Core)\n"
                               "file(GLOB sources ${CMAKE_SOURCE_DIR}/pastes/*.cpp "
                               "${CMAKE_SOURCE_DIR}/clean/*.cpp "
                               "${CMAKE_SOURCE_DIR}/forged/*.cpp)\n"
                               "add_library(planted OBJECT ${sources})\n"
                               // The prelude every file includes first, parsed once.
                               "target_precompile_headers(planted PRIVATE "
                               "[[\"core/procs/boundsql.h\"]] [[\"platform/fb/dataset.h\"]] "
                               "<QStringList> <cstdio> <optional> <string>)\n"
                               // As tests/CMakeLists.txt has it for the tests.
                               "file(GLOB tests ${CMAKE_SOURCE_DIR}/tests/*.cpp)\n"
                               "add_library(planted_tests OBJECT ${tests})\n"
                               "target_compile_definitions(planted_tests PRIVATE "
                               "CORVANTIS_TEST_DOOR)\n"
                               "foreach(t planted planted_tests)\n"
                               "  target_include_directories(${t} PRIVATE " CORVANTIS_SOURCE_DIR
                               ")\n  target_link_libraries(${t} PRIVATE Qt6::Core)\n"
                               "endforeach()\n"));
    // The folder decides which target compiles a snippet: "tests" lands in planted_tests, where
    // the door macro is defined, and every other folder lands in planted.
    const std::pair<std::span<const Snippet>, const char *> tables[]
            = {{Pastes, "pastes"}, {Clean, "clean"}, {CleanInTests, "tests"}, {Forged, "forged"}};
    // Every snippet gets the same includes, then its optional text before f, then its body inside
    // f. That is why bodies can refer to t, b, client and name. For example, Pastes' "macro"
    // becomes pastes/macro.cpp.
    for (const auto &[snippets, folder] : tables)
        for (const Snippet &s : snippets)
            writeSource(
                    root,
                    QStringLiteral("%1/%2.cpp").arg(QLatin1String(folder), QLatin1String(s.name)),
                    QStringLiteral("#include \"core/procs/boundsql.h\"\n"
                                   "#include \"platform/fb/dataset.h\"\n"
                                   "#include <QStringList>\n#include <cstdio>\n"
                                   "#include <optional>\n#include <string>\n")
                            + QString::fromUtf8(s.before)
                            + QStringLiteral("void f(fb::Transaction &t, core::BoundSql &b, int "
                                             "client, const QString &name)\n{\n")
                            + QString::fromUtf8(s.body) + QStringLiteral("\n}\n"));
    // pastes/assembled.inc is written next to pastes/assembled_in_an_inc_file.cpp, so that file's
    // quoted include resolves from its own folder.
    for (const auto &[path, text] : Included)
        writeSource(root, QString::fromUtf8(path), QString::fromUtf8(text));
    // Pastes contains at least one snippet meant to fail, so a build exit code of 0 means none
    // failed. In that case the ASSERT stops the test before the per-snippet checks.
    const ScriptRun built = buildPlanted(root);
    ASSERT_NE(built.code, 0) << built.errors.toStdString();

    // The build's output, one block per object that failed; what comes before the first failure
    // is no block.
    QMap<QString, QString> failed;
    // Matches the object path on ninja's FAILED line, such as ".../pastes/qstring_plus.cpp.o". It
    // captures "pastes" and "qstring_plus".
    const QRegularExpression object(QStringLiteral("(pastes|clean|tests|forged)/(\\w+)\\.cpp\\.o"));
    // Each block runs from one "FAILED: " to the next, so it also holds that object's diagnostics.
    // mid(1) drops the configure and progress text that comes before the first failure.
    for (const QString &block : built.errors.split(QStringLiteral("FAILED: ")).mid(1)) {
        // Only the block's first line is matched, and ninja names the failed object there. A path
        // mentioned inside a diagnostic, such as an included file, therefore cannot credit the
        // wrong object.
        const QRegularExpressionMatch m = object.match(block.section(QLatin1Char('\n'), 0, 0));
        // The key is "folder/name", for example "pastes/sql_arg", and it maps to that object's
        // whole block.
        if (m.hasMatch())
            failed.insert(m.captured(1) + QLatin1Char('/') + m.captured(2), block);
    }
    // Every paste must fail, and its block must contain "Sql". This case-sensitive substring also
    // matches fb::Sql and core::BoundSql. It stands in for "the failure came from the statement's
    // type" rather than from a typo elsewhere.
    for (const Snippet &s : Pastes) {
        const QString key = QStringLiteral("pastes/") + QLatin1String(s.name);
        EXPECT_TRUE(failed.contains(key)) << s.body << "\nbuilt";
        EXPECT_TRUE(failed.value(key).contains(QLatin1String("Sql")))
                << s.body << "\n"
                << failed.value(key).toStdString();
    }
    // Clean, CleanInTests and Forged must all compile. Forged builds on purpose, and stopping it
    // is left to check-sql.
    for (const auto &[snippets, folder] :
         {std::pair<std::span<const Snippet>, const char *>{Clean, "clean"},
          {CleanInTests, "tests"},
          {Forged, "forged"}})
        for (const Snippet &s : snippets) {
            const QString key = QLatin1String(folder) + QLatin1Char('/') + QLatin1String(s.name);
            // On failure, the compiler's block is printed so the unexpected error is visible.
            EXPECT_FALSE(failed.contains(key)) << s.body << "\n" << failed.value(key).toStdString();
        }
}

// What check-sql holds, which no compiler sees: which files are compiled with the tests' door,
// and that the free report's key to Sql::assembled() is made in its builder's file alone.
TEST(SqlCheck, HoldsWhatTheCompilerCannot)
{
    // A planted file with its content. refused says whether check-sql must report "path:".
    struct Case
    {
        const char *path;
        const char *source;
        bool refused;
    };
    // The expected allowances are the door defined in tests/ and in bench's CMake target, sql.h
    // naming ReportStatement, and the class in reports/free/reportsql.cpp. The expected refusals
    // are defines in a product .cpp (one spliced across a backslash-newline), a define in a .inc
    // file, a define in app's CMake call spread over two lines, and the class declared in
    // freereportbuilder.cpp. Mentions inside a comment, a string, a .cmake comment or a .md file
    // are expected to pass.
    const Case cases[] = {
            {"tests/support/door.h", "#define CORVANTIS_TEST_DOOR\n", false},
            {"bench/CMakeLists.txt",
             "target_compile_definitions(corvantis-bench PRIVATE CORVANTIS_TEST_DOOR)\n",
             false},
            {"platform/fb/sql.h", "#ifdef CORVANTIS_TEST_DOOR\nclass ReportStatement;\n", false},
            {"reports/free/reportsql.cpp", "class ReportStatement\n{\n};\n", false},
            {"core/procs/lookups.cpp",
             "#define CORVANTIS_TEST_DOOR\n#include \"tests/support/sqltestdoor.h\"\n",
             true},
            {"core/procs/spliced.cpp", "#  define CORVANTIS_TEST_\\\nDOOR 1\n", true},
            {"journal/entries/door.inc", "#define CORVANTIS_TEST_DOOR\n", true},
            {"app/CMakeLists.txt",
             "target_compile_definitions(app PRIVATE\n  CORVANTIS_TEST_DOOR)\n",
             true},
            {"reports/free/freereportbuilder.cpp",
             "namespace reports::freereport {\nclass ReportStatement\n{\n};\n}\n",
             true},
            {"core/procs/said.cpp",
             "// not CORVANTIS_TEST_DOOR here\nconst char *m = \"ReportStatement\";\n",
             false},
            {"app/notes.cmake", "# CORVANTIS_TEST_DOOR is for tests\n", false},
            {"docs/notes.md", "CORVANTIS_TEST_DOOR, ReportStatement\n", false},
    };
    QTemporaryDir root;
    // Paths are relative to the root, so "app/CMakeLists.txt" becomes "<root>/app/CMakeLists.txt".
    for (const Case &c : cases)
        writeSource(root, QString::fromUtf8(c.path), QString::fromUtf8(c.source));
    // A build's compile commands: only the targets of tests/ and bench/, whose objects are kept
    // under the build's tests/ and bench/, may define the door.
    const QString commands = QStringLiteral(R"([
  {"directory": "%1/build", "file": "%1/core/procs/a.cpp",
   "command": "c++ -DQT_NO_KEYWORDS -D CORVANTIS_TEST_DOOR -o CMakeFiles/core.dir/core/procs/a.cpp.o -c %1/core/procs/a.cpp"},
  {"directory": "%1/build", "file": "../reports/b.cpp",
   "arguments": ["c++", "-DCORVANTIS_TEST_DOOR=1", "-o", "CMakeFiles/reports.dir/reports/b.cpp.o", "-c", "../reports/b.cpp"]},
  {"directory": "%1/build", "file": "%1/tests/support/door.cpp",
   "command": "c++ -DCORVANTIS_TEST_DOOR -o CMakeFiles/core.dir/tests/support/door.cpp.o -c %1/tests/support/door.cpp"},
  {"directory": "%1/build", "file": "%1/tests/c_test.cpp",
   "command": "c++ -DCORVANTIS_TEST_DOOR -o tests/CMakeFiles/tests_core.dir/c_test.cpp.o -c %1/tests/c_test.cpp"},
  {"directory": "%1/build", "file": "%1/build/tests/tests_core_autogen/mocs_compilation.cpp",
   "command": "c++ -DCORVANTIS_TEST_DOOR -o tests/CMakeFiles/tests_core.dir/tests_core_autogen/mocs_compilation.cpp.o -c %1/build/tests/tests_core_autogen/mocs_compilation.cpp"},
  {"directory": "%1/build", "file": "%1/bench/d_bench.cpp",
   "command": "c++ -DCORVANTIS_TEST_DOOR -o bench/CMakeFiles/corvantis-bench.dir/d_bench.cpp.o -c %1/bench/d_bench.cpp"},
  {"directory": "%1/build", "file": "%1/core/procs/e.cpp",
   "command": "c++ -DCORVANTIS_TEST_DOORS -o CMakeFiles/core.dir/core/procs/e.cpp.o -c %1/core/procs/e.cpp"}
])")
                                     .arg(root.path());
    // A compile database planted under build/. It covers "-D NAME" with a space, "-DNAME=1" in an
    // "arguments" array, a file path relative to "directory", a tests/ source compiled into
    // core.dir, generated moc code under build/tests, bench, and the different macro
    // CORVANTIS_TEST_DOORS.
    writeSource(root, QStringLiteral("build/compile_commands.json"), commands);
    // --root names the tree to scan and --build the folder holding compile_commands.json.
    const ScriptRun run = runScript(QStringLiteral("check-sql.sh"),
                                    {QStringLiteral("--root"),
                                     root.path(),
                                     QStringLiteral("--build"),
                                     root.filePath(QStringLiteral("build"))});
    // Exit code 1 means the check refused something.
    EXPECT_EQ(run.code, 1);
    // Each case's path followed by ':' must appear exactly when it is refused. No case path is a
    // prefix of another line's path.
    for (const Case &c : cases)
        EXPECT_EQ(run.errors.contains(QString::fromUtf8(c.path) + QLatin1Char(':')), c.refused)
                << c.path << "\n"
                << run.errors.toStdString();
    // Compile commands are reported as "<path>: compiled", with paths relative to the root.
    // "../reports/b.cpp" must be reported as reports/b.cpp. tests/support/door.cpp is refused
    // because its object is kept under core.dir rather than under the build's tests/ folder.
    for (const auto &[path, refused] :
         {std::pair{"core/procs/a.cpp", true},
          {"reports/b.cpp", true},
          {"tests/support/door.cpp", true},
          {"tests/c_test.cpp", false},
          {"build/tests/tests_core_autogen/mocs_compilation.cpp", false},
          {"bench/d_bench.cpp", false},
          {"core/procs/e.cpp", false}})
        EXPECT_EQ(run.errors.contains(QString::fromUtf8(path) + QStringLiteral(": compiled")),
                  refused)
                << path << "\n"
                << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QLatin1String("core/procs/spliced.cpp:1:")))
            << run.errors.toStdString();
}

// The layer check reads what the compiler included, so a small tree of the program's folders is
// built for real (cmake, ninja, the build's compiler) and the check run on that build's record.
TEST(LayerCheck, RefusesAnIncludeOfAHigherLayerHoweverWritten)
{
    // A case's source goes into payments/statements/case<index>.cpp, so a case's position in the
    // table is its file name.
    struct Case
    {
        const char *source;
        const char *refused; // the header named in the refusal, or none
    };
    // The most common refusal, named once.
    const char *invoicing = "journal/invoices/invoicing.h";
    // The check must see an include through a macro, a line splice, a comment inside the
    // directive, include_next or a leading byte-order mark. Case 9 reaches invoicing.h through
    // templates/shared.h, so the refusal names invoicing.h. Reference/, core/ and payments/
    // headers pass. Case 12 is "../received/paymentrules.h".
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
    // Headers only declare functions, so every case compiles and links nothing. CMakeLists
    // compiles payments/statements alone, exports compile commands and makes the root the include
    // directory, so both quoted and angled "journal/..." includes resolve.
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
    // The headers and CMakeLists.txt are written before the cases; the build below needs all of
    // them.
    for (const auto &[name, text] : headers)
        writeSource(root, QString::fromUtf8(name), QString::fromUtf8(text));
    // Each case gets a trailing newline, so its last directive ends its line.
    for (int i = 0; i < int(std::size(cases)); ++i)
        writeSource(root,
                    QStringLiteral("payments/statements/case%1.cpp").arg(i),
                    QString::fromUtf8(cases[i].source) + QLatin1Char('\n'));

    const QString build = root.filePath(QStringLiteral("build"));
    // The build must succeed. The check reads the build's record of included headers, not compiler
    // errors.
    const ScriptRun built = buildPlanted(root);
    ASSERT_EQ(built.code, 0) << built.errors.toStdString();

    // check-layers.sh takes the build folder as its only argument.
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
    // orphan.h is not included by any object. It is still checked, which shows that core/ may not
    // include reports/.
    EXPECT_TRUE(checked.errors.contains(
            QStringLiteral("core/procs/orphan.h: core/ may not include reports/fixed/atskaites.h")))
            << checked.errors.toStdString();

    // A header changed since the build: the record no longer tells, so the check asks for a build.
    QFile changed(root.filePath(QStringLiteral("payments/received/paymentrules.h")));
    // The modification time is set on the open file, so it is opened first without changing its
    // contents.
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    // The new time is one day ahead, so paymentrules.h is newer than every object from the build
    // above.
    ASSERT_TRUE(changed.setFileTime(QDateTime::currentDateTime().addDays(1),
                                    QFileDevice::FileModificationTime));
    // Closing here leaves the file unlocked before the check runs again.
    changed.close();
    // case12.cpp, index 12 in the table, is the only case that includes paymentrules.h. Its object
    // is the one reported as stale, with "build first".
    EXPECT_TRUE(runScript(QStringLiteral("check-layers.sh"), {build})
                        .errors.contains(QStringLiteral(
                                "payments/statements/case12.cpp: its object is older than "
                                "payments/received/paymentrules.h: build first")));
}

// check-format.sh takes a file path and exits 0 on the house format or 1 off it.
TEST(FormatCheck, RefusesAFileOffTheHouseFormat)
{
    QTemporaryDir dir;
    // The house layout puts the brace on its own line and indents by four spaces.
    const QString good = writeSource(
            dir, QStringLiteral("good.cpp"), QStringLiteral("int f()\n{\n    return 1;\n}\n"));
    // The same function on one line, which must be refused.
    const QString bad
            = writeSource(dir, QStringLiteral("bad.cpp"), QStringLiteral("int f(){return 1;}\n"));
    // Each file is checked in its own run, so one exit code cannot hide the other.
    EXPECT_EQ(runScript(QStringLiteral("check-format.sh"), {good}).code, 0);
    EXPECT_EQ(runScript(QStringLiteral("check-format.sh"), {bad}).code, 1);
}

} // namespace
