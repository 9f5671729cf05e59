#pragma once

#include "platform/report/report.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QListWidget;
class QLineEdit;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QFontComboBox;
class QStackedWidget;
class QLabel;
class QAction;
class QToolBar;

namespace report {

class ReportPreview;
class DesignerCanvas;

// What a host does to a report before it prints over the host's table (its band hook).
using ReportHook = std::function<void(Report &report)>;

// A small band designer over one table: bands at scale, items placed with the mouse or the
// arrow keys, properties in a panel, layouts saved as our own XML.
class ReportDesigner : public QDialog
{
    Q_OBJECT

public:
    ReportDesigner(DataTable &data, ReportHook hook, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // A new report: through the wizard when asked (a cancelled wizard leaves an empty one).
    void newReport(const QString &fileName, bool wizard);
    void setReport(std::unique_ptr<Report> report, const QString &fileName);
    // False after the reason was shown.
    bool openFile(const QString &path);
    bool saveFile(const QString &path);
    bool save();       // to its file, asking for one when it has none
    bool saveAs();     // always asking
    void openAsking(); // a layout, asking for its file
    // Unsaved changes: saved, dropped or kept by the user's answer; false to stay on them.
    bool settleChanges();

    Report &report() const { return *m_report; }
    const DataTable &data() const { return m_data; }
    QString fileName() const { return m_fileName; }
    bool isModified() const { return m_modified; }
    DesignerCanvas *canvas() const { return m_canvas; }

    // The layout prepared over the table with the host's hook, on a copy of the report.
    Document prepareCopy() const;
    ReportPreview *preview();

    Item *addItem(ItemKind kind, const QString &fieldOrText = {});
    Band *addBand(BandKind kind);
    // The selected items, or with none the selected band and its items.
    void deleteSelection();
    // Back to the layout before the last change (as far as the start of this layout).
    void undo();
    bool canUndo() const { return !m_undo.empty(); }

    QList<Item *> selection() const;
    void select(Item *item, bool add = false);
    void selectBand(Band *band);

    // After any change from the canvas or the panel.
    void changed();
    void showProperties();

public Q_SLOTS:
    void reject() override; // asks about unsaved changes

private:
    friend class DesignerCanvas;
    QAction *addToolAction(QToolBar *tools,
                           const char *name,
                           const QString &text,
                           std::function<void()> slot);
    QToolBar *buildToolBar();
    void addItemActions(QToolBar *tools);
    void addBandButton(QToolBar *tools);
    QComboBox *addZoomBox(QToolBar *tools);
    QWidget *buildCanvas(QComboBox *zoom);
    void buildFieldList();
    void buildPanel();
    QWidget *buildItemPage();
    QWidget *buildBandPage();
    QWidget *buildReportPage();
    QDoubleSpinBox *panelSpin(const char *name, double max);
    QLineEdit *panelEdit(const char *name);
    QCheckBox *panelCheck(const char *name, const QString &text);
    void layOut(QToolBar *tools, QWidget *canvas);
    void applyProperties();
    void updateTitle();
    QString uniqueName(const QString &stem) const;
    void remember();

    DataTable &m_data;
    ReportHook m_hook;
    std::unique_ptr<Report> m_report;
    QString m_fileName;
    bool m_modified = false;
    bool m_loadingPanel = false;
    QByteArray m_state;             // the layout as last remembered
    std::vector<QByteArray> m_undo; // earlier layouts, newest last
    DesignerCanvas *m_canvas = nullptr;
    QListWidget *m_fieldList = nullptr;
    QStackedWidget *m_panel = nullptr;
    // item page
    QLineEdit *m_name = nullptr;
    QLabel *m_textLabel = nullptr;
    QLineEdit *m_text = nullptr;
    QLineEdit *m_mask = nullptr;
    QComboBox *m_kind = nullptr; // system data or shape kind
    QFontComboBox *m_font = nullptr;
    QString m_shownFamily;
    QSpinBox *m_fontSize = nullptr;
    QCheckBox *m_bold = nullptr;
    QComboBox *m_align = nullptr;
    QCheckBox *m_frame = nullptr;
    QDoubleSpinBox *m_x = nullptr, *m_y = nullptr, *m_w = nullptr, *m_h = nullptr;
    QCheckBox *m_enabled = nullptr;
    // band page
    QLabel *m_bandName = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QLineEdit *m_groupExpression = nullptr;
    // report page
    QLineEdit *m_title = nullptr;
    QComboBox *m_pageSize = nullptr;
    QComboBox *m_orientation = nullptr;
    QDoubleSpinBox *m_margin[4] = {};
    QCheckBox *m_printIfEmpty = nullptr;
};

} // namespace report
