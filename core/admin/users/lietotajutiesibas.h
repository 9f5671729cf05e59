#pragma once

#include "core/admin/users/userstore.h"
#include "core/ui/toolwindow.h"

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace fb {
class StaleRowError;
}

namespace core {

class TAgentuAtlaseUser;
class TMainFormDati;

// "Lietotāju tiesības": the users of each group, their names, passwords, employees, report folder
// and rights. It always shows one user and acts only on that one.
class TLietotajuTiesibas : public core::ToolWindow
{
    Q_OBJECT
public:
    explicit TLietotajuTiesibas(QWidget *owner = nullptr);
    TLietotajuTiesibas(TMainFormDati &session, QWidget *owner);
    ~TLietotajuTiesibas() override;

    // The user the window shows and acts on, if any.
    const std::optional<core::UserRecord> &currentUser() const { return m_current; }
    // The employees the shown user may see, as "Pieejamie darbinieki" left them.
    const QString &agentKeyList() const { return m_agentKeyList; }

    // The window's handlers, reachable by tests as the buttons are.
    void btAddUserClick();
    void btSaveUserClick();
    void btDeleteUserClick();
    void btAddRightsClick();
    void btSaveRightsClick();
    void btRemoveRightsClick();
    void btPieejamasNodalasClick();
    void copyRightsToMemory();
    void pasteRightsFromMemory();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void buildContextMenu();
    void buildLayout();
    QVBoxLayout *buildUserBoxes();
    QVBoxLayout *buildGrantedColumn();
    QVBoxLayout *buildNotGrantedColumn();
    void connectSignals();
    void FillUserGroupList();
    void UserGroupListClick();
    // Fills the group's users and shows the one with key `showIsn`, else the first.
    void FillUserList(int showIsn = 0);
    void LietotajiListClick();
    void FillRightLists();
    void IzveletsListClick();
    void StoreRight(QListWidget *list, int index);
    void RemoveRight(int index);
    void showUser(const std::optional<core::UserRecord> &user);
    // Applies `change` to the shown user's rights as stored now.
    void changeRights(const std::function<QString(const QString &)> &change);
    // After rights were written: the lists again when asked or when another administrator's
    // rights came in; the user list when the user is gone.
    void afterRightsWritten(bool refill);
    void showUserAfresh(const fb::StaleRowError &refused);
    int selectedGroup() const;
    core::UserInput input() const;
    void enableCommands();

    TMainFormDati &m_session;
    core::UserStore m_store;
    std::optional<core::UserRecord> m_current;
    QString m_agentKeyList;
    QString m_rightsMemory;
    bool m_userGone = false;
    bool m_rightsChangedElsewhere = false;
    TAgentuAtlaseUser *m_picker = nullptr;

    QListWidget *UserGroupList = nullptr;
    QListWidget *LietotajiList = nullptr;
    QLineEdit *EdLietotajs = nullptr;
    QComboBox *cmbAgents = nullptr;
    QLineEdit *EdParole = nullptr;
    QLineEdit *EdParoleAptiprin = nullptr;
    QLineEdit *edReportOut = nullptr;
    QListWidget *IzveletsList = nullptr;
    QListWidget *NeizveletsList = nullptr;
    QCheckBox *IzvSkatit = nullptr;
    QCheckBox *IzvKoriget = nullptr;
    QCheckBox *IzvJauns = nullptr;
    QCheckBox *IzvDzest = nullptr;
    QCheckBox *NeizvSkatit = nullptr;
    QCheckBox *NeizvEdit = nullptr;
    QCheckBox *NeizvNew = nullptr;
    QCheckBox *NeizvDelete = nullptr;
    QPushButton *btAddUser = nullptr;
    QPushButton *btSaveUser = nullptr;
    QPushButton *btDeleteUser = nullptr;
    QPushButton *btPieejamasNodalas = nullptr;
    QPushButton *btSaveRights = nullptr;
    QPushButton *btRemoveRights = nullptr;
    QPushButton *btAddRights = nullptr;
    QPushButton *btClose = nullptr;
    QAction *m_copyRights = nullptr;
    QAction *m_pasteRights = nullptr;
};

extern TLietotajuTiesibas *LietotajuTiesibas;

} // namespace core
