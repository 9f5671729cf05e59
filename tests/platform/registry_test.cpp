/*
 * Exercises platform::Registry, which keeps registry-style keys and typed values in a settings
 * file chosen with Registry::setTestFile. TempRegistry points it at a temporary file, and reload
 * drops what the process holds, so a later read proves a value was really in the file. The tests
 * cover typed round trips and type checks, integers outside 32 bits, value names holding
 * separators, opening, creating, listing and deleting keys, files with lines Qt cannot read, a
 * save that cannot be written, and the day-count conversions toDayCount and fromDayCount. Failures
 * are reported through dialogs, which RecordingDialogs captures for comparison.
 */
#include "platform/registry.h"

#include "tests/support/recordingdialogs.h"
#include "tests/support/tempregistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

using platform::Registry;
using platform::RegistryDataType;

namespace {

// Root-relative path of the program's own key. Every test builds its subkeys under it with
// backslash separators.
const QString corvantisKey = QStringLiteral("Software\\OSTRELM\\Corvantis");

// Forgets what the process holds, so the next read comes from the file.
void reload()
{
    Registry::setTestFile(Registry::testFile());
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty file read
// the same.
QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Registry, TypedValuesSurviveTheFile)
{
    testsupport::TempRegistry temp;
    // Each text is a case the INI format could mangle. They include an empty string, a comma
    // (QSettings would read a list), spaces at the ends, the "@ByteArray(" prefix QSettings uses
    // for its own encoding, control characters, INI syntax characters and non-ASCII letters.
    const QStringList texts = {QString(),
                               QStringLiteral("a, b"),
                               QStringLiteral("  leading and trailing  "),
                               QStringLiteral("@ByteArray(x)"),
                               QStringLiteral("line\nbreak\ttab"),
                               QStringLiteral("\"quoted\" ;#=[x]"),
                               QStringLiteral("GALVENĀ DATU BĀZE šū")};
    const QList<int> integers = {0, -1, 1, INT_MIN, INT_MAX};
    // The length is given explicitly because the literal holds a NUL byte, which would otherwise
    // end it.
    const QByteArray binary("\x00\x01\xff\x7f\r\n", 6);
    const QDateTime moment(QDate(2024, 3, 5), QTime(12, 0, 30, 250));
    {
        // The writing Registry lives only in this block, so it is destroyed before reload and
        // every value must already be in the file.
        Registry reg;
        ASSERT_TRUE(reg.openKey(corvantisKey + QStringLiteral("\\Arhivs"), true));
        for (int i = 0; i < texts.size(); ++i)
            ASSERT_TRUE(reg.writeString(QStringLiteral("s%1").arg(i), texts.at(i)));
        for (int i = 0; i < integers.size(); ++i)
            ASSERT_TRUE(reg.writeInteger(QStringLiteral("i%1").arg(i), integers.at(i)));
        ASSERT_TRUE(reg.writeBinaryData(QStringLiteral("bin"), binary));
        ASSERT_TRUE(reg.writeBinaryData(QStringLiteral("emptybin"), QByteArray()));
        ASSERT_TRUE(reg.writeBool(QStringLiteral("VeidotNoDat"), true));
        ASSERT_TRUE(reg.writeFloat(QStringLiteral("f"), -0.1));
        ASSERT_TRUE(reg.writeDateTime(QStringLiteral("NextLaiks"), moment));
    }
    reload();

    Registry reg;
    ASSERT_TRUE(reg.openKey(corvantisKey + QStringLiteral("\\Arhivs"), false));
    for (int i = 0; i < texts.size(); ++i) {
        const QString name = QStringLiteral("s%1").arg(i);
        EXPECT_EQ(reg.readString(name), texts.at(i)) << i;
        EXPECT_EQ(reg.getDataType(name), RegistryDataType::String);
        // Reads are typed: a string value never reads as an integer, and an integer never reads as
        // text.
        EXPECT_EQ(reg.readInteger(name), std::nullopt) << "a text is no integer";
    }
    for (int i = 0; i < integers.size(); ++i) {
        const QString name = QStringLiteral("i%1").arg(i);
        EXPECT_EQ(reg.readInteger(name), integers.at(i)) << i;
        EXPECT_EQ(reg.getDataType(name), RegistryDataType::Integer);
        EXPECT_EQ(reg.readString(name), std::nullopt) << "an integer is no text";
    }
    EXPECT_EQ(reg.readBinaryData(QStringLiteral("bin")), binary);
    EXPECT_EQ(reg.getDataType(QStringLiteral("bin")), RegistryDataType::Binary);
    EXPECT_EQ(reg.readBinaryData(QStringLiteral("emptybin")), QByteArray());
    EXPECT_EQ(reg.readString(QStringLiteral("bin")), std::nullopt);
    EXPECT_EQ(reg.readBool(QStringLiteral("VeidotNoDat")), true);
    // A bool is stored so that it also reads back as the integer 1.
    EXPECT_EQ(reg.readInteger(QStringLiteral("VeidotNoDat")), 1);
    // Exact equality with -0.1, which has no exact binary form, shows the float round trip is
    // bit-for-bit, not through rounded text.
    EXPECT_EQ(reg.readFloat(QStringLiteral("f")), -0.1);
    // A float is kept as binary data, so its type reports Binary, not String.
    EXPECT_EQ(reg.getDataType(QStringLiteral("f")), RegistryDataType::Binary);
    EXPECT_EQ(reg.readDateTime(QStringLiteral("NextLaiks")), moment);
    // Binary data of another length is not a float.
    EXPECT_EQ(reg.readFloat(QStringLiteral("bin")), std::nullopt);

    EXPECT_EQ(reg.readString(QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(reg.readInteger(QStringLiteral("missing")), std::nullopt);
    // A missing value gives nullopt from the typed reads and None from getDataType.
    EXPECT_EQ(reg.getDataType(QStringLiteral("missing")), RegistryDataType::None);
}

// An index kept in the file beyond 32 bits (edited by hand, or written by something else) is
// unreadable: 4294967298 must not pick entry 2.
TEST(Registry, IntegersBeyond32BitsAreUnreadable)
{
    testsupport::TempRegistry temp;
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(corvantisKey + QStringLiteral("\\Password"), true));
        reg.writeInteger(QStringLiteral("LastDBIndex"), 7);
        reg.writeInteger(QStringLiteral("Low"), 7);
        reg.writeInteger(QStringLiteral("Edge"), 7);
    }
    QFile file(Registry::testFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray ini = file.readAll();
    file.close();
    // Each of the three integers is stored as "dword:7". Each replace below takes the first
    // "dword:7" still left, and its 7 characters are exactly the length of that token.
    ASSERT_EQ(ini.count("dword:7"), 3) << ini.toStdString();
    // 4294967298 is 2^32 + 2, and -2147483649 is one below INT_MIN. Both are outside int and must
    // read as nullopt. -2147483648 is INT_MIN itself and must read back.
    ini.replace(ini.indexOf("dword:7"), 7, "dword:4294967298");
    ini.replace(ini.indexOf("dword:7"), 7, "dword:-2147483649");
    ini.replace(ini.indexOf("dword:7"), 7, "dword:-2147483648");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ini);
    file.close();
    reload();
    Registry reg;
    ASSERT_TRUE(reg.openKey(corvantisKey + QStringLiteral("\\Password"), false));
    std::vector<std::optional<int>> read;
    for (const char *name : {"LastDBIndex", "Low", "Edge"})
        read.push_back(reg.readInteger(QString::fromLatin1(name)));
    // Which name received which number depends on the order of lines in the file, so the results
    // are sorted. An empty optional sorts before any value, which gives the expected order.
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (std::vector<std::optional<int>>{std::nullopt, std::nullopt, INT_MIN}));
}

