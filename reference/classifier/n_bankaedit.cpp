/*
 * Builds the small editor with two text fields, GNOS and KODS, each bound to its column, and fixes
 * the window at 352 by 82 unless the fields need more room.
 */
#include "reference/classifier/n_bankaedit.h"

#include "reference/classifier/editorsetups.h"

Tn_bankaEdit *n_bankaEdit = nullptr;

Tn_bankaEdit::Tn_bankaEdit(core::TMainFormDati &session, QWidget *owner)
    : SmallEditor(session,
                  owner,
                  QStringLiteral("n_bankaEdit"),
                  QStringLiteral("Dati par banku"),
                  reference::bankaEditorSetup())
{
    addLine(QStringLiteral("Nosaukums"), QStringLiteral("GNOS"));
    addLine(QStringLiteral("Kods"), QStringLiteral("KODS"));
    finish(352, 82);
}
