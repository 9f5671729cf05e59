/*
 * A modal picker of the employees a user may see. Each non-spontaneous showing lists every agent
 * from UserStore as a checkable item, with the agent's key in the item data. Items whose keys
 * appear in AgentKeyList start ticked. Only btCloseClick writes AgentKeyList, joining the ticked
 * keys back into it, so the caller reads the result after the modal show returns.
 */
#include "core/admin/users/agentuatlaseuser.h"

#include "core/admin/users/userrights.h"
#include "core/admin/users/userstore.h"
#include "core/session/mainformdati.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace core {

TAgentuAtlaseUser *AgentuAtlaseUser = nullptr;

TAgentuAtlaseUser::TAgentuAtlaseUser(QWidget *owner)
    : TAgentuAtlaseUser(core::sessionOf(), owner)
{}

TAgentuAtlaseUser::TAgentuAtlaseUser(TMainFormDati &session, QWidget *owner)
    : ToolWindow(
            owner, QStringLiteral("AgentuAtlaseUser"), QStringLiteral("Partneru/darbinieku atlase"))
    , m_session(session)
{
    AgentList = new QListWidget(this);
    AgentList->setObjectName(QStringLiteral("AgentList"));
    AgentList->setMinimumSize(320, 360);
    btClose = new QPushButton(QStringLiteral("Aizvērt"), this);
    btClose->setObjectName(QStringLiteral("btClose"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(AgentList);
    layout->addLayout(buttons);

    connect(btClose, &QPushButton::clicked, this, &TAgentuAtlaseUser::btCloseClick);
}

// A spontaneous show, such as a restore from the task bar, keeps the ticks as they are; only a
// show made by code rebuilds the list from AgentKeyList.
void TAgentuAtlaseUser::showEvent(QShowEvent *e)
{
    if (!e->spontaneous())
        core::guarded([this] { FormShow(); });
    ToolWindow::showEvent(e);
}

void TAgentuAtlaseUser::FormShow()
{
    AgentList->clear();
    // Keys are parsed once before the loop; any agent whose key is missing from the list starts
    // unticked.
    const QList<int> ticked = core::agentKeysIn(AgentKeyList);
    // The key travels in the item's data.
    for (const core::LookupItem &agent : core::UserStore(m_session).allAgents()) {
        auto *item = new QListWidgetItem(agent.text, AgentList);
        item->setData(Qt::UserRole, agent.isn);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked.contains(agent.isn) ? Qt::Checked : Qt::Unchecked);
    }
    // Selecting the first row does not change any tick.
    if (AgentList->count() > 0)
        AgentList->setCurrentRow(0);
}

void TAgentuAtlaseUser::btCloseClick()
{
    // The keys are collected in list order, top to bottom, so the joined string follows the order
    // of allAgents() rather than the order ticks were made.
    QList<int> keys;
    for (int i = 0; i < AgentList->count(); ++i) {
        const QListWidgetItem *item = AgentList->item(i);
        if (item->checkState() == Qt::Checked)
            keys << item->data(Qt::UserRole).toInt();
    }
    AgentKeyList = core::joinAgentKeys(keys);
    close();
}

} // namespace core
