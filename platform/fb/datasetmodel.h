#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

#include <functional>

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
    // A column of text made from the row (a name joined from two fields, a date without its time),
    // shown where setColumns names it. Replaces an earlier one of the name.
    void setCalculated(const QString &name, std::function<QString(int row)> text);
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
    QHash<QString, std::function<QString(int)>> m_calculated;
    QVector<std::function<QString(int)>> m_calcMap; // per column; empty for a field
};

} // namespace fb
