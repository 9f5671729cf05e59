#pragma once

#include "core/ui/fieldbinder.h"
#include "core/ui/recordeditor.h"
#include "core/ui/toolwindow.h"

class QPushButton;

namespace core {

// The base of the record editors: a RecordEditor with its FieldBinder, shown modally by a list
// (core::runEditor). Each showing prepares the record for EditIsn and loads the controls; the
// save refuses an empty required field with its message and the focus on it, keeping what was
// typed; a database error goes to the standard error box with the input kept.
class EditorWindow : public ToolWindow
{
    Q_OBJECT
    Q_PROPERTY(int EditIsn READ editIsn WRITE setEditIsn)
public:
    EditorWindow(core::TMainFormDati &session,
                 QWidget *owner,
                 const QString &objectName,
                 const QString &title,
                 RecordEditorSetup setup);

    int editIsn() const { return m_editIsn; }
    void setEditIsn(int isn) { m_editIsn = isn; }

    RecordEditor &editor() { return m_editor; }
    FieldBinder &binder() { return m_binder; }

public Q_SLOTS:
    // "Saglabāt": true when the record was saved and the editor closed.
    bool saveRecord();
    // Closes and drops the pending changes at once (the close box only hides; the next showing
    // drops them).
    void cancelAndClose();

protected:
    // Off: no required-field colour (the required fields are still tested).
    void setPaintRequired(bool on) { m_paintRequired = on; }
    // Wires the save button to saveRecord() and the close button to close().
    void addButtons(QPushButton *save, QPushButton *close);

    void reload() override;
    // After the controls were loaded (extra controls of the editor).
    virtual void afterLoad() {}
    // After the required fields passed, before the save: checks and questions of the editor
    // (it says why and puts the focus on the field); false stops the save.
    virtual bool beforeSave() { return true; }
    // Non-empty: a database error of the save is shown as this text followed by the error's,
    // instead of the standard error box.
    virtual QString saveErrorPrefix() const { return {}; }

private:
    RecordEditor m_editor;
    FieldBinder m_binder;
    int m_editIsn = 0;
    bool m_paintRequired = true;
};

// Paints the required field's background in the session's RequiredFieldColor.
void paintRequired(QWidget *control, const QColor &color);

} // namespace core
