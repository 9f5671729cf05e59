/*
 * Builds an editor with a name field and a group of three radio buttons that is bound as one value
 * to the TIPS column, then fixes the window size.
 */
#include "reference/classifier/n_apmveidsedit.h"

#include "reference/classifier/editorsetups.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>

Tn_apmveidsEdit *n_apmveidsEdit = nullptr;

Tn_apmveidsEdit::Tn_apmveidsEdit(core::TMainFormDati &session, QWidget *owner)
    : SmallEditor(session,
                  owner,
                  QStringLiteral("n_apmveidsEdit"),
                  QStringLiteral("Dati par apmaksas veidu"),
                  reference::apmveidsEditorSetup())
{
    addLine(QStringLiteral("Nosaukums"), QStringLiteral("GNOS"));
    auto *box = new QGroupBox(QStringLiteral("Apmaksas veida tips"), this);
    box->setObjectName(QStringLiteral("TIPS"));
    auto *row = new QGridLayout(box);
    auto *group = new QButtonGroup(box);
    const QStringList kinds{
            QStringLiteral("Banka"), QStringLiteral("Kase"), QStringLiteral("Cits veids")};
    // Each button's group id is its index in kinds, so Banka is 0, Kase 1 and Cits veids 2;
    // reordering the list changes which id each caption stands for.
    for (int i = 0; i < kinds.size(); ++i) {
        auto *b = new QRadioButton(kinds[i], box);
        b->setObjectName(QStringLiteral("TIPS_%1").arg(i));
        group->addButton(b, i);
        row->addWidget(b, 0, i);
    }
    // Only the group is handed to the binder; the buttons reach it through their ids.
    binder().bind(group, QStringLiteral("TIPS"));
    addRow(QString(), box);
    finish(352, 127);
}
