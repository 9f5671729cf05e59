#pragma once

#include "core/ui/editorwindow.h"
#include "core/ui/rightflags.h"
#include "platform/fb/dataset.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class Tn_lietaEdit;
class Tn_ligumsEdit;
class TPapildkonti;
class TLietotajuAtlasePieKlienta;

// One client, new (EditIsn 0), a pre-filled copy (-key) or an existing one, with its cases and
// contracts on a page of their own. A save is one change unit with both audit records.
class Tn_klientEdit : public core::EditorWindow
{
    Q_OBJECT
public:
    explicit Tn_klientEdit(QWidget *owner);
    ~Tn_klientEdit() override;

    int LoadedAgentIsn = 0;

    // The saved client's key; 0 while it is new.
    int clientIsn() const;
    void RefreshCasesAndContracts();
    void proposeNextCode();

    void newCase();
    void editCase();
    void deleteCase();
    void newContract();
    void editContract();
    void deleteContract();

    QTabWidget *pages() const { return m_pages; }
    QPushButton *saveButton() const { return m_save; }
    fb::DataSet &cases() { return m_cases; }
    fb::DataSet &contracts() { return m_contracts; }
    Tn_lietaEdit *caseEditor();
    Tn_ligumsEdit *contractEditor();
    // "Bankas papildus konti" and "Iesp. lietotāji": made once, owned by the editor.
    TPapildkonti *extraAccountsDialog();
    TLietotajuAtlasePieKlienta *allowedUsersDialog();

protected:
    void reload() override;
    void afterLoad() override;
    bool beforeSave() override;
    QString saveErrorPrefix() const override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void fillBanks();
    void
    runRelatedEditor(core::EditorWindow *editor, QTableView *grid, fb::DataSet &data, int editIsn);
    void deleteRelated(QTableView *grid, fb::DataSet &data, const QString &table);
    QComboBox *keyCombo(const QString &column, QWidget *parent);
    QTableView *grid(fb::DataSet &data, const QString &name);

    core::RightFlags m_rights;
    int m_requestedIsn = 0;
    QTabWidget *m_pages = nullptr;
    QPushButton *m_save = nullptr;
    QLineEdit *m_code = nullptr;
    QComboBox *m_banks = nullptr;
    QComboBox *m_groups = nullptr;
    QComboBox *m_agents = nullptr;
    QComboBox *m_cities = nullptr;
    fb::DataSet m_cases;
    fb::DataSet m_contracts;
    QTableView *m_caseGrid = nullptr;
    QTableView *m_contractGrid = nullptr;
    QList<QPushButton *> m_newButtons, m_editButtons, m_deleteButtons;
    Tn_lietaEdit *m_caseEditor = nullptr;
    Tn_ligumsEdit *m_contractEditor = nullptr;
};
