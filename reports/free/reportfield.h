#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace reports::freereport {

// One dictionary row as the builder uses it. The tree's records are shared; every list entry
// and filter row holds a copy of its own, so a width set on a column never reaches the tree.
struct ReportField
{
    QString FIELD_DESC;
    QString FIELD_NAME; // upper-cased
    QString FIELD_TYPE; // "N", "C", "D"
    QString FILE_RELA;  // upper-cased
    QString CALL_KLASF;
    qint32 FIELD_LEN = 0;
    qint32 FIELD_DEC = 0;
    qint32 PixelWidth = 0;
};
using FieldPtr = std::shared_ptr<ReportField>;
// Every record read by a window, in reading order.
using FieldList = std::vector<FieldPtr>;

// An entry of the column, sort, sum or group list.
struct ListEntry
{
    QString text;
    ReportField field;
    bool checked = false;
};
using EntryList = std::vector<ListEntry>;

// A row of the filter grid below its heading: field, operator, value.
struct FilterRow
{
    QString cells[3];
    std::optional<ReportField> field;
    bool operator==(const FilterRow &o) const
    {
        return cells[0] == o.cells[0] && cells[1] == o.cells[1] && cells[2] == o.cells[2]
               && field.has_value() == o.field.has_value()
               && (!field || field->FIELD_NAME == o.field->FIELD_NAME);
    }
};

inline const QString OrMarker = QStringLiteral("--------- VAI ----------");
inline const QString OpenMarker = QStringLiteral("---------- ( -----------");
inline const QString CloseMarker = QStringLiteral("---------- ) -----------");
inline bool isMarker(const QString &text)
{
    return text == OrMarker || text == OpenMarker || text == CloseMarker;
}

// What the builder window holds that the statement and the definition file are made from.
struct ReportChoices
{
    QString rootDictionary;
    EntryList columns, sort, sum, group;
    std::vector<FilterRow> filter; // grid rows 1 to the last
    bool subtotals = false;
    int sumMode = 0;
    QString head1, head2, head3, foot, decimals;
    int pageFormat = 0;
};

} // namespace reports::freereport
