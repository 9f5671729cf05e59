/*
 * Shows the N_NODALA rows as a tree in a fixed-size tool window and runs the department commands
 * on it. Each node carries a record of its key and parent key; a command reads the current node's
 * record, changes the database through the reference functions, then mirrors the change in the
 * tree with the tree's signals blocked, so that only a label edited by the user reaches renamed.
 * The tree is filled on the first activation, while the rights are read again and applied to the
 * buttons and in-place editing on every activation. Adding and editing open the one department
 * editor created with the window, and the node's label is reloaded from the database once the
 * editor returns.
 */
#include "reference/departments/n_nodala.h"

#include "core/procs/treedrop.h"
#include "core/session/mainformdati.h"
#include "core/ui/listwindow.h"
#include "core/ui/refusals.h"
#include "core/ui/singleinstance.h"
#include "core/ui/treedrag.h"
#include "core/ui/treenodes.h"
#include "platform/dialogs.h"
#include "platform/fb/error.h"
#include "reference/departments/departments.h"
#include "reference/departments/n_nodalaedit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

Tn_nodalaSaraksts *n_nodalaSaraksts = nullptr;

namespace {

void message(const QString &text)
{
    platform::dialogs().message(text);
}

// 99/100 of the designed client size, as the window is scaled when created.
QSize scaled(int width, int height)
{
    // Integer division truncates: 692 x 509 becomes 685 x 503.
    return {width * 99 / 100, height * 99 / 100};
}

} // namespace

Tn_nodalaSaraksts::Tn_nodalaSaraksts(QWidget *owner)
    : Tn_nodalaSaraksts(core::sessionOf(), owner)
{}

Tn_nodalaSaraksts::Tn_nodalaSaraksts(core::TMainFormDati &session, QWidget *owner)
    : ToolWindow(owner, QStringLiteral("n_nodalaSaraksts"), QStringLiteral("Nodaļu saraksts"))
    , m_session(session)
{
    // Title, system menu, minimize and close are kept, and no maximize button is given.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    QHBoxLayout *toolBar = buildToolbar();
    buildTree();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(toolBar);
    layout->addWidget(TreeView1, 1);
    setFixedSize(scaled(692, 509));
    setKeepBelowMainStrip(true);

    // Runs once per window, before the tree is first filled, so the rows it is filled from have no
    // self-parent.
    core::guarded([this] { reference::resetSelfParentDepartments(m_session); });
    // The editor instance is kept and reused by showEditor for every add and edit.
    m_editor = core::ensureInstance(n_nodalaEdit, m_session, this);
}

QHBoxLayout *Tn_nodalaSaraksts::buildToolbar()
{
    auto *toolBar = new QHBoxLayout;
    toolBar->setSpacing(1);
    // Builds every tool button alike; command is a member pointer called on this window when the
    // button is clicked.
    const auto button = [this, toolBar](const char *name,
                                        const QString &caption,
                                        const QString &hint,
                                        QStyle::StandardPixmap icon,
                                        void (Tn_nodalaSaraksts::*command)()) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setFixedHeight(38);
        b->setMinimumWidth(59);
        toolBar->addWidget(b);
        core::connectGuarded(
                b, &QToolButton::clicked, this, [this, command] { (this->*command)(); });
        return b;
    };
    btNewN_KLIENT = button("btNewN_KLIENT",
                           QStringLiteral("Jauns"),
                           QStringLiteral("Jauns ieraksts"),
                           QStyle::SP_FileIcon,
                           &Tn_nodalaSaraksts::newDepartment);
    btJaunsZemTekosa = button("btJaunsZemTekosa",
                              QStringLiteral("Jauns zem tekošā"),
                              QStringLiteral("Jauna grupa zem tekošās"),
                              QStyle::SP_FileDialogNewFolder,
                              &Tn_nodalaSaraksts::newUnderCurrent);
    btEditN_KLIENT = button("btEditN_KLIENT",
                            QStringLiteral("Labot"),
                            QStringLiteral("Ieraksta rekvizīti"),
                            QStyle::SP_FileDialogDetailedView,
                            &Tn_nodalaSaraksts::editDepartment);
    btDzest = button("btDzest",
                     QStringLiteral("Dzēst"),
                     QStringLiteral("Dzēst ierakstu"),
                     QStyle::SP_TrashIcon,
                     &Tn_nodalaSaraksts::deleteDepartment);
    toolBar->addStretch();
    // Aizvērt only hides the window, while choose() calls close().
    btClose = button("btClose",
                     QStringLiteral("Aizvērt"),
                     QStringLiteral("Aizvērt logu"),
                     QStyle::SP_DialogCloseButton,
                     &QWidget::hide);
    return toolBar;
}

