/*
 * The user-administration window: groups on the left, the users of the chosen group below them,
 * and the shown user's fields and rights to the right. Choosing a group fills the users; choosing
 * a user reads that user from UserStore into m_current. showUser then fills the boxes and both
 * rights lists, and enables or disables the commands. Rights changes go through changeRights,
 * which applies a change to the rights as stored now and records two things in flags: the user is
 * gone, or the stored result differs from what was expected. afterRightsWritten reads those flags
 * to decide which lists to refill. Saving the user catches a stale-row refusal and reloads the
 * user, keeping the typed values that nobody else changed.
 */
#include "core/admin/users/lietotajutiesibas.h"

#include "core/admin/users/agentuatlaseuser.h"
#include "core/admin/users/userrights.h"
#include "core/session/mainformdati.h"
#include "core/ui/lookuplist.h"
#include "core/ui/refusals.h"
#include "core/ui/singleinstance.h"
#include "platform/codec.h"
#include "platform/dialogs.h"
#include "platform/fb/error.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QValidator>

#include <utility>

namespace core {

TLietotajuTiesibas *LietotajuTiesibas = nullptr;

namespace {

// Capitals letter by letter, so the name's length never changes; a character Windows-1257
// lacks is not taken (two such names would be stored alike).
class UserNameValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Each QChar is upper-cased on its own, so the input keeps its length and the cursor position
    // (the unnamed second argument) stays valid without being touched.
    State validate(QString &input, int &) const override
    {
        for (QChar &c : input)
            c = c.toUpper();
        // An Invalid result makes the line edit reject the keystroke, so the box never holds a
        // name that cannot be stored in the database code page.
        return platform::fitsWin1257(input) ? Acceptable : Invalid;
    }
};

QListWidget *rightsList(QWidget *parent, const QString &name)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    // Extended selection lets several rights be moved or saved in one click; selectedRows collects
    // them.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumSize(290, 260);
    return list;
}

QCheckBox *flagBox(QWidget *parent, const QString &name, const QString &text)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QLabel *label(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// The selected rows of a list, top to bottom.
QList<int> selectedRows(const QListWidget *list)
{
    // The indexes are ascending and are read before any store call, so StoreRight and RemoveRight
    // get the rows as they were selected.
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            rows << i;
    }
    return rows;
}

} // namespace

TLietotajuTiesibas::TLietotajuTiesibas(QWidget *owner)
    : TLietotajuTiesibas(core::sessionOf(), owner)
{}

TLietotajuTiesibas::TLietotajuTiesibas(TMainFormDati &session, QWidget *owner)
    : ToolWindow(owner, QStringLiteral("LietotajuTiesibas"), QStringLiteral("Lietotāju tiesības"))
    , m_session(session)
    , m_store(session)
{
    // Controls come first, because the context menu is attached to LietotajiList and the layout
    // places widgets that must already exist.
    buildControls();
    buildContextMenu();
    buildLayout();
    // The agent combo is filled before the groups, so showUser can find the first user's agent in
    // it with findData; index -1 leaves it blank until a user is shown.
    core::guarded([this] {
        core::fillLookup(cmbAgents, m_store.agents());
        cmbAgents->setCurrentIndex(-1);
        FillUserGroupList();
    });
    setFocusProxy(LietotajiList);
    // Signals are connected last, so none of the filling above calls the click handlers.
    connectSignals();
}

