#pragma once

#include "core/procs/refusal.h"

class QStatusBar;
class QWidget;

namespace core {

class FieldBinder;

// The one way a window answers a refused check: the message through the Dialogs seam, then the
// focus on the control its field names, a child of `window` of that object name.
void showRefusal(const Refusal &refusal, QWidget *window);
// The same for a field named by the column `binder` bound its control to.
void showRefusal(const Refusal &refusal, const FieldBinder &binder);
// The same with the message in the window's status bar instead of a box (the log-on dialog).
void showRefusal(const Refusal &refusal, QWidget *window, QStatusBar *statusBar);

} // namespace core
