#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace report {

enum class FieldType { Text, Integer, Float, Date, DateTime, Blob };

struct Field
{
    QString name;
    FieldType type = FieldType::Text;
    QString displayFormat; // "0.00", "#0", "dd.mm.yyyy"; used where an item sets no mask
    bool calculated = false;
};

// The rows a report prints: filled by the caller (usually in the report's start handler),
// read by the bands in the order given. Names are matched without regard to case.
class DataTable
{
public:
    explicit DataTable(QString name = {})
        : m_name(std::move(name))
    {}

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    int addField(const QString &name, FieldType type, const QString &displayFormat = {});
    // Filled for every row by the calculated-fields handler once the report's start handler
    // has run.
    int addCalculatedField(const QString &name, FieldType type, const QString &displayFormat = {});
    const QList<Field> &fields() const { return m_fields; }
    const Field &field(int index) const { return m_fields.at(index); }
    int fieldIndex(const QString &name) const; // -1 when there is none

    // Values in field order; missing trailing values are null.
    void appendRow(QVariantList values);
    void clearRows() { m_rows.clear(); }
    void clear(); // fields and rows
    int rowCount() const { return int(m_rows.size()); }

    QVariant value(int row, int field) const;
    QVariant value(int row, const QString &name) const;
    void setValue(int row, int field, const QVariant &value);
    void setValue(int row, const QString &name, const QVariant &value);

    using CalcFields = std::function<void(DataTable &table, int row)>;
    void setCalcFields(CalcFields handler) { m_calcFields = std::move(handler); }
    void computeCalculated();

private:
    int checkedIndex(const QString &name) const;

    QString m_name;
    QList<Field> m_fields;
    QHash<QString, int> m_index;
    std::vector<QVariantList> m_rows;
    CalcFields m_calcFields;
};

} // namespace report
