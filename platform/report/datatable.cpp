/*
 * Keeps named fields and rows of QVariant values, looking fields up by an upper-cased name index
 * that maps to positions in the field list. Adding a field widens every existing row and appending
 * a row pads it with nulls, so each row holds one value per field. Name-based access goes through
 * checkedIndex, which throws on an unknown name. computeCalculated runs the installed handler once
 * per row, in row order.
 */
#include "platform/report/datatable.h"

#include "platform/report/error.h"

namespace report {

int DataTable::addField(const QString &name, FieldType type, const QString &displayFormat)
{
    // Upper-casing makes "Sum" and "SUM" one key, so adding either after the other throws.
    const QString key = name.toUpper();
    if (m_index.contains(key))
        throw Error(QStringLiteral("Lauks %1 jau ir").arg(name));
    m_fields.append(Field{name, type, displayFormat, false});
    m_index.insert(key, int(m_fields.size()) - 1);
    // Each existing row gains a null cell for the new field.
    for (QVariantList &row : m_rows)
        row.resize(m_fields.size());
    return int(m_fields.size()) - 1;
}

int DataTable::addCalculatedField(const QString &name, FieldType type, const QString &displayFormat)
{
    const int index = addField(name, type, displayFormat);
    m_fields[index].calculated = true;
    return index;
}

int DataTable::fieldIndex(const QString &name) const
{
    return m_index.value(name.toUpper(), -1);
}

int DataTable::checkedIndex(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw Error(QStringLiteral("Nav lauka %1").arg(name));
    return index;
}

void DataTable::appendRow(QVariantList values)
{
    if (values.size() > m_fields.size())
        throw Error(QStringLiteral("Rindā vairāk vērtību nekā lauku"));
    // A short row is padded with nulls: with three fields, {1} is stored as {1, null, null}.
    values.resize(m_fields.size());
    m_rows.push_back(std::move(values));
}

void DataTable::clear()
{
    m_rows.clear();
    m_fields.clear();
    m_index.clear();
}

QVariant DataTable::value(int row, int field) const
{
    // An out-of-range read yields an invalid QVariant, while setValue throws for the same indexes.
    if (row < 0 || row >= rowCount() || field < 0 || field >= m_fields.size())
        return {};
    return m_rows[row].at(field);
}

QVariant DataTable::value(int row, const QString &name) const
{
    return value(row, checkedIndex(name));
}

void DataTable::setValue(int row, int field, const QVariant &value)
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= m_fields.size())
        throw Error(QStringLiteral("Nav rindas %1 vai lauka %2").arg(row).arg(field));
    m_rows[row][field] = value;
}

void DataTable::setValue(int row, const QString &name, const QVariant &value)
{
    setValue(row, checkedIndex(name), value);
}

void DataTable::computeCalculated()
{
    // With no handler, calculated fields keep whatever values were set.
    if (!m_calcFields)
        return;
    for (int row = 0; row < rowCount(); ++row)
        m_calcFields(*this, row);
}

} // namespace report
