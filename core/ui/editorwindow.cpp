/*
 * Runs a record editor window. reload() prepares the record for the edit isn and fills the bound
 * controls. saveRecord() checks the typed input, writes it into the row, tests the required fields
 * and saves. The window closes only when the save succeeds. The FieldBinder is built on the
 * RecordEditor's data set, so m_editor must be constructed before m_binder, as the member order
 * provides.
 */
#include "core/ui/editorwindow.h"

#include "core/session/mainformdati.h"
#include "core/ui/refusals.h"
#include "platform/dialogs.h"
#include "platform/error.h"

#include <QPushButton>

namespace core {

EditorWindow::EditorWindow(core::TMainFormDati &session,
                           QWidget *owner,
                           const QString &objectName,
                           const QString &title,
                           RecordEditorSetup setup)
    : ToolWindow(owner, objectName, title)
    , m_editor(session, std::move(setup))
    , m_binder(m_editor.data())
{
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
}

void EditorWindow::addButtons(QPushButton *save, QPushButton *close)
{
    connect(save, &QPushButton::clicked, this, &EditorWindow::saveRecord);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void EditorWindow::reload()
{
    m_editIsn = m_editor.prepare(m_editIsn);
    m_binder.load();
    afterLoad();
    const QList<RequiredField> &required = m_editor.setup().required;
    if (required.isEmpty())
        return;
    // Only the first required field gets the colour and the focus; when its column has no bound
    // control, nothing happens.
    if (QWidget *first = m_binder.control(required.first().column)) {
        if (m_paintRequired)
            paintRequired(first, m_editor.session().RequiredFieldColor);
        first->setFocus();
    }
}

bool EditorWindow::saveRecord()
{
    bool saved = false;
    guarded([this, &saved] {
        if (!m_binder.checkInput() || !checkTypedText(this))
            return;
        m_binder.store();
        // The required-field test comes after store(), so it sees the values just written into the
        // row.
        if (const auto missing = m_editor.firstMissing()) {
            showRefusal(*missing, m_binder);
            return;
        }
        if (!beforeSave())
            return;
        const QString prefix = saveErrorPrefix();
        try {
            m_editIsn = m_editor.save();
        } catch (const fb::StaleRowError &e) {
            platform::dialogs().message(e.message());
            if (m_editor.prepareAfresh(e)) {
                m_binder.load();
                afterLoad();
            }
            return;
        } catch (const platform::Error &e) {
            // Without a prefix the error is rethrown, so guarded() handles it.
            if (prefix.isEmpty())
                throw;
            platform::dialogs().message(prefix + e.message());
            return;
        }
        saved = true;
    });
    // close() runs outside guarded() and only after a save that went through.
    if (saved)
        close();
    return saved;
}

void EditorWindow::cancelAndClose()
{
    m_editor.cancel();
    close();
}

void paintRequired(QWidget *control, const QColor &color)
{
    if (!control || !color.isValid())
        return;
    QPalette p = control->palette();
    p.setColor(QPalette::Base, color);
    control->setPalette(p);
}

} // namespace core
