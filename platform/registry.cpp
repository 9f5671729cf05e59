#include "platform/registry.h"

#include "platform/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace platform {

namespace {

// The ini layout. Each key is a QSettings group of escaped names; "/" and "\\" in a
// name are escaped so that QSettings never takes them for separators. A key holds the
// entry "%k" so that an empty key still exists, and each value is an entry "%v" + its
// escaped name, which keeps values apart from subkeys of the same name. Escaped names
// never hold "%" but before a two-digit code, so these prefixes cannot clash.
const QString keyMarker = QStringLiteral("%k");
const QString valuePrefix = QStringLiteral("%v");

// Each value is stored as text tagged with its type, as regedit writes them.
const QString stringTag = QStringLiteral("sz:");
const QString integerTag = QStringLiteral("dword:");
const QString binaryTag = QStringLiteral("hex:");

QString g_testFile;
std::unique_ptr<QSettings> g_settings;

// What the office is told goes through the dialogs; a program without windows logs it.
void tell(const QString &text, DialogIcon icon)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        dialogs().message(text, {}, icon);
    else
        qWarning().noquote() << text;
}

// The lines Qt's ini reading skips and would leave out of the next write: a line that is neither
// a section title, a "name=value" nor a ";" comment, and a section title without its "]".
QStringList unreadableLines(const QByteArray &data)
{
    QStringList lines;
    for (const QByteArray &raw : data.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') ? !line.contains(']') : !line.contains('='))
            lines << QString::fromUtf8(line);
    }
    return lines;
}

// A file Qt read only in part (a note, a line cut short, a section title without "]"): Qt
// writes only what it read, so the file as found is kept beside it first and the office told.
// Then the file is written anew from what was read, which leaves the store free of the error
// that would otherwise fail every later write. False when the file could not be kept or
// written.
bool keepUnreadable(std::unique_ptr<QSettings> &settings)
{
    const QString file = settings->fileName();
    QFile found(file);
    const QByteArray data = found.open(QIODevice::ReadOnly) ? found.readAll() : QByteArray();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept = file + u'.' + stamp + QStringLiteral(".bad");
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = file + u'.' + stamp + u'-' + QString::number(n) + QStringLiteral(".bad");
    QSaveFile copy(kept);
    if (!found.isOpen() || !copy.open(QIODevice::WriteOnly) || copy.write(data) != data.size()
        || !copy.commit())
        return false;

    const QStringList keys = settings->allKeys();
    for (const QString &key : keys)
        settings->setValue(key, settings->value(key));
    if (keys.isEmpty()) {
        QSaveFile empty(file);
        if (!empty.open(QIODevice::WriteOnly) || !empty.commit())
            return false;
    } else {
        settings->sync();
    }
    settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    if (settings->status() != QSettings::NoError)
        return false;
    QString text = QStringLiteral("Iestatījumu failā %1 ir rindas, kuras nevar nolasīt:\n")
                           .arg(QDir::toNativeSeparators(file));
    for (const QString &line : unreadableLines(data))
        text += line + u'\n';
    text += QStringLiteral("Fails, kāds tas bija, saglabāts kā %1; pārējie iestatījumi ir "
                           "nolasīti un tiks saglabāti.")
                    .arg(QDir::toNativeSeparators(kept));
    tell(text, DialogIcon::Warning);
    return true;
}

QSettings &store()
{
    if (!g_settings) {
        QString file = g_testFile;
        if (file.isEmpty())
            file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                   + QStringLiteral("/OSTRELM/registry.ini");
        g_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
        // Qt reads what it can and writes nothing else back: its status stays FormatError,
        // and a write would drop the lines it could not read. Sections are parsed when first
        // asked for, so all are asked for now.
        g_settings->allKeys();
        if (g_settings->status() == QSettings::FormatError && !keepUnreadable(g_settings))
            qWarning() << "settings file with unreadable lines not kept:" << file;
    }
    return *g_settings;
}

// The store for a write: opened afresh after a write that failed, so that a later one can
// succeed (Qt keeps an error status for good); nothing while it still cannot be written.
QSettings *writableStore()
{
    if (g_settings && g_settings->status() != QSettings::NoError)
        g_settings.reset();
    QSettings &s = store();
    return s.status() == QSettings::NoError ? &s : nullptr;
}

QString escapeName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == u'%')
            out += QStringLiteral("%25");
        else if (c == u'/')
            out += QStringLiteral("%2F");
        else if (c == u'\\')
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    return out;
}

QString unescapeName(const QString &escaped)
{
    QString out = escaped;
    out.replace(QStringLiteral("%2F"), QStringLiteral("/"));
    out.replace(QStringLiteral("%5C"), QStringLiteral("\\"));
    out.replace(QStringLiteral("%25"), QStringLiteral("%"));
    return out;
}

QStringList keySegments(const QString &path)
{
    return path.split(u'\\', Qt::SkipEmptyParts);
}

