#pragma once

#include "platform/report/report.h"
#include "reports/free/freereportexport.h"

namespace fb {
class Transaction;
}

namespace reports {

// The printed free report: up to 31 columns of the statement laid out at run time from the
// column list and its widths, with running numbers, totals of the summed columns and, with
// subtotals, group sums. Geometry is given in the report form's 96-dpi pixels.
class TKovrelPrn
{
public:
    static constexpr int Slots = 31;
    static constexpr int BandWidth = 1047;

    TKovrelPrn();

    report::Report QuickRep1;
    report::DataTable SQLAtsk{QStringLiteral("SQLAtsk")};

    // Handed over by the run.
    QString Virsraksts1, Virsraksts2, Virsraksts3, Paraksts1, Filtrs1;
    core::BoundSql ReportSql;
    freereport::EntryList ColumnList, SumList, GroupList;
    bool Subtotals = false;
    int Decimals = 0;

    // Runs the statement and lays the report out; a failure is shown and the report keeps
    // what was laid out.
    void QuickRep1BeforePrint(fb::Transaction &transaction);
    report::Document prepare(fb::Transaction &transaction);

    // Slot items, for the layout and its tests.
    report::Item &dataText(int slot);
    report::Item &heading(int slot);
    report::Item &summary(int slot);
    report::Item &groupSum(int slot);
    report::Group &group() { return *m_group; }

private:
    static constexpr double SummaryHeight = 22; // the rows of sums, in pixels
    void resetSlots();
    void showSumRows();
    report::Group *m_group = nullptr;
};

// "Atlase : " and the filter text without a leading " AND"; nothing without a filter.
QString selectionCaption(const QString &filterText);
// The number mask of a column: "#0", or "#0." with the decimals.
QString numberMask(int fieldDec, int decimals);
// The decimals typed in the builder; 0 (each column's own) when none.
int printedDecimals(const QString &text);

} // namespace reports
