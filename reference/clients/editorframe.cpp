/*
 * Builds the skeleton shared by the case and contract editors: a form layout on top and
 * right-aligned save and close buttons below. The caller gets these back to fill. A helper makes
 * line edits named after their columns.
 */
#include "reference/clients/editorframe.h"

#include "core/ui/editorwindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace reference {

EditorFrame editorFrame(core::EditorWindow *w)
{
    auto *outer = new QVBoxLayout(w);
    auto *form = new QFormLayout;
    outer->addLayout(form);
    auto *save = new QPushButton(QStringLiteral("&Saglabāt"), w);
    save->setObjectName(QStringLiteral("btSaglabat"));
    auto *close = new QPushButton(QStringLiteral("Ai&zvērt"), w);
    // It carries the same object name, Atlikt, as the client editor's close button.
    close->setObjectName(QStringLiteral("Atlikt"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    outer->addLayout(buttons);
    return {form, save, close};
}

QLineEdit *namedEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

} // namespace reference
