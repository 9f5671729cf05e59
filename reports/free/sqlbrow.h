#pragma once

#include "reports/free/freereportexport.h"

#include <QDialog>

#include <memory>

class QAbstractProxyModel;
class QTableView;
class QToolButton;
namespace fb {
class DataSet;
class DataSetModel;
class Transaction;
} // namespace fb

namespace reports {

// The browse window of a free report's result: the user looks at it and sets the column
// widths, then saves (widths kept, output follows), closes by the title bar (output follows)
// or cancels (nothing follows).
class TSQLBrow : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MaxWidth = 600;

    TSQLBrow();
    ~TSQLBrow() override;

    // Set by the builder before each showing.
    fb::Transaction *BrowseTransaction = nullptr;
    core::BoundSql BrowseSql;
    freereport::EntryList *BrowseColumns = nullptr;
    // The decimals the printed report gives the number columns (0: each column's own).
    int BrowseDecimals = 0;
    bool Cancelled = false;

    // Runs the statement into the grid and sizes its columns; an error is shown.
    void FormActivate();
    void spSaveClick();
    void cpCloseClick();

    QTableView *grid() const { return grdCaurskate; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTableView *grdCaurskate = nullptr;
    QToolButton *spSave = nullptr;
    QToolButton *cpClose = nullptr;
    std::unique_ptr<fb::DataSet> m_query;
    fb::DataSetModel *m_model = nullptr;
    QAbstractProxyModel *m_texts = nullptr;
};

// The one browse window, shared by the builder windows that hold it.
std::shared_ptr<TSQLBrow> SQLBrow();

} // namespace reports