void Tn_nodalaSaraksts::buildTree()
{
    TreeView1 = core::newDragTree(this, this);
    TreeView1->setIndentation(19);

    auto *popup = new QMenu(TreeView1);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *toTop = popup->addAction(QStringLiteral("Pārvietot doto nodaļu uz pirmo līmeni"));
    toTop->setObjectName(QStringLiteral("Prvietotdotogrupuuzpirmolmeni1"));
    core::connectGuarded(toTop, &QAction::triggered, this, [this] { moveToTop(); });
    // The menu opens only when the right-click lands on a node; its action works on the current
    // node.
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &p) {
        if (TreeView1->itemAt(p))
            popup->exec(TreeView1->viewport()->mapToGlobal(p));
    });
    // itemChanged fires for any change to a node, including text set by code, which is why every
    // change made here blocks the tree's signals.
    core::connectGuarded(TreeView1,
                         &QTreeWidget::itemChanged,
                         this,
                         [this](QTreeWidgetItem *item, int) { renamed(item); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { choose(); });
}

int Tn_nodalaSaraksts::selectedDepartment() const
{
    const auto record = core::nodeRecord(TreeView1->currentItem());
    // No current node, or a node without a record, gives 0.
    return record ? record->isn : 0;
}

QTreeWidgetItem *
Tn_nodalaSaraksts::addNode(QTreeWidgetItem *parent, const QString &name, int key, int parentKey)
{
    // Blocking signals keeps the flag, text and record changes from reaching renamed.
    const QSignalBlocker quiet(TreeView1);
    auto *item = new QTreeWidgetItem(QStringList{name});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    core::setNodeRecord(item, {key, parentKey});
    if (parent) {
        parent->addChild(item);
        // The parent is expanded and the new node made current, so it is visible and
        // RefreshDepartmentNodeText after the editor acts on it.
        parent->setExpanded(true);
    } else {
        TreeView1->addTopLevelItem(item);
    }
    TreeView1->setCurrentItem(item);
    return item;
}

void Tn_nodalaSaraksts::activated()
{
    // Filled only while the tree is empty, so later activations keep the existing nodes, their
    // expansion and the selection.
    if (TreeView1->topLevelItemCount() == 0) {
        const QSignalBlocker quiet(TreeView1);
        core::addTreeNodes(
                TreeView1, 0, core::FillTreeFromTable(m_session, QStringLiteral("N_NODALA"), 0, 0));
        // The iterator visits nested nodes too, so every label can be edited in place.
        for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
            (*it)->setFlags((*it)->flags() | Qt::ItemIsEditable);
    }
    // Rights are read on each activation, so a change of rights shows the next time the window is
    // activated.
    m_rights = core::RightFlags::read(m_session, RightCode);
    btNewN_KLIENT->setEnabled(m_rights.add);
    btJaunsZemTekosa->setEnabled(m_rights.add);
    btEditN_KLIENT->setEnabled(m_rights.edit);
    btDzest->setEnabled(m_rights.remove);
    // The label is edited in place only by a user who may edit departments.
    TreeView1->setEditTriggers(m_rights.edit ? QAbstractItemView::SelectedClicked
                                                       | QAbstractItemView::EditKeyPressed
                                             : QAbstractItemView::NoEditTriggers);
    TreeView1->setFocus();
    // A caller sets SelectedIsn through the property to preselect a department; 0 leaves the
    // selection as it is.
    if (SelectedIsn != 0)
        SelectDepartmentNode(SelectedIsn);
}

