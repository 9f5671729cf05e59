#pragma once

#include "core/ui/rightflags.h"
#include "core/ui/toolwindow.h"

#include <QStringList>
#include <QStyle>
#include <QVector>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
class QHBoxLayout;
namespace core {
class TMainFormDati;
}

namespace fb {
class DataSet;
class DataSetModel;
} // namespace fb

namespace core {

class GridLayoutGuard;
class QuickSearch;

// The base of the lists: a tool bar of flat buttons, a read-only grid over a dataset and a
// quick-search line below it. At each activation it reads the rights (buttons follow them),
// rebuilds the list where it stood, moves to SelectedIsn and puts the focus in the grid.
// Double-click or Enter in the grid picks the row: SelectedIsn, picked(), and the window closes.
// New, copy and edit run the list's editor modally (EditIsn protocol) and position the list on
// the saved record.
class ListWindow : public ToolWindow
{
    Q_OBJECT
    Q_PROPERTY(int SelectedIsn READ selectedIsn WRITE setSelectedIsn)
public:
    enum class Role { New, Copy, Edit, Delete, Close, Other };

    ListWindow(core::TMainFormDati &session,
               QWidget *owner,
               const QString &objectName,
               const QString &title);
    ~ListWindow() override;

    // The right code whose flags enable the buttons; the menu row that opens the list holds
    // the same code.
    virtual QString rightCode() const = 0;

    int selectedIsn() const { return m_selectedIsn; }
    void setSelectedIsn(int isn) { m_selectedIsn = isn; }

    core::TMainFormDati &session() const { return m_session; }
    QTableView *grid() const { return m_grid; }
    fb::DataSetModel *model() const { return m_model; }
    QLineEdit *searchField() const { return m_search; }
    fb::DataSet *data() const { return m_data; }
    const RightFlags &rights() const { return m_rights; }
    QToolButton *button(Role role) const;

    // The current row's key; 0 on an empty list.
    int currentIsn() const;
    // Moves to the row with the key (exact match); false, with the row kept, when there is none.
    bool locateIsn(int isn);
    // Rebuilds the list and returns to the same row position, or the first row.
    void refreshKeepingRow();
    // Stores the current row's key in SelectedIsn, signals it and closes (with
    // setPickClosesOnlyWhenModal, only when the window is shown modally).
    void pickCurrent();

    // A picker call on the window while it is open on its own: true lets the caller hide it and
    // use it as the picker; a window that could lose an edit says why and returns false.
    virtual bool acceptPickerCall() { return true; }

Q_SIGNALS:
    void picked(int isn);

protected:
    // Construction: buttons in tool-bar order, then the grid's dataset and columns, then the
    // quick search (label and field names, the dataset column it searches).
    QToolButton *addToolButton(Role role,
                               const QString &objectName,
                               const QString &caption,
                               const QString &hint,
                               QStyle::StandardPixmap icon);
    void setList(fb::DataSet *data, const QString &gridName);
    // Shows the fields in order with their titles and widths.
    void setColumns(const QStringList &fields, const QStringList &titles, const QList<int> &widths);
    void addQuickSearch(const QString &label, const QString &fieldName, const QString &column);
    // A quick search of the list's own: `find` gets the text with the typed character.
    void addQuickSearch(const QString &label,
                        const QString &fieldName,
                        std::function<void(const QString &text)> find);
    // Off: an activation does not move to SelectedIsn (a picker whose preset is only returned).
    void setMovesToPreset(bool on) { m_movesToPreset = on; }
    // On: a pick in a window open on its own only stores the key; the window stays.
    void setPickClosesOnlyWhenModal(bool on) { m_pickClosesOnlyWhenModal = on; }
    // Keeps the grid's column layout in the registry (GridSetup, under the grid's name): loaded
    // after the first activation's list, saved when the window goes. Such a list sets its
    // columns once, not in refreshList().
    void keepGridLayout() { m_keepGridLayout = true; }
    void setSearchColumn(const QString &column) { m_searchColumn = column; }

    // Re-opens the dataset (the base keeps the position).
    virtual void refreshList() = 0;
    // Before the rights are read at an activation (caption, table).
    virtual void beforeActivation() {}
    // The editor of the list's records, made once; nullptr: none.
    virtual QWidget *editorWindow() { return nullptr; }
    // Whether the row may be edited (a message says why not).
    virtual bool mayEdit(int isn)
    {
        Q_UNUSED(isn);
        return true;
    }

    virtual void newClicked();
    virtual void copyClicked();
    virtual void editClicked();
    virtual void deleteClicked() {}

    void activated() override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void syncGridToData(int row);
    void enableByRights();

    core::TMainFormDati &m_session;
    QHBoxLayout *m_toolBar = nullptr;
    QVector<std::pair<Role, QToolButton *>> m_buttons;
    QTableView *m_grid = nullptr;
    fb::DataSet *m_data = nullptr;
    fb::DataSetModel *m_model = nullptr;
    QLabel *m_searchLabel = nullptr;
    QLineEdit *m_search = nullptr;
    QuickSearch *m_quick = nullptr;
    std::unique_ptr<GridLayoutGuard> m_gridLayout;
    bool m_keepGridLayout = false;
    QString m_searchColumn;
    RightFlags m_rights;
    int m_selectedIsn = 0;
    bool m_syncing = false;
    bool m_movesToPreset = true;
    bool m_pickClosesOnlyWhenModal = false;
};

// Runs an editor window modally with its EditIsn set and returns its EditIsn afterwards.
int runEditor(QWidget *editor, int editIsn);

// The picker call: the registry's window `name` (made with `caller` as owner when needed) gets
// SelectedIsn = `preset` and the other properties, is shown modally, and its SelectedIsn is
// returned. A list open on its own is hidden and reused, unless it refuses; `preset` then.
int pickIsn(const QString &name,
            QWidget *caller,
            int preset,
            const QVariantMap &properties = {},
            const char *keyProperty = "SelectedIsn");

// The call of a picker that is given where to go (LocateIsn = `current`) and keeps its own
// SelectedIsn: a call without a current key that the user closes by the close box answers the
// last pick, not 0. `current` when the window cannot serve, as pickIsn.
int pickLocated(const QString &name, QWidget *caller, int current);

} // namespace core
