#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace fb {

// How the bytes of a text column are read.
enum class TextKind { Win1257, Utf8, Octets };

struct Column
{
    QString name;      // alias as the statement gives it (upper case unless quoted)
    QString relation;  // table, when the column is a table's
    QString field;     // the table's column name
    unsigned type = 0; // SQL_* without the null bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
    TextKind text = TextKind::Win1257;
    unsigned offset = 0;
    unsigned nullOffset = 0;

    bool isText() const;
    bool isTextBlob() const;
    bool isNumeric() const; // SMALLINT ... BIGINT, scaled or not, FLOAT, DOUBLE
    bool isFloat() const;   // FLOAT, DOUBLE
};
using Columns = std::vector<Column>;

// One row as fetched, packed compactly: an offset table, then each value's bytes (a VARCHAR only
// its used bytes, a CHAR without its trailing blanks, a blob its content). Values are decoded only
// when read, so opening a long list costs little more than the fetch itself.
class PackedRow
{
public:
    PackedRow() = default;
    explicit PackedRow(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {}

    int count() const;
    bool isNull(int index) const;
    const char *data(int index, qsizetype *size) const;
    bool isEmpty() const { return m_bytes.isEmpty(); }
    qsizetype byteSize() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
};

// Builds a PackedRow value by value.
class RowPacker
{
public:
    explicit RowPacker(int count, qsizetype dataBytes = 64);
    void addNull();
    void add(const void *data, qsizetype size);
    PackedRow finish();

private:
    QByteArray m_bytes;
    int m_count;
    int m_next = 0;
};

// Decodes one value of a packed row.
QVariant decodeValue(const Column &column, const PackedRow &row, int index);
// "123.45" from 12345 and scale -2.
QString scaledText(qint64 raw, int scale);

// A read-only view of one value, with the conversions the windows use.
class FieldValue
{
public:
    FieldValue() = default;
    FieldValue(const Column *column, QVariant value)
        : m_column(column)
        , m_value(std::move(value))
    {}
    // A scaled numeric: its text is made from the unscaled integer only when asked for.
    FieldValue(const Column *column, QVariant value, qint64 unscaled)
        : m_column(column)
        , m_value(std::move(value))
        , m_unscaled(unscaled)
        , m_exact(true)
    {}

    bool isNull() const { return m_value.isNull() || !m_value.isValid(); }
    const QVariant &value() const { return m_value; }
    QString name() const;
    QString asString() const;
    int asInt() const;
    qlonglong asLongLong() const;
    double asDouble() const;
    QDate asDate() const;
    QTime asTime() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const; // raw bytes of an OCTETS text or a binary blob
    bool asBool() const;        // flags: "T" is true, anything else (NULL too) false

private:
    const Column *m_column = nullptr;
    QVariant m_value;
    qint64 m_unscaled = 0; // a scaled numeric's exact digits, when m_exact
    bool m_exact = false;
};

// The value with its exact text where a double would lose digits (NUMERIC/DECIMAL).
FieldValue fieldValue(const Column &column, const PackedRow &row, int index);

// Text for a value as the lists show it: dates dd.MM.yyyy, times HH:mm:ss, numbers with ".".
QString displayText(const Column &column, const QVariant &value);

// Whether two values of the column are the same stored value (a typed number against the one
// read back, a time stamp to the millisecond).
bool sameValue(const Column &column, const QVariant &a, const QVariant &b);

} // namespace fb
