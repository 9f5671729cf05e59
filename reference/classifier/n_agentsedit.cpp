/*
 * Builds an editor of seven text fields and one check box on the shared small-editor form, each
 * control bound to the column its object name repeats. The constructor fills the form row by row
 * and sizes the window last.
 */
#include "reference/classifier/n_agentsedit.h"

#include "reference/classifier/editorsetups.h"

#include <QCheckBox>

Tn_agentsEdit *n_agentsEdit = nullptr;

Tn_agentsEdit::Tn_agentsEdit(core::TMainFormDati &session, QWidget *owner)
    : SmallEditor(session,
                  owner,
                  QStringLiteral("n_agentsEdit"),
                  QStringLiteral("Dati par partneri/darbinieku"),
                  reference::agentsEditorSetup())
{
    addLine(QStringLiteral("Uzvārds"), QStringLiteral("UZVARDS"));
    addLine(QStringLiteral("Vārds"), QStringLiteral("VARDS"));
    addLine(QStringLiteral("Iniciāļi"), QStringLiteral("INOS"));
    addLine(QStringLiteral("Amats"), QStringLiteral("AMATS"));
    addLine(QStringLiteral("Pers.kods"), QStringLiteral("PERS_KODS"));
    addLine(QStringLiteral("e-mail adrese"), QStringLiteral("E_MAIL"));
    addLine(QStringLiteral("Telefons"), QStringLiteral("TELEFONS"));
    auto *blocked = new QCheckBox(QStringLiteral("Aģents bloķēts"), this);
    blocked->setObjectName(QStringLiteral("BLOKETS"));
    // addLine makes only line edits, so the check box is bound here by hand; the empty label in
    // addRow leaves it with no caption on the left.
    binder().bind(blocked, QStringLiteral("BLOKETS"));
    addRow(QString(), blocked);
    // Kept last because finish measures the filled form: 378 by 203 unless the rows need more.
    finish(378, 203);
}
