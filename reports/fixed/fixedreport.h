#pragma once

#include "core/procs/boundsql.h"
#include "platform/report/report.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QWidget;
namespace fb {
class Query;
}
namespace core {
class TMainFormDati;
}

namespace reports {

class TExcelExport;
struct ReportRequest;

// A title-band caption of the selection the report was narrowed to.
enum class SelectionCaption { Clients, Groups, Agents };

struct FrameColumn
{
    QString title;
    double x = 0;
    double width = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// What the five fixed reports share: the page, the page header with the office's name, the
// title band with the selection's captions, the column header, the fields the launcher sets,
// and the preview. Each report adds its query, bands and totals.
class FixedReport : public QObject
{
    Q_OBJECT
public:
    FixedReport(core::TMainFormDati &session,
                QPageLayout::Orientation orientation,
                const QString &formCaption,
                QObject *owner);

    report::Report QuickRep1;
    report::DataTable SqlAtsk{QStringLiteral("SqlAtsk")};

    QDate DateFrom;
    QDate DateTo;
    // The selection the report is narrowed to; the report puts each on its own column.
    core::KeyFilter ClientFilter;
    core::KeyFilter GroupFilter;
    core::KeyFilter AgentFilter;
    // The day overdue days count to; empty: the current date.
    QDate Today;

    report::Item *KlientuAtlase = nullptr;
    report::Item *KlientuGrupuAtlase = nullptr;
    report::Item *AgentuAtlase = nullptr;

    QString formCaption() const { return m_formCaption; }
    QDate today() const;

    // Sets the report up for a run the launcher asks for: its own fields (setUp), then the
    // selection's captions and the period.
    void configure(const ReportRequest &request);
    // Runs the report under the hourglass.
    report::Document prepare();
    // Runs it and shows it maximized, fitted to the page; returns when the preview closes. A
    // report without pages gets a message instead.
    void preview(QWidget *parent = nullptr);

protected:
    // The report's own fields and title for a run of the launcher.
    virtual void setUp(const ReportRequest &request) = 0;
    // The selection's key choices of these lists into ClientFilter, GroupFilter, AgentFilter.
    void takeSelection(const ReportRequest &request, const QList<SelectionCaption> &lists);
    // Page header, title band with the captions in the order given, column header with the
    // titles framed above and below.
    void buildFrame(const QList<SelectionCaption> &captions,
                    const QList<FrameColumn> &columns,
                    double headerHeight = 6);
    // SqlAtsk emptied and filled from the statement with its values and the period bound as
    // DATNO and DATLIDZ.
    void runPeriodQuery(const core::BoundSql &sql);
    // The selection's conditions, blank before and after, with their keys bound.
    core::BoundSql clientCondition(const fb::Sql &column) const;
    core::BoundSql groupCondition() const;
    core::BoundSql agentCondition() const;
    // A workbook writer for that name in the user's report folder (an earlier file is deleted).
    std::unique_ptr<TExcelExport> makeWorkbook(const QString &fileName) const;
    // Appends the query's rows to SqlAtsk: each field of the table that is not calculated
    // from the column of its name.
    void fillFromQuery(fb::Query &query);
    double width() const { return QuickRep1.page.printableWidthMm(); }
    report::Band &columnHeader() { return *QuickRep1.band(report::BandKind::ColumnHeader); }
    QFont boldFont(double size = 0) const;

    core::TMainFormDati &m_session;

private:
    QString m_formCaption;
};

// Dates of the report as the short date format writes them.
QString shortDate(const QDate &date);
// A number as the reports print them: "." as separator, `decimals` places.
QString printedNumber(double value, int decimals = 2);
// A printed number read back; false when the text is none.
bool readPrintedNumber(const QString &text, double &value);

} // namespace reports
