/*
 * Shows a Refusal as a message and puts the focus on its control. Also finds which box a user
 * types into holds text that the code-page check refuses. captionOf gives a control a readable
 * caption, trying in order a buddy label, a form-layout label, the label or button to its left,
 * and its group box title, then a fallback. firstTypedRefusal walks a window's editable line and
 * text edits and hands each box and its text to a check. typedTextRefusal and showCodePageRefusal
 * supply the checks, and showRefusal reports the first refusal found.
 */
#include "core/ui/refusals.h"

#include "core/procs/textutil.h"
#include "core/ui/fieldbinder.h"

#include "platform/codec.h"
#include "platform/dialogs.h"
#include "platform/fb/error.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

namespace core {

namespace {

void focus(QWidget *control)
{
    // A null control is ignored, since the lookups below may find nothing.
    if (control)
        control->setFocus();
}

QWidget *control(QWidget *window, const QString &field)
{
    // An empty name would match the first child of all.
    return field.isEmpty() || !window ? nullptr : window->findChild<QWidget *>(field);
}

QString plainCaption(QString text)
{
    // Example: "&Name :" loses the ampersand to give "Name :", then each trailing colon is chopped
    // and trimmed away, leaving "Name".
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':')))
        text = text.chopped(1).trimmed();
    return text;
}

// The layout under `layout` (itself or one nested in it) that holds `control` directly.
QLayout *layoutHolding(QLayout *layout, QWidget *control)
{
    if (!layout)
        return nullptr;
    // indexOf finds only direct items, so nested layouts are searched depth-first; the first
    // layout that holds the control wins.
    if (layout->indexOf(control) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout *found = layoutHolding(layout->itemAt(i)->layout(), control))
            return found;
    return nullptr;
}

// The text of the label or button just before `control` in the grid or row that holds it.
QString leftCaption(QLayout *layout, QWidget *control)
{
    const int index = layout ? layout->indexOf(control) : -1;
    if (index < 0)
        return {};
    QLayoutItem *item = nullptr;
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        // In a grid the caption is the cell one column to the left in the same row. A control at
        // (2, 1) takes the item at (2, 0); column 0 has none.
        item = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
    } else if (qobject_cast<QBoxLayout *>(layout) && index > 0) {
        // In a box layout the caption is the previous item; the first item has none.
        item = layout->itemAt(index - 1);
    }
    // A spacer or nested layout in that place has no widget, so it gives no caption.
    QWidget *left = item ? item->widget() : nullptr;
    if (auto *label = qobject_cast<QLabel *>(left))
        return plainCaption(label->text());
    if (auto *button = qobject_cast<QAbstractButton *>(left))
        return plainCaption(button->text());
    return {};
}

// The box a user types into: a combo or spin box for its inner line edit.
QWidget *boxOf(QWidget *edit)
{
    QWidget *parent = edit->parentWidget();
    // The line edit inside a combo or spin box is a child of that box. The box carries the caption
    // and the object name, so it stands for the edit.
    if (qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent))
        return parent;
    return edit;
}

} // namespace

QString captionOf(QWidget *control, const QString &fallback)
{
    // Buddy labels anywhere in the window come first; a label whose text reduces to nothing is
    // passed over.
    for (const QLabel *label : control->window()->findChildren<QLabel *>()) {
        if (label->buddy() != control)
            continue;
        if (const QString text = plainCaption(label->text()); !text.isEmpty())
            return text;
    }
    // Without a parent layout, or when the control is in none of its layouts, layoutHolding gives
    // null. leftCaption then returns empty and only the group box is tried.
    if (QWidget *parent = control->parentWidget()) {
        QLayout *layout = layoutHolding(parent->layout(), control);
        if (auto *form = qobject_cast<QFormLayout *>(layout))
            if (auto *label = qobject_cast<QLabel *>(form->labelForField(control)))
                if (const QString text = plainCaption(label->text()); !text.isEmpty())
                    return text;
        if (const QString text = leftCaption(layout, control); !text.isEmpty())
            return text;
        if (auto *group = qobject_cast<QGroupBox *>(parent))
            if (const QString text = plainCaption(group->title()); !text.isEmpty())
                return text;
    }
    return fallback;
}

