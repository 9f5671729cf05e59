/*
 * Defines the shared small-editor form and five editors built on it, each taking its session from
 * the global MainFormDati. The form stacks a QFormLayout of labelled controls over a stretch and a
 * right-aligned button pair. Each editor's constructor adds rows through addLine or addRow and
 * must end with finish, which measures the filled form to fix the window size. The global editor
 * pointers start null.
 */
#include "reference/classifier/referenceeditors.h"

#include "core/session/mainformdati.h"
#include "reference/classifier/editorsetups.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

Tn_agentsEdit *n_agentsEdit = nullptr;
Tn_bankaEdit *n_bankaEdit = nullptr;
Tn_klgrupaEdit *n_klgrupaEdit = nullptr;
Tn_apmveidsEdit *n_apmveidsEdit = nullptr;
Tn_usergroupEdit *n_usergroupEdit = nullptr;

namespace reference {

// The session handed to EditorWindow is whatever MainFormDati points to when the editor is built,
// so it must be set by then.
SmallEditor::SmallEditor(QWidget *owner,
                         const QString &objectName,
                         const QString &title,
                         core::RecordEditorSetup setup,
                         const QString &saveCaption,
                         const QString &closeCaption)
    : EditorWindow(owner, objectName, title, *MainFormDati, std::move(setup))
{
    m_form = new QFormLayout;
    m_save = new QPushButton(saveCaption, this);
    // These default object names are overwritten by editors that need others, as the user-group
    // editor does.
    m_save->setObjectName(QStringLiteral("SaglabatN_PRGRUP"));
    m_close = new QPushButton(closeCaption, this);
    m_close->setObjectName(QStringLiteral("Atlikt"));
    addButtons(m_save, m_close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);
    // Giving the vertical layout this window as parent installs it; m_form and the button row are
    // owned by it once added.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    // This stretch takes any height finish adds beyond the form's own, so fields stay at the top
    // and buttons at the bottom.
    layout->addStretch();
    layout->addLayout(buttons);
}

// The edit's object name and its bound column are the same string; the pointer is returned for
// callers that adjust the edit further, which none here do.
QLineEdit *SmallEditor::addLine(const QString &label, const QString &column)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(column);
    binder().bind(edit, column);
    addRow(label, edit);
    return edit;
}

void SmallEditor::addRow(const QString &label, QWidget *control)
{
    m_form->addRow(label, control);
}

// Must follow the last row, as sizeHint counts only rows already added. For example finish(352,
// 57) with a hint of 300 by 90 fixes the window at 352 by 90, and the user cannot resize it.
void SmallEditor::finish(int width, int height)
{
    // The designed client area, or what the fonts need when that is more.
    const QSize hint = sizeHint();
    setFixedSize(std::max(width, hint.width()), std::max(height, hint.height()));
}

} // namespace reference

Tn_agentsEdit::Tn_agentsEdit(QWidget *owner)
    : SmallEditor(owner,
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
    binder().bind(blocked, QStringLiteral("BLOKETS"));
    addRow(QString(), blocked);
    finish(378, 203);
}

Tn_bankaEdit::Tn_bankaEdit(QWidget *owner)
    : SmallEditor(owner,
                  QStringLiteral("n_bankaEdit"),
                  QStringLiteral("Dati par banku"),
                  reference::bankaEditorSetup())
{
    addLine(QStringLiteral("Nosaukums"), QStringLiteral("GNOS"));
    addLine(QStringLiteral("Kods"), QStringLiteral("KODS"));
    finish(352, 82);
}

Tn_klgrupaEdit::Tn_klgrupaEdit(QWidget *owner)
    : SmallEditor(owner,
                  QStringLiteral("n_klgrupaEdit"),
                  QStringLiteral("Dati par klientu grupu"),
                  reference::klgrupaEditorSetup())
{
    addLine(QStringLiteral("Nosaukums"), QStringLiteral("GNOS"));
    finish(352, 57);
}

Tn_apmveidsEdit::Tn_apmveidsEdit(QWidget *owner)
    : SmallEditor(owner,
                  QStringLiteral("n_apmveidsEdit"),
                  QStringLiteral("Dati par apmaksas veidu"),
                  reference::apmveidsEditorSetup())
{
    addLine(QStringLiteral("Nosaukums"), QStringLiteral("GNOS"));
    auto *box = new QGroupBox(QStringLiteral("Apmaksas veida tips"), this);
    box->setObjectName(QStringLiteral("TIPS"));
    auto *row = new QGridLayout(box);
    // Button ids are indexes in kinds (Banka 0, Kase 1, Cits veids 2), and the group alone is
    // given to the binder.
    auto *group = new QButtonGroup(box);
    const QStringList kinds{
            QStringLiteral("Banka"), QStringLiteral("Kase"), QStringLiteral("Cits veids")};
    for (int i = 0; i < kinds.size(); ++i) {
        auto *b = new QRadioButton(kinds[i], box);
        b->setObjectName(QStringLiteral("TIPS_%1").arg(i));
        group->addButton(b, i);
        row->addWidget(b, 0, i);
    }
    binder().bind(group, QStringLiteral("TIPS"));
    addRow(QString(), box);
    finish(352, 127);
}

// The only setup here that takes the session, read through MainFormDati like the base.
Tn_usergroupEdit::Tn_usergroupEdit(QWidget *owner)
    : SmallEditor(owner,
                  QStringLiteral("n_usergroupEdit"),
                  QStringLiteral("Lietotāju grupa"),
                  reference::usergroupEditorSetup(*MainFormDati),
                  QStringLiteral("&Saglabāt"),
                  QStringLiteral("&Aizvērt"))
{
    setPaintRequired(false);
    m_save->setObjectName(QStringLiteral("btSave"));
    m_close->setObjectName(QStringLiteral("btClose"));
    // "&Aizvērt" drops the pending changes now; the close box leaves that to the next showing.
    disconnect(m_close, nullptr, this, nullptr);
    // The disconnect before this drops the close button's connections to this window made so far,
    // so only cancelAndClose runs on a click.
    connect(m_close, &QPushButton::clicked, this, &core::EditorWindow::cancelAndClose);
    addLine(QStringLiteral("Nosaukums"), QStringLiteral("GNOS"));
    finish(383, 59);
}