void TLietotajuTiesibas::buildControls()
{
    UserGroupList = new QListWidget(this);
    UserGroupList->setObjectName(QStringLiteral("UserGroupList"));
    UserGroupList->setMinimumSize(220, 140);
    LietotajiList = new QListWidget(this);
    LietotajiList->setObjectName(QStringLiteral("LietotajiList"));
    LietotajiList->setMinimumSize(220, 200);
    EdLietotajs = new QLineEdit(this);
    EdLietotajs->setObjectName(QStringLiteral("EdLietotajs"));
    EdLietotajs->setValidator(new UserNameValidator(EdLietotajs));
    cmbAgents = new QComboBox(this);
    cmbAgents->setObjectName(QStringLiteral("cmbAgents"));
    cmbAgents->setMinimumWidth(240);
    EdParole = new QLineEdit(this);
    EdParole->setObjectName(QStringLiteral("EdParole"));
    EdParole->setEchoMode(QLineEdit::Password);
    EdParoleAptiprin = new QLineEdit(this);
    EdParoleAptiprin->setObjectName(QStringLiteral("EdParoleAptiprin"));
    EdParoleAptiprin->setEchoMode(QLineEdit::Password);
    edReportOut = new QLineEdit(this);
    edReportOut->setObjectName(QStringLiteral("edReportOut"));
    edReportOut->setMaxLength(100);
    IzveletsList = rightsList(this, QStringLiteral("IzveletsList"));
    NeizveletsList = rightsList(this, QStringLiteral("NeizveletsList"));
    IzvSkatit = flagBox(this, QStringLiteral("IzvSkatit"), QStringLiteral("Skatīt"));
    IzvKoriget = flagBox(this, QStringLiteral("IzvKoriget"), QStringLiteral("Koriģēt"));
    IzvJauns = flagBox(this, QStringLiteral("IzvJauns"), QStringLiteral("Jauns"));
    IzvDzest = flagBox(this, QStringLiteral("IzvDzest"), QStringLiteral("Dzēst"));
    NeizvSkatit = flagBox(this, QStringLiteral("NeizvSkatit"), QStringLiteral("Skatīt"));
    NeizvEdit = flagBox(this, QStringLiteral("NeizvEdit"), QStringLiteral("Koriģēt"));
    NeizvNew = flagBox(this, QStringLiteral("NeizvNew"), QStringLiteral("Jauns"));
    NeizvDelete = flagBox(this, QStringLiteral("NeizvDelete"), QStringLiteral("Dzēst"));
    btAddUser = button(this, QStringLiteral("btAddUser"), QStringLiteral("Pievienot"));
    btSaveUser = button(this, QStringLiteral("btSaveUser"), QStringLiteral("Saglabāt"));
    btDeleteUser = button(this, QStringLiteral("btDeleteUser"), QStringLiteral("Dzēst"));
    btPieejamasNodalas = button(
            this, QStringLiteral("btPieejamasNodalas"), QStringLiteral("Pieejamie darbinieki"));
    btSaveRights
            = button(this, QStringLiteral("btSaveRights"), QStringLiteral("Saglabāt iespējas"));
    btRemoveRights = button(this, QStringLiteral("btRemoveRights"), QStringLiteral("Pārvietot"));
    btAddRights = button(this, QStringLiteral("btAddRights"), QStringLiteral("Pārvietot"));
    btClose = button(this, QStringLiteral("btClose"), QStringLiteral("Aizvērt"));
}

void TLietotajuTiesibas::buildContextMenu()
{
    // The two commands of the user list's context menu.
    m_copyRights = new QAction(QStringLiteral("Ielikt lietotāju tiesības atmiņā"), this);
    m_copyRights->setObjectName(QStringLiteral("N1"));
    m_pasteRights = new QAction(QStringLiteral("Pievienot lietotāju tiesības no atmiņas"), this);
    m_pasteRights->setObjectName(QStringLiteral("N2"));
    LietotajiList->addAction(m_copyRights);
    LietotajiList->addAction(m_pasteRights);
    // With this policy, the two actions added above make up the right-click menu of the user list.
    LietotajiList->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TLietotajuTiesibas::buildLayout()
{
    // Left: groups and users; middle: the user's boxes; right: the two rights lists.
    auto *left = new QVBoxLayout;
    left->addWidget(label(this, QStringLiteral("Lietotāju grupas :"), UserGroupList));
    left->addWidget(UserGroupList);
    left->addWidget(label(this, QStringLiteral("Sistēmas lietotāji :"), LietotajiList));
    left->addWidget(LietotajiList, 1);

    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(buildUserBoxes());
    columns->addLayout(buildGrantedColumn());
    columns->addLayout(buildNotGrantedColumn());
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);
}