TEST(Registry, ValueNamesWithSeparatorsStayValueNames)
{
    testsupport::TempRegistry temp;
    // QSettings treats '/' and '\\' as key separators and percent sequences as escapes. These
    // names mix both with spaces at the ends, INI syntax and an empty name. Each must come back as
    // one value name in the one key.
    const QStringList names = {QStringLiteral("C:\\DB\\TOLMERA.GDB"),
                               QStringLiteral("Birojs 1/2"),
                               QStringLiteral("/"),
                               QStringLiteral("\\\\server\\share"),
                               QStringLiteral("50%2F/%5C"),
                               QStringLiteral("%k"),
                               QStringLiteral("%vx"),
                               QStringLiteral(" blank at the ends "),
                               QStringLiteral("a=b;c#d[e]"),
                               QString()};
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(corvantisKey + QStringLiteral("\\Bazes"), true));
        for (int i = 0; i < names.size(); ++i)
            ASSERT_TRUE(reg.writeString(names.at(i), QStringLiteral("path %1").arg(i)));
    }
    reload();

    Registry reg;
    ASSERT_TRUE(reg.openKey(corvantisKey + QStringLiteral("\\Bazes"), false));
    QStringList listed = reg.getValueNames();
    QStringList expected = names;
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
    // An empty key list shows no separator in a name was taken as a path step.
    EXPECT_TRUE(reg.getKeyNames().isEmpty()) << "a name became a subkey";
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(reg.readString(names.at(i)), QStringLiteral("path %1").arg(i)) << i;
    // The first name's "C:" part did not become a key of its own either.
    EXPECT_FALSE(Registry().keyExists(corvantisKey + QStringLiteral("\\Bazes\\C:")));
}

