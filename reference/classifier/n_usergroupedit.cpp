/*
 * Builds the user-group editor: a single GNOS field on the shared form, with its own button
 * captions and object names, no required-field painting, and a close button rewired to cancel.
 */
#include "reference/classifier/n_usergroupedit.h"

#include "reference/classifier/editorsetups.h"

#include <QPushButton>

Tn_usergroupEdit *n_usergroupEdit = nullptr;

Tn_usergroupEdit::Tn_usergroupEdit(core::TMainFormDati &session, QWidget *owner)
    : SmallEditor(session,
                  owner,
                  QStringLiteral("n_usergroupEdit"),
                  QStringLiteral("Lietotāju grupa"),
                  reference::usergroupEditorSetup(session),
                  QStringLiteral("&Saglabāt"),
                  QStringLiteral("&Aizvērt"))
{
    setPaintRequired(false);
    m_save->setObjectName(QStringLiteral("btSave"));
    m_close->setObjectName(QStringLiteral("btClose"));
    // "&Aizvērt" drops the pending changes now; the close box leaves that to the next showing.
    disconnect(m_close, nullptr, this, nullptr);
    // The disconnect above removes every connection from the close button to this window that
    // exists by now, so a click runs cancelAndClose alone.
    connect(m_close, &QPushButton::clicked, this, &core::EditorWindow::cancelAndClose);
    addLine(QStringLiteral("Nosaukums"), QStringLiteral("GNOS"));
    finish(383, 59);
}
