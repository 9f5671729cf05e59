/*
 * Presents a DataSet as a flat table model. It turns the dataset's reset, insert, remove and
 * row-change signals into the matching model notifications. Each model column maps either to a
 * dataset field index or to a calculated text function. remap rebuilds that mapping on every
 * dataset reset and column change, and data() reads text, edit values and alignment through it.
 */
#include "platform/fb/datasetmodel.h"

#include "platform/decimal.h"
#include "platform/fb/dataset.h"

#include <ibase.h>

namespace fb {

DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent)
    , m_dataSet(dataSet)
{
    // remap runs inside the reset bracket because open can change the dataset's fields.
    connect(dataSet, &DataSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(dataSet, &DataSet::wasReset, this, [this] {
        remap();
        endResetModel();
    });
    connect(dataSet, &DataSet::rowAboutToBeInserted, this, [this](int row) {
        beginInsertRows({}, row, row);
    });
    connect(dataSet, &DataSet::rowInserted, this, [this] { endInsertRows(); });
    connect(dataSet, &DataSet::rowAboutToBeRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
    });
    connect(dataSet, &DataSet::rowRemoved, this, [this] { endRemoveRows(); });
    connect(dataSet, &DataSet::rowChanged, this, [this](int row) {
        // Row -1 means there is no current row, so nothing is repainted.
        if (row >= 0)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    remap();
}

void DataSetModel::setColumns(const QStringList &fields, const QStringList &titles)
{
    beginResetModel();
    m_fields = fields;
    m_titles = titles;
    remap();
    endResetModel();
}

void DataSetModel::setCalculated(const QString &name, std::function<QString(int row)> text)
{
    beginResetModel();
    m_calculated.insert(name, std::move(text));
    remap();
    endResetModel();
}

void DataSetModel::remap()
{
    m_map.clear();
    m_calcMap.clear();
    // Once the dataset is destroyed the QPointer is null, and the model has no columns.
    if (!m_dataSet)
        return;
    // With no fields chosen, every field is shown in order. m_calcMap stays empty, which the size
    // check in data() allows for.
    if (m_fields.isEmpty()) {
        for (int i = 0; i < m_dataSet->fieldCount(); ++i)
            m_map << i;
        return;
    }
    for (const QString &f : m_fields) {
        const auto calc = m_calculated.constFind(f);
        // A calculated column takes precedence over a field of the same name. An unknown field
        // maps to -1 and shows empty cells.
        m_map << (calc == m_calculated.cend() ? m_dataSet->fieldIndex(f) : -1);
        m_calcMap << (calc == m_calculated.cend() ? std::function<QString(int)>() : *calc);
    }
}

int DataSetModel::fieldOfColumn(int column) const
{
    // Columns out of range give -1.
    return m_map.value(column, -1);
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataSet ? 0 : m_dataSet->recordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_map.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataSet)
        return {};
    // A calculated column gives its text for both display and edit, and nothing for other roles.
    if (index.column() < m_calcMap.size() && m_calcMap[index.column()]) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_calcMap[index.column()](index.row());
        return {};
    }
    const int field = fieldOfColumn(index.column());
    if (field < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Numeric cells go through platform::screenNumber; others show the dataset's text.
        if (m_dataSet->columns()[size_t(field)].isNumeric())
            return platform::screenNumber(m_dataSet->text(index.row(), field));
        return m_dataSet->text(index.row(), field);
    case Qt::EditRole:
        return m_dataSet->value(index.row(), field);
    case Qt::TextAlignmentRole:
        if (m_dataSet->columns()[size_t(field)].isNumeric())
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Rows are numbered from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    // A non-empty title wins; otherwise the header shows the field's name.
    if (section < m_titles.size() && !m_titles.at(section).isEmpty())
        return m_titles.at(section);
    const int field = fieldOfColumn(section);
    if (field < 0 || !m_dataSet)
        return {};
    return m_dataSet->columns()[size_t(field)].name;
}

} // namespace fb