namespace {

using BoxCheck = std::function<std::optional<Refusal>(QWidget *box, const QString &text)>;

// The first answer of `check` over the boxes inside `container` a user types into.
std::optional<Refusal> firstTypedRefusal(QWidget *container, const BoxCheck &check)
{
    // findChildren is recursive, so edits at any depth are checked in Qt's child order, and the
    // first refusal wins.
    for (QWidget *edit : container->findChildren<QWidget *>()) {
        // A dialog the window owns (its filter) saves nothing of the window's.
        if (edit->window() != container->window())
            continue;
        QString text;
        if (auto *line = qobject_cast<QLineEdit *>(edit)) {
            if (line->isReadOnly())
                continue;
            text = line->text();
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(edit)) {
            if (plain->isReadOnly())
                continue;
            text = plain->toPlainText();
        } else if (auto *rich = qobject_cast<QTextEdit *>(edit)) {
            if (rich->isReadOnly())
                continue;
            text = rich->toPlainText();
        } else {
            // Combo and spin boxes are not checked directly; they are reached through their inner
            // line edit.
            continue;
        }
        if (auto r = check(boxOf(edit), text))
            return r;
    }
    return std::nullopt;
}

} // namespace

std::optional<Refusal> typedTextRefusal(QWidget *container)
{
    return firstTypedRefusal(container, [](QWidget *box, const QString &text) {
        // The box's object name serves both as the fallback caption and as the field to focus.
        return codePageRefusal(captionOf(box, box->objectName()), text, box->objectName());
    });
}

void showCodePageRefusal(const fb::CodePageError &error, QWidget *container)
{
    const QString &refused = error.characters();
    // Two code units are taken when the first refused character begins with a high surrogate, so a
    // character outside the Basic Multilingual Plane is matched whole, not half.
    const QStringView first = QStringView(refused).left(
            !refused.isEmpty() && refused.at(0).isHighSurrogate() ? 2 : 1);
    const auto r = firstTypedRefusal(
            container, [first](QWidget *box, const QString &text) -> std::optional<Refusal> {
                const QString chars = platform::charsNotInWin1257(platform::composed(text));
                // Boxes are matched on the first refused character only. The refusal then lists
                // all of that box's refused characters.
                if (first.isEmpty() || !chars.contains(first))
                    return std::nullopt;
                return codePageRefusalOf(
                        captionOf(box, box->objectName()), chars, box->objectName());
            });
    if (r)
        showRefusal(*r, container);
    else
        platform::dialogs().message(error.message());
}

void showCodePageRefusal(const fb::CodePageError &error,
                         QTreeWidgetItem *node,
                         const QString &stored,
                         QWidget *window)
{
    {
        // The stored name is restored with the tree's signals blocked, so its change handlers do
        // not react to the revert.
        const QSignalBlocker quiet(node->treeWidget());
        node->setText(0, stored);
    }
    // The field is empty, so showRefusal shows the message but focuses nothing.
    showRefusal(codePageRefusalOf(QStringLiteral("Nosaukums"), error.characters(), QString()),
                window);
}

bool checkTypedText(QWidget *container)
{
    const auto r = typedTextRefusal(container);
    if (!r)
        return true;
    showRefusal(*r, container);
    return false;
}

void showRefusal(const Refusal &refusal, QWidget *window)
{
    platform::dialogs().message(refusal.message);
    // An empty field name, or no control of that name, leaves the focus where it is.
    focus(control(window, refusal.field));
}

void showRefusal(const Refusal &refusal, const FieldBinder &binder)
{
    platform::dialogs().message(refusal.message);
    focus(refusal.field.isEmpty() ? nullptr : binder.control(refusal.field));
}

void showRefusal(const Refusal &refusal, QWidget *window, QStatusBar *statusBar)
{
    // The status bar shows the message without a dialog, so the user is not interrupted.
    statusBar->showMessage(refusal.message);
    focus(control(window, refusal.field));
}

} // namespace core
