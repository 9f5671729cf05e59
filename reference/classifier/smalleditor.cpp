/*
 * Implements the shared small-editor form: the constructor builds a column of labelled rows above
 * a stretch and a right-aligned pair of buttons, addLine and addRow fill the rows, and finish,
 * called after the last row, fixes the window to the designed size or to the layout's hint where
 * that is larger.
 */
#include "reference/classifier/smalleditor.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace reference {

SmallEditor::SmallEditor(core::TMainFormDati &session,
                         QWidget *owner,
                         const QString &objectName,
                         const QString &title,
                         core::RecordEditorSetup setup,
                         const QString &saveCaption,
                         const QString &closeCaption)
    : EditorWindow(session, owner, objectName, title, std::move(setup))
{
    m_form = new QFormLayout;
    m_save = new QPushButton(saveCaption, this);
    m_save->setObjectName(QStringLiteral("SaglabatN_PRGRUP"));
    m_close = new QPushButton(closeCaption, this);
    m_close->setObjectName(QStringLiteral("Atlikt"));
    // Both buttons are passed to addButtons before any layout exists; derived editors may rename
    // or rewire them afterwards.
    addButtons(m_save, m_close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    layout->addStretch();
    layout->addLayout(buttons);
}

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

// With finish(383, 59) and a hint of 400 by 50, the window is fixed at 400 by 59.
void SmallEditor::finish(int width, int height)
{
    // The designed client area, or what the fonts need when that is more.
    const QSize hint = sizeHint();
    setFixedSize(std::max(width, hint.width()), std::max(height, hint.height()));
}

} // namespace reference