TEST(Registry, KeysOpenCreateEnumerateAndDelete)
{
    testsupport::TempRegistry temp;
    Registry reg;
    // Opening a missing key without create fails, leaves no key open, and a write with no key open
    // fails.
    EXPECT_FALSE(reg.openKey(corvantisKey + QStringLiteral("\\Password"), false));
    EXPECT_FALSE(reg.hasCurrentKey());
    EXPECT_FALSE(reg.writeString(QStringLiteral("LastUser"), QStringLiteral("KELDU")))
            << "no key open";
    EXPECT_FALSE(reg.keyExists(corvantisKey));

    ASSERT_TRUE(reg.openKey(corvantisKey + QStringLiteral("\\Password"), true));
    EXPECT_TRUE(reg.getValueNames().isEmpty());
    EXPECT_EQ(reg.currentPath(), corvantisKey + QStringLiteral("\\Password"));
    // Creating a nested key creates every key above it.
    EXPECT_TRUE(reg.keyExists(QStringLiteral("Software\\OSTRELM")));
    ASSERT_TRUE(reg.writeString(QStringLiteral("LastUser"), QStringLiteral("KELDU")));
    ASSERT_TRUE(reg.writeInteger(QStringLiteral("LastDBIndex"), 2));
    ASSERT_TRUE(reg.openKey(corvantisKey + QStringLiteral("\\GridSetup"), true));
    ASSERT_TRUE(reg.openKey(corvantisKey + QStringLiteral("\\GridSetup\\Sub"), true));
    reg.closeKey();

    // Paths are taken from the root also while a key is open, and match in any case.
    ASSERT_TRUE(reg.openKey(QStringLiteral("SOFTWARE\\ostrelm\\corvantis\\password"), false));
    // A leading backslash is accepted and still starts from the root.
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\OSTRELM\\Corvantis"), false));
    QStringList keys = reg.getKeyNames();
    keys.sort();
    EXPECT_EQ(keys, QStringList({QStringLiteral("GridSetup"), QStringLiteral("Password")}));
    // This key holds only subkeys, so it lists no values.
    EXPECT_TRUE(reg.getValueNames().isEmpty());

    ASSERT_TRUE(reg.openKey(corvantisKey + QStringLiteral("\\Password"), false));
    EXPECT_TRUE(reg.valueExists(QStringLiteral("lastuser")));
    // Names match in any case. The write in capitals updates the existing value, and the listing
    // still shows the name as first written.
    ASSERT_TRUE(reg.writeString(QStringLiteral("LASTUSER"), QStringLiteral("ANNA")));
    EXPECT_EQ(reg.getValueNames(),
              QStringList({QStringLiteral("LastDBIndex"), QStringLiteral("LastUser")}))
            << "a write in another case keeps the one value";
    EXPECT_TRUE(reg.deleteValue(QStringLiteral("LastUser")));
    // A second delete of the same name finds nothing and returns false.
    EXPECT_FALSE(reg.deleteValue(QStringLiteral("LastUser")));
    EXPECT_FALSE(reg.valueExists(QStringLiteral("LastUser")));
    EXPECT_EQ(reg.readInteger(QStringLiteral("LastDBIndex")), 2);

    // A value and a subkey of one name are apart: deleting one leaves the other.
    ASSERT_TRUE(reg.openKey(corvantisKey + QStringLiteral("\\GridSetup"), false));
    ASSERT_TRUE(reg.writeString(QStringLiteral("Sub"), QStringLiteral("columns")));
    ASSERT_TRUE(reg.deleteValue(QStringLiteral("Sub")));
    EXPECT_TRUE(reg.keyExists(corvantisKey + QStringLiteral("\\GridSetup\\Sub")));
    ASSERT_TRUE(reg.writeString(QStringLiteral("Sub"), QStringLiteral("columns")));
    ASSERT_TRUE(reg.deleteKey(corvantisKey + QStringLiteral("\\GridSetup\\Sub")));
    EXPECT_EQ(reg.readString(QStringLiteral("Sub")), QStringLiteral("columns"));

    // Deleting a key takes what is under it; a Registry still holding it writes nothing back.
    Registry other;
    ASSERT_TRUE(other.openKey(corvantisKey + QStringLiteral("\\GridSetup"), false));
    ASSERT_TRUE(reg.deleteKey(QStringLiteral("Software\\OSTRELM")));
    EXPECT_FALSE(reg.keyExists(corvantisKey + QStringLiteral("\\Password")));
    EXPECT_FALSE(reg.keyExists(QStringLiteral("Software\\OSTRELM")));
    EXPECT_TRUE(reg.keyExists(QStringLiteral("Software"))) << "the key above stays";
    // The other Registry's open key is gone, so its write fails instead of bringing the key back.
    EXPECT_FALSE(other.writeString(QStringLiteral("grdO_ZURNALS"), QStringLiteral("x")));
    EXPECT_FALSE(reg.keyExists(corvantisKey + QStringLiteral("\\GridSetup")));
    // Deleting a key that no longer exists returns false.
    EXPECT_FALSE(reg.deleteKey(QStringLiteral("Software\\OSTRELM")));
}

