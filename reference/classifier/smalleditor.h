#pragma once

#include "core/ui/editorwindow.h"

class QFormLayout;
class QLineEdit;
class QPushButton;

// The editors of the small reference tables, each made once by the generic list (its owner) and
// shown modally with EditIsn set: 0 a new record, a key that record, minus a key a copy saved at
// once. Each showing prepares the record; the save checks the required fields in order.

namespace reference {

// The common form: labelled fields in a column, "&Saglabāt" and "Ai&zvērt" below.
class SmallEditor : public core::EditorWindow
{
    Q_OBJECT
public:
    SmallEditor(core::TMainFormDati &session,
                QWidget *owner,
                const QString &objectName,
                const QString &title,
                core::RecordEditorSetup setup,
                const QString &saveCaption = QStringLiteral("&Saglabāt"),
                const QString &closeCaption = QStringLiteral("Ai&zvērt"));

protected:
    QLineEdit *addLine(const QString &label, const QString &column);
    void addRow(const QString &label, QWidget *control);
    void finish(int width, int height);

    QFormLayout *m_form = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace reference