QVBoxLayout *TLietotajuTiesibas::buildUserBoxes()
{
    auto *boxes = new QVBoxLayout;
    boxes->addWidget(label(this, QStringLiteral("Lietotāja vārds :"), EdLietotajs));
    boxes->addWidget(EdLietotajs);
    boxes->addWidget(label(this, QStringLiteral("Piesaistītais darbinieks :"), cmbAgents));
    boxes->addWidget(cmbAgents);
    boxes->addWidget(label(this, QStringLiteral("Parole :"), EdParole));
    boxes->addWidget(EdParole);
    boxes->addWidget(label(this, QStringLiteral("Paroles apstiprinājums :"), EdParoleAptiprin));
    boxes->addWidget(EdParoleAptiprin);
    boxes->addWidget(label(this, QStringLiteral("Atskaišu XLS failu katalogs:"), edReportOut));
    boxes->addWidget(edReportOut);
    auto *userButtons = new QGridLayout;
    userButtons->addWidget(btAddUser, 0, 0);
    userButtons->addWidget(btSaveUser, 0, 1);
    userButtons->addWidget(btDeleteUser, 1, 0);
    userButtons->addWidget(btPieejamasNodalas, 1, 1);
    boxes->addLayout(userButtons);
    boxes->addStretch();
    return boxes;
}

QVBoxLayout *TLietotajuTiesibas::buildGrantedColumn()
{
    auto *granted = new QVBoxLayout;
    granted->addWidget(label(this, QStringLiteral("Lietotāja izvēlētās iespējas :"), IzveletsList));
    granted->addWidget(IzveletsList, 1);
    auto *grantedFlags = new QHBoxLayout;
    for (QCheckBox *box : {IzvSkatit, IzvKoriget, IzvJauns, IzvDzest})
        grantedFlags->addWidget(box);
    granted->addLayout(grantedFlags);
    auto *grantedButtons = new QHBoxLayout;
    grantedButtons->addWidget(btSaveRights);
    grantedButtons->addWidget(btRemoveRights);
    granted->addLayout(grantedButtons);
    return granted;
}

QVBoxLayout *TLietotajuTiesibas::buildNotGrantedColumn()
{
    auto *notGranted = new QVBoxLayout;
    notGranted->addWidget(label(this, QStringLiteral("Neizvēlētās iespējas :"), NeizveletsList));
    notGranted->addWidget(NeizveletsList, 1);
    auto *notGrantedFlags = new QHBoxLayout;
    for (QCheckBox *box : {NeizvSkatit, NeizvEdit, NeizvNew, NeizvDelete})
        notGrantedFlags->addWidget(box);
    notGranted->addLayout(notGrantedFlags);
    auto *notGrantedButtons = new QHBoxLayout;
    notGrantedButtons->addStretch();
    notGrantedButtons->addWidget(btAddRights);
    notGranted->addLayout(notGrantedButtons);
    return notGranted;
}

