#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace fb {

class DataSet;

// The grids' view of a dataset: one column per field, or the fields chosen by name.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DataSetModel(DataSet *dataSet, QObject *parent = nullptr);

    // Fields shown, in order, with their titles; empty shows every field under its name.
    void setColumns(const QStringList &fields, const QStringList &titles = {});
    DataSet *dataSet() const { return m_dataSet; }
    int fieldOfColumn(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void remap();

    QPointer<DataSet> m_dataSet;
    QStringList m_fields;
    QStringList m_titles;
    QVector<int> m_map;
};

} // namespace fb
