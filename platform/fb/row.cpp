/*
 * Packs fetched values into one byte buffer and decodes them into Qt types only when they are
 * read. RowPacker writes a header holding a count and one offset per value, then appends each
 * value's bytes in turn. finish stores the end offset and hands the buffer to a PackedRow.
 * decodeValue reads one value by its column's SQL type, and fieldValue wraps it in a FieldValue
 * that also keeps the unscaled integer of a scaled number. displayText gives the text the lists
 * show, and sameValue compares an edited value with the stored one. Values must be added in column
 * order, each exactly once, before finish is called.
 */
#include "platform/fb/row.h"

#include "platform/codec.h"

#include <ibase.h>

#include <cmath>
#include <cstring>

namespace fb {

namespace {

// Set on a value's offset when the value is NULL, so an offset must stay below 2^31 to be told
// apart from the flag.
constexpr quint32 NullBit = 0x80000000u;

// Firebird counts dates from 17 November 1858 (Julian day 2400001).
constexpr qint64 FirebirdEpochJulianDay = 2400001;

QDate decodeDate(qint32 days)
{
    return QDate::fromJulianDay(days + FirebirdEpochJulianDay);
}

// Integer division drops the part below a millisecond, so 36000000 units (one hour) give 3600000
// ms.
QTime decodeTime(quint32 fractions)
{
    // ISC_TIME is in units of 1/10000 second.
    return QTime::fromMSecsSinceStartOfDay(int(fractions / 10));
}

// Reads through memcpy because packed values sit at any byte offset, with no alignment.
template<typename T>
T readAs(const char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Scale 0 keeps the integer as qint64. Any other scale divides by 10^-scale, so 12345 with scale
// -2 gives the double 123.45, and scale 2 multiplies by 100.
QVariant scaled(qint64 raw, int scale)
{
    if (scale == 0)
        return raw;
    return double(raw) / std::pow(10.0, -scale);
}

// Octets ends up in the same Win1257 decoding as Win1257 itself, but decodeValue returns Octets
// columns as bytes before it would call this.
QString decodeText(TextKind kind, const char *data, qsizetype size)
{
    switch (kind) {
    case TextKind::Utf8:
        return QString::fromUtf8(data, size);
    case TextKind::Octets:
    case TextKind::Win1257:
        break;
    }
    return platform::fromWin1257(data, size);
}

} // namespace

bool Column::isText() const
{
    return type == SQL_TEXT || type == SQL_VARYING;
}

bool Column::isTextBlob() const
{
    return type == SQL_BLOB && subType == 1;
}

bool Column::isNumeric() const
{
    switch (type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return true;
    default:
        return false;
    }
}

bool Column::isFloat() const
{
    return type == SQL_FLOAT || type == SQL_DOUBLE || type == SQL_D_FLOAT;
}

// The first four bytes hold the value count. An empty buffer, as in a default PackedRow, counts
// none.
int PackedRow::count() const
{
    if (m_bytes.isEmpty())
        return 0;
    return int(readAs<quint32>(m_bytes.constData()));
}

// The offset of value i sits at byte 4*(1+i), and its top bit marks NULL. An index out of range
// reads as NULL instead of reading past the table.
bool PackedRow::isNull(int index) const
{
    if (index < 0 || index >= count())
        return true;
    return readAs<quint32>(m_bytes.constData() + 4 * (1 + index)) & NullBit;
}

// A value runs from its own offset to the next one, and the last value ends at the end offset that
// finish writes. With the values "AB" and NULL, the header [2][16][18|null][18] gives index 0 the
// bytes 16 to 18. There is no range check here, so decodeValue and fieldValue test isNull first.
const char *PackedRow::data(int index, qsizetype *size) const
{
    const char *base = m_bytes.constData();
    const quint32 begin = readAs<quint32>(base + 4 * (1 + index)) & ~NullBit;
    const quint32 end = readAs<quint32>(base + 4 * (2 + index)) & ~NullBit;
    *size = qsizetype(end - begin);
    return base + begin;
}

// The header takes 4*(count+2) bytes: the count, one offset per value and the end offset. It is
// sized now, and each value fills its own slot as it is added.
RowPacker::RowPacker(int count, qsizetype dataBytes)
    : m_count(count)
{
    // Sized once when the caller knows the values' total; append grows it otherwise.
    m_bytes.reserve(4 * (count + 2) + dataBytes);
    m_bytes.resize(4 * (count + 2));
    const quint32 n = quint32(count);
    std::memcpy(m_bytes.data(), &n, 4);
}

// A NULL takes no bytes. Its offset is the current end, so its size reads as zero, and the flag is
// set on it.
void RowPacker::addNull()
{
    const quint32 at = quint32(m_bytes.size()) | NullBit;
    std::memcpy(m_bytes.data() + 4 * (1 + m_next), &at, 4);
    ++m_next;
}

// Records where the value starts in slot m_next, then copies its bytes after all earlier ones. A
// size of 0 stores an empty value that is not NULL.
void RowPacker::add(const void *data, qsizetype size)
{
    const qsizetype at = m_bytes.size();
    const quint32 offset = quint32(at);
    m_bytes.resize(at + size);
    char *base = m_bytes.data();
    std::memcpy(base + 4 * (1 + m_next), &offset, 4);
    if (size > 0)
        std::memcpy(base + at, data, size_t(size));
    ++m_next;
}

// Writes the end offset that closes the last value, then moves the buffer out into the PackedRow,
// so finish is called once.
PackedRow RowPacker::finish()
{
    Q_ASSERT(m_next == m_count);
    const quint32 end = quint32(m_bytes.size());
    std::memcpy(m_bytes.data() + 4 * (1 + m_count), &end, 4);
    return PackedRow(std::move(m_bytes));
}

QVariant decodeValue(const Column &column, const PackedRow &row, int index)
{
    if (row.isNull(index))
        return QVariant();
    qsizetype size = 0;
    const char *p = row.data(index, &size);
    switch (column.type) {
    case SQL_TEXT:
    case SQL_VARYING:
        if (column.text == TextKind::Octets)
            return QByteArray(p, size);
        return decodeText(column.text, p, size);
    case SQL_SHORT:
        return scaled(readAs<qint16>(p), column.scale);
    // An unscaled INTEGER stays an int, while SMALLINT and BIGINT go through scaled and come back
    // as qint64. Any scale turns all three into doubles.
    case SQL_LONG:
        if (column.scale == 0)
            return int(readAs<qint32>(p));
        return scaled(readAs<qint32>(p), column.scale);
    case SQL_INT64:
        return scaled(readAs<qint64>(p), column.scale);
    case SQL_FLOAT:
        return double(readAs<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return readAs<double>(p);
    case SQL_TYPE_DATE:
        return decodeDate(readAs<qint32>(p));
    case SQL_TYPE_TIME:
        return decodeTime(readAs<quint32>(p));
    case SQL_TIMESTAMP:
        // The day count is in the first four bytes and the time of day in the next four.
        return QDateTime(decodeDate(readAs<qint32>(p)), decodeTime(readAs<quint32>(p + 4)));
    case SQL_BOOLEAN:
        return bool(*p);
    // Subtype 1 is a text blob and is decoded by the column's text kind unless that kind is
    // Octets. Other blobs, and any type not listed, stay raw bytes.
    case SQL_BLOB:
        if (column.subType == 1 && column.text != TextKind::Octets)
            return decodeText(column.text, p, size);
        return QByteArray(p, size);
    default:
        return QByteArray(p, size);
    }
}

// Builds exact decimal text from the unscaled integer. Negating in quint64 keeps the most negative
// qint64 from overflowing. Short digit strings get zeros in front so that a digit stays before the
// point: 5 at scale -2 becomes "005", then "0.05", and -5 becomes "-0.05".
QString scaledText(qint64 raw, int scale)
{
    const bool negative = raw < 0;
    QString digits = QString::number(negative ? -quint64(raw) : quint64(raw));
    const int places = -scale;
    if (places > 0) {
        if (digits.size() <= places)
            digits = QString(places - digits.size() + 1, QLatin1Char('0')) + digits;
        digits.insert(digits.size() - places, QLatin1Char('.'));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

// Only SMALLINT, INTEGER and BIGINT with a negative scale keep their raw integer beside the
// double, so that asString can show every digit. A scaled float type, or a NULL, keeps only the
// decoded value.
FieldValue fieldValue(const Column &column, const PackedRow &row, int index)
{
    QVariant v = decodeValue(column, row, index);
    if (column.scale < 0 && !v.isNull() && !row.isNull(index)) {
        qsizetype size = 0;
        const char *p = row.data(index, &size);
        qint64 raw = 0;
        switch (column.type) {
        case SQL_SHORT:
            raw = readAs<qint16>(p);
            break;
        case SQL_LONG:
            raw = readAs<qint32>(p);
            break;
        case SQL_INT64:
            raw = readAs<qint64>(p);
            break;
        default:
            return FieldValue(&column, std::move(v));
        }
        return FieldValue(&column, std::move(v), raw);
    }
    return FieldValue(&column, std::move(v));
}

QString FieldValue::name() const
{
    return m_column ? m_column->name : QString();
}

// A scaled integer prints from its exact digits, so 12345 at scale -2 shows "123.45" whatever
// rounding the double carries. Without a column, the variant's own text is used.
QString FieldValue::asString() const
{
    if (isNull())
        return QString();
    if (m_exact && m_column)
        return scaledText(m_unscaled, m_column->scale);
    if (m_column)
        return displayText(*m_column, m_value);
    return m_value.toString();
}

int FieldValue::asInt() const
{
    if (isNull())
        return 0;
    if (m_value.typeId() == QMetaType::Double)
        return int(std::llround(m_value.toDouble()));
    return m_value.toInt();
}

qlonglong FieldValue::asLongLong() const
{
    if (isNull())
        return 0;
    if (m_value.typeId() == QMetaType::Double)
        return std::llround(m_value.toDouble());
    return m_value.toLongLong();
}

double FieldValue::asDouble() const
{
    return isNull() ? 0.0 : m_value.toDouble();
}

// A string is read as dd.MM.yyyy, the form displayText writes. Any other form gives an invalid
// date.
QDate FieldValue::asDate() const
{
    if (m_value.typeId() == QMetaType::QDateTime)
        return m_value.toDateTime().date();
    if (m_value.typeId() == QMetaType::QString)
        return QDate::fromString(m_value.toString(), QStringLiteral("dd.MM.yyyy"));
    return m_value.toDate();
}

QTime FieldValue::asTime() const
{
    if (m_value.typeId() == QMetaType::QDateTime)
        return m_value.toDateTime().time();
    return m_value.toTime();
}

QDateTime FieldValue::asDateTime() const
{
    // A date on its own becomes midnight of that day.
    if (m_value.typeId() == QMetaType::QDate)
        return QDateTime(m_value.toDate(), QTime(0, 0));
    return m_value.toDateTime();
}

QByteArray FieldValue::asBytes() const
{
    if (m_value.typeId() == QMetaType::QByteArray)
        return m_value.toByteArray();
    // Anything that is not already bytes is encoded back to Win1257, the reverse of how text
    // columns are decoded.
    return platform::toWin1257(m_value.toString());
}

bool FieldValue::asBool() const
{
    if (m_value.typeId() == QMetaType::Bool)
        return m_value.toBool();
    return m_value.toString() == QLatin1String("T");
}

// A scaled double prints with exactly -scale decimals, so 123.4 at scale -2 shows "123.40". An
// unscaled double uses up to 15 significant digits, which turns 0.30000000000000004 into "0.3".
// Byte arrays show as Win1257 text, and times are shown without milliseconds.
QString displayText(const Column &column, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case QMetaType::Double:
        if (column.scale < 0)
            return QString::number(value.toDouble(), 'f', -column.scale);
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return platform::fromWin1257(value.toByteArray());
    default:
        return value.toString();
    }
}

// Two NULLs match, and a NULL never matches a value. Scaled numbers are compared in units of their
// last decimal place, so at scale -2 both 0.1+0.2 and 0.3 round to 30. Unscaled numbers must be
// equal as doubles. Anything else, such as a date against its dd.MM.yyyy text, is compared by
// display text.
bool sameValue(const Column &column, const QVariant &a, const QVariant &b)
{
    const bool nullA = a.isNull() || !a.isValid();
    const bool nullB = b.isNull() || !b.isValid();
    if (nullA || nullB)
        return nullA == nullB;
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    const auto isNumber = [](const QVariant &v) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
        }
    };
    if (isNumber(a) && isNumber(b)) {
        if (column.scale < 0) {
            const double unit = std::pow(10.0, -column.scale);
            return std::llround(a.toDouble() * unit) == std::llround(b.toDouble() * unit);
        }
        return a.toDouble() == b.toDouble();
    }
    return displayText(column, a) == displayText(column, b);
}

} // namespace fb