void Tn_nodalaSaraksts::RefreshDepartmentNodeText()
{
    QTreeWidgetItem *item = TreeView1->currentItem();
    if (!item)
        return;
    // The name is read again by key; a row that no longer exists gives an empty label.
    const QString name = reference::departmentName(m_session, selectedDepartment());
    const QSignalBlocker quiet(TreeView1);
    item->setText(0, name);
}

void Tn_nodalaSaraksts::SelectDepartmentNode(int key)
{
    // Nodes are visited parent first, then their children, and the search stops at the first
    // match.
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        const auto record = core::nodeRecord(*it);
        if (record && record->isn == key) {
            TreeView1->setCurrentItem(*it);
            TreeView1->scrollToItem(*it);
            return;
        }
    }
}

void Tn_nodalaSaraksts::showEditor(int key)
{
    // The current node is the one just added or edited, so the refresh shows the name the editor
    // stored.
    core::runEditor(m_editor, key);
    RefreshDepartmentNodeText();
}

void Tn_nodalaSaraksts::newDepartment()
{
    const QString name = QStringLiteral("Jauna nodaļa");
    // The row is committed with the default name before the editor opens, so it keeps that name
    // unless the editor saves another.
    const int key = reference::newDepartment(m_session, 0, name);
    addNode(nullptr, name, key, 0);
    showEditor(key);
}

void Tn_nodalaSaraksts::newUnderCurrent()
{
    QTreeWidgetItem *parent = TreeView1->currentItem();
    const int parentKey = selectedDepartment();
    // A node without a record gives key 0 and is ignored like no selection.
    if (!parent || parentKey == 0)
        return;
    const QString name = QStringLiteral("Jauna nodaļa (Zem esošās)");
    const int key = reference::newDepartment(m_session, parentKey, name);
    addNode(parent, name, key, parentKey);
    showEditor(key);
}

void Tn_nodalaSaraksts::editDepartment()
{
    const int key = selectedDepartment();
    // With nothing selected, editing does nothing silently, whereas deleting shows a refusal.
    if (key == 0)
        return;
    if (const auto refusal = reference::checkDepartmentEdit(key)) {
        core::showRefusal(*refusal, this);
        return;
    }
    showEditor(key);
}

void Tn_nodalaSaraksts::deleteDepartment()
{
    QTreeWidgetItem *item = TreeView1->currentItem();
    // With no node the key is 0 and the refusal follows, so past the check item is never null.
    const int key = item ? selectedDepartment() : 0;
    if (const auto refusal
        = reference::checkDepartmentDelete(key, item && item->childCount() > 0)) {
        core::showRefusal(*refusal, this);
        return;
    }
    QString question = QStringLiteral("Vai tiešām vēlaties dzēst %s ?");
    // Only the first %s is replaced, by the trimmed label.
    question.replace(question.indexOf(QLatin1String("%s")), 2, item->text(0).trimmed());
    if (!platform::dialogs().question(question, QStringLiteral("DZĒŠANAS PAZIŅOJUMS")))
        return;
    // On a database error the message adds the error text, and the node stays in the tree.
    try {
        reference::deleteDepartment(m_session, key);
    } catch (const fb::DbError &e) {
        message(QStringLiteral("Dzēšana netiks izdarīta, atrasti dati saistītajās tabulās (datu "
                               "bāzēs) !!!")
                + QStringLiteral("\n\n") + e.message());
        return;
    }
    const QSignalBlocker quiet(TreeView1);
    // Deleting the item removes the node; the refusals above already kept out a node with
    // children.
    delete item;
}