QString joinGroup(const QString &group, const QString &child)
{
    return group.isEmpty() ? child : group + u'/' + child;
}

QStringList childGroupsOf(QSettings &s, const QString &group)
{
    s.beginGroup(group);
    QStringList groups = s.childGroups();
    s.endGroup();
    return groups;
}

QStringList childKeysOf(QSettings &s, const QString &group)
{
    s.beginGroup(group);
    QStringList keys = s.childKeys();
    s.endGroup();
    return keys;
}

// The stored group of a key path, matched without regard to case; nothing when a level
// is missing and create is false.
std::optional<QString> resolveKey(const QString &path, bool create)
{
    QSettings &s = store();
    QString group;
    bool created = false;
    for (const QString &segment : keySegments(path)) {
        const QString escaped = escapeName(segment);
        QString found;
        if (!created) {
            for (const QString &child : childGroupsOf(s, group)) {
                if (child.compare(escaped, Qt::CaseInsensitive) == 0) {
                    found = child;
                    break;
                }
            }
        }
        if (found.isEmpty()) {
            if (!create)
                return std::nullopt;
            found = escaped;
            created = true;
        }
        group = joinGroup(group, found);
        if (create && !s.contains(joinGroup(group, keyMarker)))
            s.setValue(joinGroup(group, keyMarker), true);
    }
    if (created)
        s.sync();
    return group;
}

bool groupExists(const QString &group)
{
    return group.isEmpty() || store().contains(joinGroup(group, keyMarker));
}

} // namespace

Registry::Registry() = default;

Registry::~Registry() = default;

bool Registry::openKey(const QString &path, bool canCreate)
{
    closeKey();
    // A file whose unreadable lines could not be kept is never written: a sync would drop them.
    if (canCreate && !writableStore())
        return saved(false);
    const std::optional<QString> group = resolveKey(path, canCreate);
    if (canCreate && store().status() != QSettings::NoError)
        return saved(false);
    if (!group)
        return false;
    m_group = *group;
    m_open = true;
    return true;
}

bool Registry::saved(bool ok)
{
    if (ok)
        return true;
    const QString file = store().fileName();
    // What could not be written is not kept in memory either: reads show what the file holds.
    g_settings.reset();
    // One save (one Registry) tells it once, however many values it writes.
    if (!std::exchange(m_failureTold, true))
        tell(QStringLiteral("Iestatījumus neizdevās saglabāt failā %1 !!!")
                     .arg(QDir::toNativeSeparators(file)),
             DialogIcon::Error);
    return false;
}

void Registry::closeKey()
{
    m_open = false;
    m_group.clear();
}

QString Registry::currentPath() const
{
    QStringList names;
    for (const QString &segment : m_group.split(u'/', Qt::SkipEmptyParts))
        names << unescapeName(segment);
    return names.join(u'\\');
}

bool Registry::keyExists(const QString &path) const
{
    return resolveKey(path, false).has_value();
}

bool Registry::deleteKey(const QString &path)
{
    const std::optional<QString> group = resolveKey(path, false);
    if (!group || group->isEmpty())
        return false;
    QSettings *s = writableStore();
    if (!s)
        return saved(false);
    s->remove(*group);
    s->sync();
    if (m_open && (m_group == *group || m_group.startsWith(*group + u'/')))
        closeKey();
    return saved(s->status() == QSettings::NoError);
}

QStringList Registry::getKeyNames() const
{
    QStringList names;
    if (!m_open)
        return names;
    for (const QString &child : childGroupsOf(store(), m_group))
        names << unescapeName(child);
    return names;
}

QStringList Registry::getValueNames() const
{
    QStringList names;
    if (!m_open)
        return names;
    for (const QString &entry : childKeysOf(store(), m_group)) {
        if (entry.startsWith(valuePrefix))
            names << unescapeName(entry.mid(valuePrefix.size()));
    }
    return names;
}

// The entry of a value as stored, matched without regard to case; a new entry when missing.
QString Registry::storedValueKey(const QString &name) const
{
    const QString wanted = valuePrefix + escapeName(name);
    for (const QString &entry : childKeysOf(store(), m_group)) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return joinGroup(m_group, entry);
    }
    return joinGroup(m_group, wanted);
}

bool Registry::valueExists(const QString &name) const
{
    return m_open && store().contains(storedValueKey(name));
}

std::optional<Registry::Raw> Registry::readRaw(const QString &name) const
{
    if (!m_open)
        return std::nullopt;
    const QVariant stored = store().value(storedValueKey(name));
    if (!stored.isValid())
        return std::nullopt;
    const QString text = stored.toString();
    Raw raw;
    if (text.startsWith(stringTag)) {
        raw.type = RegistryDataType::String;
        raw.text = text.mid(stringTag.size());
    } else if (text.startsWith(integerTag)) {
        bool ok = false;
        raw.integer = text.mid(integerTag.size()).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        raw.type = RegistryDataType::Integer;
    } else if (text.startsWith(binaryTag)) {
        raw.type = RegistryDataType::Binary;
        raw.bytes = QByteArray::fromHex(text.mid(binaryTag.size()).toLatin1());
    } else {
        return std::nullopt;
    }
    return raw;
}