void TLietotajuTiesibas::connectSignals()
{
    // currentRowChanged also fires on keyboard moves and programmatic row changes, which is why
    // the fill methods block signals while they rebuild a list.
    connect(UserGroupList,
            &QListWidget::currentRowChanged,
            this,
            &TLietotajuTiesibas::UserGroupListClick);
    connect(LietotajiList,
            &QListWidget::currentRowChanged,
            this,
            &TLietotajuTiesibas::LietotajiListClick);
    connect(IzveletsList,
            &QListWidget::currentRowChanged,
            this,
            &TLietotajuTiesibas::IzveletsListClick);
    connect(btAddUser, &QPushButton::clicked, this, &TLietotajuTiesibas::btAddUserClick);
    connect(btSaveUser, &QPushButton::clicked, this, &TLietotajuTiesibas::btSaveUserClick);
    connect(btDeleteUser, &QPushButton::clicked, this, &TLietotajuTiesibas::btDeleteUserClick);
    connect(btPieejamasNodalas,
            &QPushButton::clicked,
            this,
            &TLietotajuTiesibas::btPieejamasNodalasClick);
    connect(btAddRights, &QPushButton::clicked, this, &TLietotajuTiesibas::btAddRightsClick);
    connect(btSaveRights, &QPushButton::clicked, this, &TLietotajuTiesibas::btSaveRightsClick);
    connect(btRemoveRights, &QPushButton::clicked, this, &TLietotajuTiesibas::btRemoveRightsClick);
    connect(m_copyRights, &QAction::triggered, this, &TLietotajuTiesibas::copyRightsToMemory);
    connect(m_pasteRights, &QAction::triggered, this, &TLietotajuTiesibas::pasteRightsFromMemory);
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
}

TLietotajuTiesibas::~TLietotajuTiesibas() = default;

void TLietotajuTiesibas::showEvent(QShowEvent *event)
{
    // The base class handles the show first; the password boxes are then cleared only for shows
    // made by code.
    core::ToolWindow::showEvent(event);
    // Closing only hides the window: a password typed before must not wait for the next one
    // (a window brought back from the task bar keeps what is being typed).
    if (event->spontaneous())
        return;
    EdParole->clear();
    EdParoleAptiprin->clear();
}

void TLietotajuTiesibas::FillUserGroupList()
{
    // Without the blocker, clear() and setCurrentRow(0) would each call UserGroupListClick, and
    // the user list would be filled more than once.
    const QSignalBlocker blocker(UserGroupList);
    UserGroupList->clear();
    // The item's text as the system shows it; the key is read from the item's data, so a "|"
    // in a group's name cannot pick another group.
    for (const core::LookupItem &group : m_store.groups()) {
        // sortItems sorts on this whole text, so groups sort by name. For example, group "Birojs"
        // with key 7 shows as "Birojs", twenty spaces, then "|7".
        auto *item = new QListWidgetItem(group.text + QString(20, QLatin1Char(' '))
                                                 + QLatin1Char('|') + QString::number(group.isn),
                                         UserGroupList);
        item->setData(Qt::UserRole, group.isn);
    }
    UserGroupList->sortItems();
    // With no groups, no row is current, and selectedGroup() returns 0 to FillUserList.
    if (UserGroupList->count() > 0)
        UserGroupList->setCurrentRow(0);
    FillUserList();
}

