/*
 * Builds the small editor with a single text field bound to GNOS and fixes the window at 352 by
 * 57, or larger if the field needs it.
 */
#include "reference/classifier/n_klgrupaedit.h"

#include "reference/classifier/editorsetups.h"

Tn_klgrupaEdit *n_klgrupaEdit = nullptr;

Tn_klgrupaEdit::Tn_klgrupaEdit(core::TMainFormDati &session, QWidget *owner)
    : SmallEditor(session,
                  owner,
                  QStringLiteral("n_klgrupaEdit"),
                  QStringLiteral("Dati par klientu grupu"),
                  reference::klgrupaEditorSetup())
{
    addLine(QStringLiteral("Nosaukums"), QStringLiteral("GNOS"));
    finish(352, 57);
}
