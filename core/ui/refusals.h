#pragma once

#include "core/procs/refusal.h"

#include <QString>

#include <optional>

class QStatusBar;
class QTreeWidgetItem;
class QWidget;

namespace fb {
class CodePageError;
}

namespace core {

class FieldBinder;

// The one way a window answers a refused check: the message through the Dialogs seam, then the
// focus on the control its field names, a child of `window` of that object name.
void showRefusal(const Refusal &refusal, QWidget *window);
// The same for a field named by the column `binder` bound its control to.
void showRefusal(const Refusal &refusal, const FieldBinder &binder);
// The same with the message in the window's status bar instead of a box (the log-on dialog).
void showRefusal(const Refusal &refusal, QWidget *window, QStatusBar *statusBar);

// The caption a user knows a box by: its label (a buddy, the form's label, or the label or
// picker button before it in its grid or row), else the title of the group holding it, else
// `fallback`.
QString captionOf(QWidget *control, const QString &fallback);

// The first box inside `container` (a line edit, an editable combo, a text edit) holding typed
// text the database's code page cannot hold; its field is the box's object name. Every editor
// asks it before its save, so no text is stored with characters substituted.
std::optional<Refusal> typedTextRefusal(QWidget *container);
// Shows that refusal and focuses its box; false then.
bool checkTypedText(QWidget *container);
// A save the database layer refused for text its code page cannot hold, said as the window's
// refusal: naming the box of `container` that holds those characters (else the layer's own
// message), with the focus on it.
void showCodePageRefusal(const fb::CodePageError &error, QWidget *container);
// The same for a name typed in place into a tree's node: the node takes the name `stored` back,
// and the refusal names the name's box ("Nosaukums").
void showCodePageRefusal(const fb::CodePageError &error,
                         QTreeWidgetItem *node,
                         const QString &stored,
                         QWidget *window);

} // namespace core
