#pragma once

#include "journal/entries/entrylogic.h"
#include "journal/entries/entrypanel.h"
#include "journal/entries/journalrules.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QTableView;
class QWidget;
namespace core {
class TMainFormDati;
}
class To_zurnalsDati;
class To_zurnalsFiltrs;

namespace core {
class GridLayoutGuard;
}
namespace fb {
class DataSetModel;
class StaleRowError;
} // namespace fb

// What a journal window does apart from its frame: the list with its selection and sort, the
// entry panel with pricing, durations, the client box and the checks, and the commands new,
// edit, delete and save. A window builds its frame around panel() and grid() and puts the
// command actions where it likes; both journal windows run on one of these. It binds the
// EntryPanel to the entry under edit; what it reads of the database comes from the entry store
// (entrylogic.h) and the data module.
class JournalController : public QObject
{
    Q_OBJECT
public:
    // `window` owns the panel, the grid and the pickers; the controller makes the journal data
    // module and selection dialog, which become the shared ones.
    JournalController(core::TMainFormDati &session, QWidget *window);
    ~JournalController() override;

    core::TMainFormDati &session() const { return m_session; }
    To_zurnalsDati *dati() const { return m_dati; }
    // The selection dialog in use: the newest journal window's, which serves every journal
    // window, else this one's own.
    To_zurnalsFiltrs *filtrs() const;
    EntryPanel *panel() const { return m_panel; }
    QTableView *grid() const { return m_grid; }

    // The commands, enabled by state and rights; a window shows them as buttons or menu items.
    QAction *actNew = nullptr;
    QAction *actEdit = nullptr;
    QAction *actDelete = nullptr;
    QAction *actSave = nullptr;
    // "Pēc paroles ievada atvērt šo logu" (AtvertLogu).
    QAction *actOpenAtStart = nullptr;

    // Runs before a new entry starts (the new-look window closes its side menu).
    void setBeforeNewEntry(std::function<void()> before) { m_beforeNew = std::move(before); }
    // The classic window's document links: read when an entry is shown, written into DOC_LINKI
    // when it is saved. Without them DOC_LINKI keeps what it holds.
    void setDocLinks(std::function<void(const QString &)> show, std::function<QString()> read);

    bool mayInvoice() const { return m_mayInvoice; }
    bool hidesPrices() const;

    // Kartiba, AtvertLogu and LastIsprece; written again when the controller goes.
    void readSettings();
    void writeSettings() const;

    // Rebuilds the list and makes the entry `isn` current; with `move`, an entry the period
    // hides moves the period to its date.
    void RefreshJournal(int isn, bool move);
    // A click on the title of column `field`.
    void sortBy(const QString &field);
    // The selection dialog, then the list again.
    void runFilterDialog();
    // The quick periods into `menu`, each followed by a refresh.
    void addQuickPeriods(QMenu *menu);
    void UpdateJournalButtons();
    // The window was shown or activated: the list is read again, unless an entry is being
    // edited, whose input must not be lost by a switch of windows; then the list is read once
    // the editing ends by leaving it, and the focus stays in the panel.
    void windowActivated();

    void newEntry();
    void editEntry();
    bool saveEntry();
    // After a save refused because another workstation changed the entry: says so and edits it
    // afresh with what was typed kept where the other workstation changed nothing.
    void showEntryAfresh(const fb::StaleRowError &refused);
    void deleteEntry();
    // The list is being entered or the window closed: an entry under edit is cancelled when the
    // user agrees ("Vai atcelt datu labošanu ?"). False when the editing goes on.
    bool leaveEditing();

    void ApplyServicePrice();
    void ShowEntrySum();
    void ShowPriceControls(int kind);
    void LoadClientList();
    void FilterClientList(const QString &text);
    void DefaultContractAndCase();

    bool editing() const;
    int currentIsn() const;
    const core::BoundSql &selectionConditions() const { return m_conditions; }
    QString orderText() const { return m_sort.order.text(); }

    static QStringList columnFields();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void buildPanel();
    void connectPanel();
    void buildGrid();
    void setColumnWidths();
    void syncCurrent();
    void fillPanel();
    void fillContractsAndCases();
    bool durationValue(const QString &text, const char *field, QVariant &value) const;
    void durationLeft();
    void invoicedDurationChanged();
    void clientChosen(int client);
    // What the client box shows for client `isn`: its item's text for a namesake, else `name`
    // (else its name as stored).
    QString clientText(int isn, const QString &name) const;
    QString clientText(int isn) const;
    QString clientName(int isn) const;
    void setFieldsFromPanel();
    void pickService();
    void pickAgent();
    void pickClient();

    core::TMainFormDati &m_session;
    QWidget *m_window;
    To_zurnalsDati *m_dati;
    To_zurnalsFiltrs *m_filtrs;
    QTableView *m_grid = nullptr;
    fb::DataSetModel *m_model = nullptr;
    std::unique_ptr<core::GridLayoutGuard> m_layout;
    core::SortOrder m_sort;
    core::BoundSql m_conditions;
    bool m_mayEdit = false, m_mayAdd = false, m_mayDelete = false, m_mayInvoice = false;
    int m_lastService = 0;
    int m_lastClient = 0;
    journal::ClientItems m_clients; // the client box's whole list
    bool m_counted = false;
    QString m_copiedDuration; // the duration last copied into "Rēķinā" of the new entry
    bool m_filling = false;
    bool m_asking = false;
    bool m_listMissed = false; // an activation passed the list by while an entry was edited
    std::function<void()> m_beforeNew;
    std::function<void(const QString &)> m_showLinks;
    std::function<QString()> m_readLinks;
    EntryPanel *m_panel = nullptr;
};
