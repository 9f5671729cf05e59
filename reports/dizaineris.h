#pragma once

#include "platform/fb/sql.h"
#include "platform/report/datatable.h"
#include "platform/report/report.h"

#include <QHash>
#include <QVariantMap>
#include <QWidget>

#include <memory>

namespace core {
class TMainFormDati;
}

namespace report {
class ReportPreview;
}

namespace reports {

// The report designer host: never shown, it holds the sample data that layouts print and
// fills the labels named for amounts and dates in words while a report of it prints.
class TDizaineris : public QWidget
{
    Q_OBJECT

public:
    explicit TDizaineris(core::TMainFormDati *session = nullptr, QWidget *owner = nullptr);
    ~TDizaineris() override;

    // The sample data: the last loaded query's fields and rows, kept in memory only.
    report::DataTable DizainierisDataSet;

    // Runs one of the program's own selects (values bound, never pasted in) and copies its
    // fields and rows. A failing query: its message, then an empty table.
    void LoadData(const fb::Sql &sql, const QVariantMap &values = {});

    // Makes a report print over the sample data with the word labels filled.
    void attach(report::Report &report);
    void ReportDesignerDialog1BandBeforePrint(report::Band &band);
    void FillWordsLabel(report::Band &band,
                        const QString &labelName,
                        const QString &currency,
                        int kind,
                        int language);

private:
    core::TMainFormDati *m_session;
    report::Report *m_printing = nullptr;
    // Word labels' layout captions, so each printing starts from the caption, not the words.
    QHash<const report::Item *, QString> m_captions;
};

// The holder of the current host: the one made last. Previews and designers keep their own
// host alive until they close.
struct TDizainerisF
{
    std::shared_ptr<TDizaineris> host;
};
extern std::unique_ptr<TDizainerisF> DizainerisF;

void CreateDesignerHost();
void LoadDesignerData(const fb::Sql &sql);
void LoadDesignerData(const fb::Sql &sql, const QVariantMap &values);
// Modal; an empty name starts an unnamed report with the new-report wizard.
void DesignNewReport(const QString &fileName);
// The layout previewed (not modal) over the current host's data; with a PDF name also written
// there, Arial drawn as Times New Roman. Returns the preview.
report::ReportPreview *PreviewReportFile(const QString &reportFile, const QString &pdfFile);

// The holder's host goes before the application object does.
void releaseDesignerHosts();

// The host the start-up made.
extern TDizaineris *Dizaineris;

} // namespace reports
