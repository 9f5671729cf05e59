#include "reference/classifier/n_usergroupedit.h"

#include "core/session/mainformdati.h"
#include "reference/classifier/editorsetups.h"

#include <QPushButton>

Tn_usergroupEdit *n_usergroupEdit = nullptr;

Tn_usergroupEdit::Tn_usergroupEdit(QWidget *owner)
    : SmallEditor(owner,
                  QStringLiteral("n_usergroupEdit"),
                  QStringLiteral("Lietotāju grupa"),
                  reference::usergroupEditorSetup(*core::MainFormDati),
                  QStringLiteral("&Saglabāt"),
                  QStringLiteral("&Aizvērt"))
{
    setPaintRequired(false);
    m_save->setObjectName(QStringLiteral("btSave"));
    m_close->setObjectName(QStringLiteral("btClose"));
    // "&Aizvērt" drops the pending changes now; the close box leaves that to the next showing.
    disconnect(m_close, nullptr, this, nullptr);
    connect(m_close, &QPushButton::clicked, this, &core::EditorWindow::cancelAndClose);
    addLine(QStringLiteral("Nosaukums"), QStringLiteral("GNOS"));
    finish(383, 59);
}
