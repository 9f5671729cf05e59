#pragma once

#include "core/session/rights.h"
#include "core/ui/rightflags.h"
#include "core/ui/toolwindow.h"

class QHBoxLayout;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace core {
class TMainFormDati;
}
class Tn_nodalaEdit;

// The department tree: departments added at the top or under the selected one, renamed, moved
// by dragging or to the top by the context menu, deleted; a double-click or Enter chooses one.
class Tn_nodalaSaraksts : public core::ToolWindow
{
    Q_OBJECT
    Q_PROPERTY(int SelectedIsn MEMBER SelectedIsn)
public:
    explicit Tn_nodalaSaraksts(QWidget *owner);
    Tn_nodalaSaraksts(core::TMainFormDati &session, QWidget *owner);

    const QString RightCode = QString::fromLatin1(core::rights::Nodalas);
    int SelectedIsn = 0;

    QTreeWidget *TreeView1 = nullptr;
    QToolButton *btNewN_KLIENT = nullptr;
    QToolButton *btJaunsZemTekosa = nullptr;
    QToolButton *btEditN_KLIENT = nullptr;
    QToolButton *btDzest = nullptr;
    QToolButton *btClose = nullptr;

    // The selected node's text from the stored name.
    void RefreshDepartmentNodeText();
    // Selects the first node, in tree order, with the key; none when no node has it.
    void SelectDepartmentNode(int key);

    // The commands, as the buttons, the menu and the mouse run them.
    void newDepartment();
    void newUnderCurrent();
    void editDepartment();
    void deleteDepartment();
    void dropOn(QTreeWidgetItem *target);
    void moveToTop();
    void choose();
    // Opens the selected label for editing; refused without the edit right.
    bool startRename();

    // The selected department's key, 0 when none.
    int selectedDepartment() const;
    Tn_nodalaEdit *editor() const { return m_editor; }
    const core::RightFlags &rights() const { return m_rights; }

protected:
    void activated() override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The command buttons, each connected to its command.
    QHBoxLayout *buildToolbar();
    // The tree with its context menu, renaming in place and choosing by double-click.
    void buildTree();
    void renamed(QTreeWidgetItem *item);
    void showEditor(int key);
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &name, int key, int parentKey);

    core::TMainFormDati &m_session;
    core::RightFlags m_rights;
    Tn_nodalaEdit *m_editor = nullptr;
};

extern Tn_nodalaSaraksts *n_nodalaSaraksts;