bool Registry::writeRaw(const QString &name, const QString &encoded)
{
    // A key deleted through another Registry is not brought back by a write.
    if (!m_open || !groupExists(m_group))
        return false;
    QSettings *s = writableStore();
    if (!s)
        return saved(false);
    s->setValue(storedValueKey(name), encoded);
    s->sync();
    return saved(s->status() == QSettings::NoError);
}

RegistryDataType Registry::getDataType(const QString &name) const
{
    const std::optional<Raw> raw = readRaw(name);
    return raw ? raw->type : RegistryDataType::None;
}

bool Registry::deleteValue(const QString &name)
{
    if (!valueExists(name))
        return false;
    QSettings *s = writableStore();
    if (!s)
        return saved(false);
    s->remove(storedValueKey(name));
    s->sync();
    return saved(s->status() == QSettings::NoError);
}

std::optional<QString> Registry::readString(const QString &name) const
{
    const std::optional<Raw> raw = readRaw(name);
    if (!raw || raw->type != RegistryDataType::String)
        return std::nullopt;
    return raw->text;
}

std::optional<int> Registry::readInteger(const QString &name) const
{
    const std::optional<Raw> raw = readRaw(name);
    // A value beyond what a 32-bit integer holds is unreadable, never wrapped around.
    if (!raw || raw->type != RegistryDataType::Integer || raw->integer < INT_MIN
        || raw->integer > INT_MAX)
        return std::nullopt;
    return int(raw->integer);
}

std::optional<bool> Registry::readBool(const QString &name) const
{
    const std::optional<int> value = readInteger(name);
    if (!value)
        return std::nullopt;
    return *value != 0;
}

std::optional<QByteArray> Registry::readBinaryData(const QString &name) const
{
    const std::optional<Raw> raw = readRaw(name);
    if (!raw || raw->type != RegistryDataType::Binary)
        return std::nullopt;
    return raw->bytes;
}

std::optional<double> Registry::readFloat(const QString &name) const
{
    const std::optional<QByteArray> bytes = readBinaryData(name);
    if (!bytes || bytes->size() != qsizetype(sizeof(double)))
        return std::nullopt;
    double value = 0;
    std::memcpy(&value, bytes->constData(), sizeof value);
    return value;
}

std::optional<QDateTime> Registry::readDateTime(const QString &name) const
{
    const std::optional<double> days = readFloat(name);
    if (!days)
        return std::nullopt;
    const QDateTime value = fromDayCount(*days);
    if (!value.isValid())
        return std::nullopt;
    return value;
}

bool Registry::writeString(const QString &name, const QString &value)
{
    return writeRaw(name, stringTag + value);
}

bool Registry::writeInteger(const QString &name, int value)
{
    return writeRaw(name, integerTag + QString::number(value));
}

bool Registry::writeBool(const QString &name, bool value)
{
    return writeInteger(name, value ? 1 : 0);
}

bool Registry::writeBinaryData(const QString &name, const QByteArray &value)
{
    return writeRaw(name, binaryTag + QString::fromLatin1(value.toHex()));
}

bool Registry::writeFloat(const QString &name, double value)
{
    QByteArray bytes(sizeof value, Qt::Uninitialized);
    std::memcpy(bytes.data(), &value, sizeof value);
    return writeBinaryData(name, bytes);
}

bool Registry::writeDateTime(const QString &name, const QDateTime &value)
{
    if (!value.isValid())
        return false;
    return writeFloat(name, toDayCount(value));
}

void Registry::setTestFile(const QString &path)
{
    if (g_settings)
        g_settings->sync();
    g_settings.reset();
    g_testFile = path;
}

QString Registry::testFile()
{
    return g_testFile;
}

namespace {
const QDate dayZero(1899, 12, 30);
constexpr qint64 msecsPerDay = 86400000;
} // namespace

double toDayCount(const QDateTime &value)
{
    const QDateTime local = value.toLocalTime();
    const double days = double(dayZero.daysTo(local.date()));
    const double fraction = double(local.time().msecsSinceStartOfDay()) / double(msecsPerDay);
    // Before day zero the whole days count back while the time still counts forward.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime fromDayCount(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return {};
    qint64 whole = qint64(std::trunc(days));
    qint64 msecs = std::llround(std::fabs(days - double(whole)) * double(msecsPerDay));
    if (msecs >= msecsPerDay) {
        msecs -= msecsPerDay;
        ++whole;
    }
    return QDateTime(dayZero.addDays(whole), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

} // namespace platform