void Tn_nodalaSaraksts::dropOn(QTreeWidgetItem *target)
{
    // The dragged node is the current one; moving needs the add right, and the callback passes its
    // two keys straight to isUnderDepartment.
    QTreeWidgetItem *dragged = TreeView1->currentItem();
    const core::TreeMove move{m_rights.add,
                              QStringLiteral("Jums nav tiesības pārvietot nodaļas !!!"),
                              core::nodeRecord(dragged),
                              core::nodeRecord(target)};
    if (const auto refusal = core::checkTreeMove(move, [this](int under, int above) {
            return reference::isUnderDepartment(m_session, under, above);
        })) {
        core::showRefusal(*refusal, this);
        return;
    }
    // With no refusal, a missing record still ends the drop silently.
    if (!move.dragged || !move.target)
        return;
    const int draggedKey = move.dragged->isn;
    const int targetKey = move.target->isn;
    // The dragged name comes from the database, the target name from its label.
    const QString name = reference::departmentName(m_session, draggedKey);
    // Filled in order, so that a "%s" inside the first name is not filled again.
    QString question = QStringLiteral("Vai tiešām vēlaties pārvietot %s zem %s ?");
    // Example: the name "A %s" gives "Vai tiešām vēlaties pārvietot A %s zem %s ?", and searching
    // from first + name.size() finds the original second placeholder, not the one in the name.
    const qsizetype first = question.indexOf(QLatin1String("%s"));
    question.replace(first, 2, name);
    question.replace(question.indexOf(QLatin1String("%s"), first + name.size()),
                     2,
                     target->text(0).trimmed());
    if (!platform::dialogs().question(question))
        return;
    // The database is changed first; the node then moves under the target and its record takes the
    // target as parent.
    reference::setDepartmentParent(m_session, draggedKey, targetKey);
    const QSignalBlocker quiet(TreeView1);
    core::moveNode(TreeView1, dragged, target);
    core::setNodeRecord(dragged, {draggedKey, targetKey});
}

void Tn_nodalaSaraksts::moveToTop()
{
    // Moving to the top needs the same add right as dragging.
    if (!m_rights.add) {
        message(QStringLiteral("Jums nav tiesības pārvietot nodaļas !!!"));
        return;
    }
    QTreeWidgetItem *item = TreeView1->currentItem();
    const int key = selectedDepartment();
    if (!item || key == 0)
        return;
    if (!platform::dialogs().question(
                QStringLiteral("Vai tiešām vēlaties pārvietot šo nodaļu uz pirmo līmeni ?"),
                QStringLiteral("Nodaļu pārvietošana")))
        return;
    reference::moveDepartmentToTop(m_session, key);
    {
        const QSignalBlocker quiet(TreeView1);
        // The record's parent becomes 0, matching the ISPARENT just stored.
        core::moveNode(TreeView1, item, nullptr, 0);
        core::setNodeRecord(item, {key, 0});
    }
    message(QStringLiteral("Pārvietošana notikusi"));
}

void Tn_nodalaSaraksts::choose()
{
    // SelectedIsn becomes 0 when nothing is selected.
    SelectedIsn = selectedDepartment();
    close();
}

bool Tn_nodalaSaraksts::startRename()
{
    QTreeWidgetItem *item = TreeView1->currentItem();
    // Returns false with no current node or without the edit right.
    if (!item || !m_rights.edit)
        return false;
    TreeView1->editItem(item);
    return true;
}

void Tn_nodalaSaraksts::renamed(QTreeWidgetItem *item)
{
    const auto record = core::nodeRecord(item);
    // Nodes without a record are ignored.
    if (!record)
        return;
    if (!m_rights.edit) {
        // Only an edit of the label by the user reaches here; without the right it is undone.
        const QString stored = reference::departmentName(m_session, record->isn);
        const QSignalBlocker quiet(TreeView1);
        item->setText(0, stored);
        return;
    }
    // Every label change by the user is stored at once; only a code page error is caught here, and
    // showCodePageRefusal is given the stored name.
    try {
        reference::renameDepartment(m_session, record->isn, item->text(0));
    } catch (const fb::CodePageError &e) {
        core::showCodePageRefusal(e, item, reference::departmentName(m_session, record->isn), this);
    }
}

bool Tn_nodalaSaraksts::eventFilter(QObject *watched, QEvent *e)
{
    // A drop beside the departments does nothing (after the rights test).
    if (core::filterTreeDrop(TreeView1, watched, e, [this](QTreeWidgetItem *target) {
            core::guarded([this, target] { dropOn(target); });
        }))
        return true;
    // Drops are handled first; Return or Enter on the tree then chooses the current department.
    if (TreeView1 && watched == TreeView1 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // While a label is edited its editor has the keys, not the tree.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            return true;
        }
    }
    return ToolWindow::eventFilter(watched, e);
}