int TLietotajuTiesibas::selectedGroup() const
{
    const QListWidgetItem *item = UserGroupList->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void TLietotajuTiesibas::UserGroupListClick()
{
    core::guarded([this] { FillUserList(); });
}

void TLietotajuTiesibas::FillUserList(int showIsn)
{
    // With no group current, the store is asked for the users of group key 0.
    const QList<core::UserRecord> users = m_store.users(selectedGroup());
    int row = users.isEmpty() ? -1 : 0;
    {
        const QSignalBlocker blocker(LietotajiList);
        LietotajiList->clear();
        for (int i = 0; i < users.size(); ++i) {
            auto *item = new QListWidgetItem(users[i].name, LietotajiList);
            item->setData(Qt::UserRole, users[i].isn);
            if (users[i].isn == showIsn)
                row = i;
        }
        // Set while signals are blocked, so LietotajiListClick does not read the user again;
        // showUser below uses the record from the list just read. A showIsn that matches no user
        // leaves the first row.
        LietotajiList->setCurrentRow(row);
    }
    // Row -1 means an empty group: showUser with nullopt clears every box and disables the
    // commands.
    showUser(row >= 0 ? std::optional<core::UserRecord>(users[row]) : std::nullopt);
}

void TLietotajuTiesibas::LietotajiListClick()
{
    core::guarded([this] {
        const QListWidgetItem *item = LietotajiList->currentItem();
        if (!item)
            return;
        // The user is read again by key, so the boxes show the row as stored now, not as it was
        // when the list was filled. When the user is not found, only the message appears and the
        // shown user stays as it was.
        const std::optional<core::UserRecord> user = m_store.user(item->data(Qt::UserRole).toInt());
        if (!user) {
            platform::dialogs().message(QStringLiteral("Lietotājs nav atrasts !!!"));
            return;
        }
        showUser(user);
    });
}

void TLietotajuTiesibas::showUser(const std::optional<core::UserRecord> &user)
{
    // m_agentKeyList is the window's working copy: the picker edits it and input() sends it on
    // save.
    m_current = user;
    m_agentKeyList = user ? user->agentList : QString();
    EdLietotajs->setText(user ? user->name : QString());
    // The stored hash never goes into a box.
    EdParole->clear();
    EdParoleAptiprin->clear();
    // findData returns -1 for an agent missing from the combo, so such a user shows a blank agent.
    cmbAgents->setCurrentIndex(user && user->agent ? cmbAgents->findData(*user->agent) : -1);
    edReportOut->setText(user ? user->reportOut : QString());
    FillRightLists();
    enableCommands();
}

void TLietotajuTiesibas::enableCommands()
{
    // Add stays enabled without a shown user; the save, delete and rights buttons and both context
    // actions need one.
    const bool shown = m_current.has_value();
    for (QWidget *w : std::initializer_list<QWidget *>{
                 btSaveUser, btDeleteUser, btSaveRights, btRemoveRights, btAddRights})
        w->setEnabled(shown);
    for (QAction *a : LietotajiList->actions())
        a->setEnabled(shown);
}

void TLietotajuTiesibas::FillRightLists()
{
    // With no user shown, an empty rights string is split, so both lists show only what
    // splitCatalogue makes of it.
    const core::RightLists lists = core::splitCatalogue(m_current ? m_current->rights : QString());
    {
        // Blocked so that setCurrentRow does not run IzveletsListClick before NeizveletsList is
        // refilled; the explicit call at the end sets the boxes once.
        const QSignalBlocker blockGranted(IzveletsList);
        IzveletsList->clear();
        IzveletsList->addItems(lists.granted);
        if (IzveletsList->count() > 0)
            IzveletsList->setCurrentRow(0);
    }
    NeizveletsList->clear();
    NeizveletsList->addItems(lists.notGranted);
    IzveletsListClick();
}

void TLietotajuTiesibas::IzveletsListClick()
{
    QString flags;
    if (const QListWidgetItem *item = IzveletsList->currentItem(); item && m_current)
        flags = core::rightFlagsOf(m_current->rights, core::rightCodeOf(item->text()));
    const QList<QCheckBox *> boxes{IzvSkatit, IzvKoriget, IzvJauns, IzvDzest};
    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked(i < flags.size() && flags[i] == QLatin1Char('T'));
}

void TLietotajuTiesibas::StoreRight(QListWidget *list, int index)
{
    const QListWidgetItem *item = list->item(index);
    if (!item || !m_current)
        return;
    const QString code = core::rightCodeOf(item->text());
    // An item whose text yields no right code is left alone.
    if (code.isEmpty())
        return;
    // The list decides which row of boxes supplies the flags: saving from the granted list uses
    // the Izv boxes, adding from the other list uses the Neizv boxes. Every selected row gets the
    // same flags.
    const bool granted = list == IzveletsList;
    const QString flags = granted ? core::flagsText(IzvSkatit->isChecked(),
                                                    IzvKoriget->isChecked(),
                                                    IzvJauns->isChecked(),
                                                    IzvDzest->isChecked())
                                  : core::flagsText(NeizvSkatit->isChecked(),
                                                    NeizvEdit->isChecked(),
                                                    NeizvNew->isChecked(),
                                                    NeizvDelete->isChecked());
    changeRights([&](const QString &rights) { return core::storeRight(rights, code, flags); });
}

void TLietotajuTiesibas::RemoveRight(int index)
{
    const QListWidgetItem *item = IzveletsList->item(index);
    if (!item || !m_current)
        return;
    const QString code = core::rightCodeOf(item->text());
    if (!code.isEmpty())
        changeRights([&](const QString &rights) { return core::removeRight(rights, code); });
}

void TLietotajuTiesibas::changeRights(const std::function<QString(const QString &)> &change)
{
    // The expected result is computed from the rights the window holds; the store applies the same
    // change to the rights it reads now, so the two differ when someone else changed them
    // meanwhile.
    const QString expected = change(m_current->rights);
    std::optional<core::Refusal> refusal;
    try {
        m_current->rights = m_store.changeRights(m_current->isn, change, &refusal);
    } catch (const fb::StaleRowError &) {
        m_userGone = true;
        throw;
    }
    if (refusal)
        core::showRefusal(*refusal, this);
    // Another administrator changed other rights meanwhile, or the change was refused: the lists
    // show the rights as stored.
    if (m_current->rights != expected)
        m_rightsChangedElsewhere = true;
}

void TLietotajuTiesibas::afterRightsWritten(bool refill)
{
    core::guarded([this, refill] {
        // std::exchange clears each flag as it is read, so the next batch starts clean. A gone
        // user takes precedence, since FillUserList also refills the rights lists through
        // showUser.
        if (std::exchange(m_userGone, false))
            FillUserList();
        else if (std::exchange(m_rightsChangedElsewhere, false) || refill)
            FillRightLists();
    });
}

void TLietotajuTiesibas::btAddRightsClick()
{
    core::guarded([this] {
        // The lists are not touched while the loop runs, so the row indexes stay valid;
        // afterRightsWritten refills them once for the whole selection.
        for (int row : selectedRows(NeizveletsList))
            StoreRight(NeizveletsList, row);
    });
    afterRightsWritten(true);
}

void TLietotajuTiesibas::btSaveRightsClick()
{
    core::guarded([this] {
        for (int row : selectedRows(IzveletsList))
            StoreRight(IzveletsList, row);
    });
    // Saving flags moves no item between the lists, so they are refilled only when the stored
    // rights differ from what was expected.
    afterRightsWritten(false);
}

void TLietotajuTiesibas::btRemoveRightsClick()
{
    core::guarded([this] {
        for (int row : selectedRows(IzveletsList))
            RemoveRight(row);
    });
    afterRightsWritten(true);
}

core::UserInput TLietotajuTiesibas::input() const
{
    core::UserInput in;
    in.name = EdLietotajs->text();
    in.password = EdParole->text();
    in.confirmation = EdParoleAptiprin->text();
    // No agent is sent when the combo has no current item.
    if (cmbAgents->currentIndex() >= 0)
        in.agent = cmbAgents->currentData().toInt();
    in.agentList = m_agentKeyList;
    in.reportOut = edReportOut->text();
    return in;
}

void TLietotajuTiesibas::btAddUserClick()
{
    // The trimmed name is written back before input() reads it, so the box shows exactly what is
    // sent.
    EdLietotajs->setText(EdLietotajs->text().trimmed());
    core::guarded([this] {
        std::optional<core::Refusal> refusal;
        // A key of 0 with no refusal changes nothing; otherwise the new user is shown, selected in
        // the current group.
        const int isn = m_store.addUser(selectedGroup(), input(), &refusal);
        if (refusal)
            core::showRefusal(*refusal, this);
        else if (isn != 0)
            FillUserList(isn);
    });
}

void TLietotajuTiesibas::btSaveUserClick()
{
    // A blank name or no shown user returns without a message.
    if (!m_current || EdLietotajs->text().trimmed().isEmpty())
        return;
    core::guarded([this] {
        // The key is taken before the save, so the list can reselect this user afterwards.
        const int isn = m_current->isn;
        std::optional<core::Refusal> refusal;
        try {
            m_store.saveUser(*m_current, input(), &refusal);
        } catch (const fb::StaleRowError &e) {
            showUserAfresh(e);
            return;
        } catch (const fb::CodePageError &e) {
            core::showCodePageRefusal(e, this);
            return;
        }
        // A refused name or password keeps what was typed; anything else shows the stored row.
        const bool keepTyped = refusal
                               && (refusal->field == EdLietotajs->objectName()
                                   || refusal->field == EdParole->objectName());
        if (refusal)
            core::showRefusal(*refusal, this);
        if (!keepTyped)
            FillUserList(isn);
    });
}

void TLietotajuTiesibas::showUserAfresh(const fb::StaleRowError &refused)
{
    platform::dialogs().message(refused.message());
    // The key and the typed values are taken before FillUserList replaces m_current and the boxes
    // with the stored row.
    const int isn = m_current->isn;
    const core::UserInput typed = input();
    FillUserList(isn);
    // If the user is no longer in the group's list, the reloaded list is left as it is and nothing
    // typed is put back.
    if (!m_current || m_current->isn != isn)
        return;
    // What was typed stays in the boxes the other workstation left as they were.
    const auto kept = [&refused](const char *column) {
        // fields() names the columns the other workstation changed; for example, with "GNOS" among
        // them, the name box keeps the stored name.
        return !refused.fields().contains(QLatin1String(column));
    };
    if (kept("GNOS"))
        EdLietotajs->setText(typed.name);
    if (kept("ISAGENTS"))
        cmbAgents->setCurrentIndex(typed.agent ? cmbAgents->findData(*typed.agent) : -1);
    if (kept("ISAGENTSLIST"))
        m_agentKeyList = typed.agentList;
    if (kept("REPORT_OUT"))
        edReportOut->setText(typed.reportOut);
    // The passwords always go back, since the reload clears them and they are never read from the
    // row.
    EdParole->setText(typed.password);
    EdParoleAptiprin->setText(typed.confirmation);
}

void TLietotajuTiesibas::btDeleteUserClick()
{
    if (!m_current)
        return;
    // The question defaults to No, so pressing Enter does not delete.
    if (!platform::dialogs().question(QStringLiteral("Vai tiešām vēlaties dzēst lietotāju ?"),
                                      QStringLiteral("Corvantis - A"),
                                      platform::DefaultButton::No))
        return;
    core::guarded([this] {
        // A refusal leaves the user shown; a successful delete reloads the group and shows its
        // first user.
        if (const auto refusal = m_store.deleteUser(m_current->isn)) {
            core::showRefusal(*refusal, this);
            return;
        }
        FillUserList();
    });
}

void TLietotajuTiesibas::btPieejamasNodalasClick()
{
    // The picker is reached through the shared AgentuAtlaseUser pointer and gets the working list
    // before it is shown.
    TAgentuAtlaseUser *picker = core::ensureInstance(AgentuAtlaseUser, this);
    picker->AgentKeyList = m_agentKeyList;
    core::showModal(picker);
    // Read back whether or not anything changed; nothing reaches the database until the user is
    // saved, because input() sends m_agentKeyList.
    m_agentKeyList = picker->AgentKeyList;
}

void TLietotajuTiesibas::copyRightsToMemory()
{
    // The memory holds the rights as this window last read them, and it survives switching to
    // another user.
    if (m_current)
        m_rightsMemory = m_current->rights;
}

void TLietotajuTiesibas::pasteRightsFromMemory()
{
    if (!m_current)
        return;
    // A copied user with no rights leaves the memory empty, so paste also refuses in that case.
    if (m_rightsMemory.isEmpty()) {
        platform::dialogs().message(
                QStringLiteral("Sākumā jāieliek kāda lietotāja tiesības atmiņā !!!"));
        return;
    }
    // The change ignores the stored rights and writes the memory whole, replacing every right the
    // user had.
    core::guarded([this] { changeRights([this](const QString &) { return m_rightsMemory; }); });
    afterRightsWritten(true);
}

} // namespace core