TEST(Registry, RegionalSettingsKeyOnlyWhenProvided)
{
    testsupport::TempRegistry temp;
    const QString international = QStringLiteral("Control Panel\\International");
    Registry reg;
    EXPECT_FALSE(reg.openKey(international, false));
    // The failed open without create leaves the key absent.
    EXPECT_FALSE(reg.keyExists(international)) << "a failed open creates nothing";

    {
        // The provider writes in its own scope and is destroyed before reg opens the key, so reg
        // sees the value through the shared file state.
        Registry provider;
        ASSERT_TRUE(provider.openKey(international, true));
        ASSERT_TRUE(provider.writeString(QStringLiteral("sShortDate"), QStringLiteral("d.M.yy")));
    }
    ASSERT_TRUE(reg.openKey(international, false));
    EXPECT_EQ(reg.readString(QStringLiteral("sShortDate")), QStringLiteral("d.M.yy"));
    // A value the key lacks reads as nullopt, which value_or turns into an empty string.
    EXPECT_EQ(reg.readString(QStringLiteral("sTimeFormat")).value_or(QString()), QString());
}

// A settings file with a line Qt cannot read (edited by hand, cut short) is read for all it
// holds; the file as found is kept beside it, the office told which lines and where, and every
// later change is saved.
TEST(Registry, ALineQtCannotReadNeverLosesLaterChanges)
{
    const QString password = corvantisKey + QStringLiteral("\\Password");
    const QString grid = corvantisKey + QStringLiteral("\\GridSetup");
    QByteArray written;
    {
        // The first TempRegistry only produces a file text that Qt itself wrote, to build the
        // cases from. The text is taken after reload, within that registry's scope.
        testsupport::TempRegistry first;
        Registry reg;
        ASSERT_TRUE(reg.openKey(password, true));
        ASSERT_TRUE(reg.writeString(QStringLiteral("LastUser"), QStringLiteral("ANNA")));
        ASSERT_TRUE(reg.writeInteger(QStringLiteral("LastDBIndex"), 2));
        reload();
        written = fileText(first.filePath());
    }
    // The file must start with a section line, so a note put in front of it comes before every
    // section. Text appended at the end falls into the last section.
    ASSERT_TRUE(written.startsWith("[Software]\n")) << written.toStdString();
    struct Case
    {
        const char *what;
        QByteArray file;
        QString line;
    };
    // Three lines Qt cannot read: a comment before the first section, a last value line cut off
    // before its "=", and a section title never closed with "]". Each line must be named in the
    // message.
    const Case cases[] = {
            {"a note", "# Biroja dators\n" + written, QStringLiteral("# Biroja dators")},
            {"a last line cut short",
             written + "OSTRELM\\Corvantis\\Password\\%vAutoSt",
             QStringLiteral("OSTRELM\\Corvantis\\Password\\%vAutoSt")},
            {"a section title without \"]\"",
             written + "[Software/OSTRELM/Corvantis/Baz\n",
             QStringLiteral("[Software/OSTRELM/Corvantis/Baz")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempRegistry temp;
        testsupport::RecordingDialogs dialogs;
        {
            QFile file(temp.filePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.file);
        }
        reload();

        Registry reg;
        ASSERT_TRUE(reg.openKey(password, false));
        EXPECT_EQ(reg.readString(QStringLiteral("LastUser")), QStringLiteral("ANNA"));
        EXPECT_EQ(reg.readInteger(QStringLiteral("LastDBIndex")), 2);
        const QStringList kept
                = QFileInfo(temp.filePath()).dir().entryList({QStringLiteral("*.bad")});
        ASSERT_EQ(kept.size(), 1);
        const QString keptPath = QFileInfo(temp.filePath()).dir().filePath(kept[0]);
        EXPECT_EQ(fileText(keptPath), c.file);
        // The message names the settings file, each unreadable line and the path of the kept copy,
        // and says the rest was read and will be saved.
        EXPECT_EQ(dialogs.messages(),
                  QStringList{QStringLiteral("Iestatījumu failā ") + temp.filePath()
                              + QStringLiteral(" ir rindas, kuras nevar nolasīt:\n") + c.line
                              + QStringLiteral("\nFails, kāds tas bija, saglabāts kā ") + keptPath
                              + QStringLiteral("; pārējie iestatījumi ir nolasīti un tiks "
                                               "saglabāti.")});

        // Changes made afterwards are there at the next start.
        dialogs.clear();
        // After the warning, writes to an existing key and to a new key must both persist across a
        // reload.
        ASSERT_TRUE(reg.openKey(password, true));
        EXPECT_TRUE(reg.writeString(QStringLiteral("LastUser"), QStringLiteral("KELDU")));
        ASSERT_TRUE(reg.openKey(grid, true));
        EXPECT_TRUE(reg.writeBool(QStringLiteral("AutoStart"), true));
        reload();
        ASSERT_TRUE(reg.openKey(password, false));
        EXPECT_EQ(reg.readString(QStringLiteral("LastUser")), QStringLiteral("KELDU"));
        EXPECT_EQ(reg.readInteger(QStringLiteral("LastDBIndex")), 2);
        ASSERT_TRUE(reg.openKey(grid, false));
        EXPECT_EQ(reg.readBool(QStringLiteral("AutoStart")), true);
        // No second warning comes, so the file saved after the first warning no longer holds the
        // unreadable line.
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
        // QSettings reads the rewritten file without error.
        EXPECT_EQ(QSettings(temp.filePath(), QSettings::IniFormat).status(), QSettings::NoError);
    }
}

// A file that cannot be written: the save says so once, naming the file, and reads go on.
TEST(Registry, ASaveThatCannotBeWrittenIsTold)
{
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(QStringLiteral("fails"));
    {
        // A regular file named "fails" is created, and the settings path is put inside it as if it
        // were a folder, so the save can never create the file.
        QFile file(notAFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString path = notAFolder + QStringLiteral("/registry.ini");
    const QString former = Registry::testFile();
    Registry::setTestFile(path);
    testsupport::RecordingDialogs dialogs;
    {
        Registry reg;
        // With the file unwritable, creating the key fails, the write fails and the key never
        // appears.
        EXPECT_FALSE(reg.openKey(corvantisKey + QStringLiteral("\\DatuAttirisana"), true));
        EXPECT_FALSE(reg.writeString(QStringLiteral("CopFails"), QStringLiteral("/x.gdb")));
        EXPECT_FALSE(reg.keyExists(corvantisKey));
    }
    // The former file is restored before the checks, so a failed expectation cannot leave later
    // tests on the broken path.
    Registry::setTestFile(former);
    // The failed save is reported exactly once, with the path in the message, even though the
    // create and the write both failed.
    EXPECT_EQ(
            dialogs.messages(),
            QStringList{QStringLiteral("Iestatījumus neizdevās saglabāt failā %1 !!!").arg(path)});
}

TEST(Registry, DayCounts)
{
    struct Case
    {
        QDateTime moment;
        double days;
    };
    // Day counts are whole days from the first case's moment, with the fraction as the time of
    // day: 0.5 is noon and 0.75 is 18:00. For a negative count the fraction still runs forward
    // from the day given by the whole part, so -1.25 is the day before day 0 at 06:00, not 30
    // hours before day 0.
    const Case cases[] = {
            {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
            {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 2.0},
            {QDateTime(QDate(2024, 3, 5), QTime(12, 0)), 45356.5},
            {QDateTime(QDate(2024, 3, 5), QTime(18, 0)), 45356.75},
            {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(platform::toDayCount(c.moment), c.days) << c.days;
        EXPECT_EQ(platform::fromDayCount(c.days), c.moment) << c.days;
    }
    // A time a hair short of midnight rounds into the next day, not to "24:00".
    EXPECT_EQ(platform::fromDayCount(45356.9999999999), QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
    // NaN and a count beyond any representable date both give an invalid QDateTime instead of a
    // wrapped moment.
    EXPECT_FALSE(platform::fromDayCount(std::numeric_limits<double>::quiet_NaN()).isValid());
    EXPECT_FALSE(platform::fromDayCount(1e300).isValid());
}
