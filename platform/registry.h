#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The kinds of data a registry value holds, as the Windows registry tells them apart.
enum class RegistryDataType { None, String, Integer, Binary };

// The current user's registry, keys named by their Windows paths
// ("Software\\OSTRELM\\Corvantis\\Bazes"). On Linux the keys live in an ini file
// (~/.config/OSTRELM/registry.ini) that keeps each value's type; tests point it at a file
// of their own with setTestFile.
//
// A key path is always taken from the root of the current user's hive, with or without a
// leading "\\", never relative to a key already open, so forgetting closeKey cannot send a
// later openKey somewhere else. Key and value names compare without regard to case, as on
// Windows. A value name may hold "/" and "\\" (a database's display name may).
//
// Every write puts a whole new file in place of the old one (Qt writes through QSaveFile) or
// tells the office that the settings could not be saved, naming the file. A file with lines Qt
// cannot read is kept beside it as found (the office is told where) and written anew from what
// was read, so those lines never stop later writes.
//
// Reads give nothing when no key is open, the value is missing, or it holds another type
// ("unreadable"); callers pick their default with value_or.
class Registry
{
public:
    Registry();
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    // Opens the key; with canCreate, creates it (and the keys above it) when missing.
    bool openKey(const QString &path, bool canCreate);
    void closeKey();
    bool hasCurrentKey() const { return m_open; }
    QString currentPath() const; // "Software\\OSTRELM\\Corvantis\\Bazes", empty when closed

    bool keyExists(const QString &path) const;
    // Deletes the key with everything under it; false when it did not exist.
    bool deleteKey(const QString &path);

    // Of the open key.
    QStringList getKeyNames() const;
    QStringList getValueNames() const;
    bool valueExists(const QString &name) const;
    RegistryDataType getDataType(const QString &name) const;
    bool deleteValue(const QString &name);

    std::optional<QString> readString(const QString &name) const;
    std::optional<int> readInteger(const QString &name) const;
    std::optional<bool> readBool(const QString &name) const; // an integer, not 0 is true
    std::optional<QByteArray> readBinaryData(const QString &name) const;
    std::optional<double> readFloat(const QString &name) const; // 8 bytes of binary data
    // 8 bytes of binary data: a double of days since 30.12.1899, time of day as the fraction.
    std::optional<QDateTime> readDateTime(const QString &name) const;

    // False when no key is open.
    bool writeString(const QString &name, const QString &value);
    bool writeInteger(const QString &name, int value);
    bool writeBool(const QString &name, bool value);
    bool writeBinaryData(const QString &name, const QByteArray &value);
    bool writeFloat(const QString &name, double value);
    bool writeDateTime(const QString &name, const QDateTime &value);

    // Every Registry of the process then uses this ini file; an empty path returns to the
    // user's own store.
    static void setTestFile(const QString &path);
    static QString testFile();

private:
    struct Raw
    {
        RegistryDataType type = RegistryDataType::None;
        QString text;
        qint64 integer = 0;
        QByteArray bytes;
    };
    std::optional<Raw> readRaw(const QString &name) const;
    bool writeRaw(const QString &name, const QString &encoded);
    QString storedValueKey(const QString &name) const;
    // `ok`; a failed write of the file is told to the office, naming the file.
    bool saved(bool ok);

    bool m_open = false;
    bool m_failureTold = false;
    QString m_group; // the open key as a QSettings group, escaped, case as stored
};

// Delphi-style day count (days since 30.12.1899, time as the fraction) to local date and time
// and back, the form date-time values take in the registry.
double toDayCount(const QDateTime &value);
QDateTime fromDayCount(double days);

} // namespace platform
