#pragma once

class To_pavoutEdit;

// The invoice window's commands that other parts of the program carry out (the balance report,
// the pay dialog, the printed invoice): connected here, where the windows are put together.
void connectInvoiceWindow(To_pavoutEdit &window);

// The designer host calls of the lower layers (the invoice-form editor, the invoice drafts) to the
// reports' designer host.
void connectDesignerHost();
