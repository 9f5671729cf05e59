#pragma once

// The window kit: what every tool window, list, editor and picker of the program stands on.
//
//   toolwindow.h     ToolWindow (owner, object name, title; centred once; reload() at each
//                    showing; activated() at showing and at a switch from another window, never
//                    on the return from its own modal window), guarded(f) (the one error path:
//                    the standard error box), connectGuarded(sender, signal, context, f) (the
//                    one way to connect a slot that may throw), showModal(w) (returns when w hides)
//   guardedapplication.h the application's notify(): the backstop that shows and logs an error
//                    that still escapes a handler
//   singleinstance.h registerSingleInstance<W>(name, global, rightCode): the registry's factory;
//                    ensureInstance(global, session, owner): a window made once by another
//                    (an editor). A window takes the session; only an owner-only constructor
//                    the registry calls reads the global (core::sessionOf())
//   refusals.h       showRefusal(refusal, window or binder): a check's core::Refusal (message,
//                    field) shown through the Dialogs seam, the focus on the field's control
//   fieldbinder.h    FieldBinder over fb::DataSet: line edits, plain text, combos (key as item
//                    data), check boxes "T"/"F", radio groups (id); length from the column; only
//                    changed fields stored, empty as NULL
//   recordeditor.h   RecordEditor (EditIsn 0 / key / -key, insert ... RETURNING ISN, copy saved
//                    at once or prefilled, required fields, save as one change unit), and
//                    deleteWithAudit (DELETE + "D" audit in one unit, prefix + database text)
//   editorwindow.h   EditorWindow: ToolWindow + RecordEditor + FieldBinder, EditIsn property
//   listwindow.h     ListWindow (tool bar, grid over a dataset, quick search, buttons by rights,
//                    SelectedIsn, picked(), locate after save, keepGridLayout()), runEditor(),
//                    pickIsn()
//   findprompt.h     FindPrompt: the lists' search prompt "Meklēšana" (shMeklet, "Meklēt")
//   quicksearch.h    QuickSearch on a line edit, findPrefixRow()
//   rightflags.h     RightFlags::read(session, code): edit / add / remove
//   placement.h      keepBelowMainStrip(w) (ToolWindow::setKeepBelowMainStrip(true) applies it)
//   lookuplist.h     fillLookup(box, items), selectKey(box, key), selectedKey(box): the one
//                    look-up list; the items (core/procs/lookupitems.h) come from a store
//   selectiondialog.h SelectionDialog: the period, quick periods, client, look-ups laid out a row
//                    each, and kept choices of the journal, invoice and payment filters
//   treenodes.h      addTreeNodes(tree, nodes): tree nodes a store made, put into a QTreeWidget;
//                    treedrag.h moves them by dragging
//   journalgrid.h    the look of the journal's, invoices' and payments' grids
//   gridlayout.h     GridLayoutGuard: a grid's columns kept in the registry
//   numberfield.h    keptOrTyped(): a stored amount kept while its box still shows it
//   progress.h       RunProgress: the progress window with the count over a long run; the logic
//                    takes a counter (done, total) and calls it after each step
//   windowregistry.h the windows the menu opens by id (windowids.h), filled by app/
//
// How a menu window is registered and where its right code stands: the README's developer section.
//
// A window holds no SQL: its feature's store (a *store*, *dati* or *rules* file beside it, no
// QtWidgets) runs the statements and returns plain values; the window binds and shows them.
//
// A list window (see reference/classifier/klasifikators.cpp):
//     class TMyList : public core::ListWindow {
//         TMyList(QWidget *owner) : TMyList(core::sessionOf(), owner) {} // for the registry
//         TMyList(core::TMainFormDati &session, QWidget *owner)
//             : ListWindow(session, owner, "MyList", "Caption")
//             , m_list(session.CORVANTIS_DB_TRAN) {
//             addToolButton(Role::New, "NewN_X", "Jauns", "Jauns ieraksts", QStyle::SP_FileIcon);
//             ... Role::Copy, Role::Edit, Role::Delete, Role::Close ...
//             setList(&m_list, "grdX");                       // grid over the dataset
//             m_list.setSelectSql(...); m_list.open();        // or in refreshList()
//             setColumns({"GNOS"}, {"Nosaukums"}, {400});
//             addQuickSearch("Ātrā meklēšana", "shX", "GNOS");
//             setKeepBelowMainStrip(true);                   // main lists only
//         }
//         QString rightCode() const override { return core::rights::Bankas; }
//         void refreshList() override { m_list.close(); m_list.open(); }
//         QWidget *editorWindow() override {
//             return core::ensureInstance(n_xEdit, session(), this); }
//         bool mayEdit(int isn) override;                // refuse a row, with its message
//         void deleteClicked() override { ... core::deleteWithAudit(session(), "N_X", ...) ... }
//         fb::DataSet m_list;
//     };
//   Activation (beforeActivation(), then the rights) calls refreshList() keeping the row, moves to
//   SelectedIsn and focuses the grid; a property changed while it is open calls reactivate(). New /
//   copy / edit run editorWindow() with EditIsn 0 / -key / key and position the list on the result.
//
// An editor (see reference/classifier/smalleditor.cpp, n_bankaedit.cpp, editorsetups.cpp):
//     class TMyEdit : public core::EditorWindow {
//         TMyEdit(core::TMainFormDati &session, QWidget *owner)
//             : EditorWindow(session, owner, "n_xEdit", "Dati par ...", setup()) {
//             auto *gnos = new QLineEdit(this); gnos->setObjectName("GNOS");
//             binder().bind(gnos, "GNOS");
//             addButtons(saveButton, closeButton);           // "&Saglabāt", "Ai&zvērt"
//             // a required field is painted in RequiredFieldColor (setPaintRequired(false): not)
//         }
//         static core::RecordEditorSetup setup() {
//             return {"N_X", {"ISN", "GNOS", ...}, {{"GNOS", "Nav ievadīts ... !!!"}},
//                     [](const fb::DataSet &d) { return d.field("GNOS").asString(); }};
//         }
//     };
//   Each showing prepares the record for EditIsn (RecordEditorSetup::stamp sets record stamps;
//   Copy::Prefill for an editor whose copy is only pre-filled) and loads the controls; "Saglabāt"
//   stores the changed controls, refuses the first empty required field (message, focus, input
//   kept), saves as one change unit and closes. afterLoad() fills extra controls. Logic tests
//   drive RecordEditor directly; window tests set EditIsn and show it with core::runEditor().
//
// A picker call (a journal window choosing an employee):
//     const int isn = core::pickIsn("Klasifikators", this, currentAgent,
//                                   {{"TableName", "N_AGENTS"}});
//   The chosen key, a saved new or copied record's key, or `currentAgent` when closed without a
//   pick. A list already open on its own is hidden and reused (ListWindow::acceptPickerCall()
//   lets a window refuse).

#include "core/ui/editorwindow.h"
#include "core/ui/fieldbinder.h"
#include "core/ui/findprompt.h"
#include "core/ui/listwindow.h"
#include "core/ui/placement.h"
#include "core/ui/quicksearch.h"
#include "core/ui/recordeditor.h"
#include "core/ui/rightflags.h"
#include "core/ui/singleinstance.h"
#include "core/ui/toolwindow.h"
