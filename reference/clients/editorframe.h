#pragma once

#include <QString>

class QFormLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace core {
class EditorWindow;
}

namespace reference {

// The case and contract editors' frame: the form and the two buttons under it.
struct EditorFrame
{
    QFormLayout *form;
    QPushButton *save;
    QPushButton *close;
};

EditorFrame editorFrame(core::EditorWindow *w);

// A line edit named for the column it shows.
QLineEdit *namedEdit(QWidget *parent, const QString &name);

} // namespace reference
