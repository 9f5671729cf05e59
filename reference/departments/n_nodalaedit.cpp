/*
 * Edits one N_NODALA row in a small window built on core::EditorWindow. departmentEditorSetup
 * tells the base class the table, the columns it loads, that a name is required with its message,
 * and which field names the row in the audit. The constructor binds the GNOS line edit to its
 * column and hands the save and close buttons to addButtons.
 */
#include "reference/departments/n_nodalaedit.h"

#include "core/session/mainformdati.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tn_nodalaEdit *n_nodalaEdit = nullptr;

namespace {

core::RecordEditorSetup departmentEditorSetup()
{
    core::RecordEditorSetup s;
    s.table = "N_NODALA";
    // The user and date columns are loaded with the row though the form shows only the name.
    s.columns
            = {"ISN", "GNOS", "ISPARENT", "ISUSER_NEW", "ISUSER_EDIT", "IEVDAT_NEW", "IEVDAT_EDIT"};
    s.required = {{QStringLiteral("GNOS"), QStringLiteral("Nav ievadīts nodaļas nosaukums !!!")}};
    s.auditName = [](const fb::DataSet &d) {
        return d.field(QStringLiteral("GNOS")).asString();
    };
    return s;
}

// 99/100 of the designed client size, as the window is scaled when created.
QSize scaled(int width, int height)
{
    // Integer division truncates: 472 x 63 becomes 467 x 62.
    return {width * 99 / 100, height * 99 / 100};
}

} // namespace

Tn_nodalaEdit::Tn_nodalaEdit(core::TMainFormDati &session, QWidget *owner)
    : EditorWindow(session,
                   owner,
                   QStringLiteral("n_nodalaEdit"),
                   QStringLiteral("Nodaļas dati"),
                   departmentEditorSetup())
{
    GNOS = new QLineEdit(this);
    GNOS->setObjectName(QStringLiteral("GNOS"));
    binder().bind(GNOS, QStringLiteral("GNOS"));
    auto *save = new QPushButton(QStringLiteral("&Saglabāt"), this);
    save->setObjectName(QStringLiteral("BtSave"));
    auto *close = new QPushButton(QStringLiteral("Ai&zvērt"), this);
    close->setObjectName(QStringLiteral("Atlikt"));
    addButtons(save, close);

    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Nosaukums"), this));
    line->addWidget(GNOS, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addLayout(buttons);
    // expandedTo keeps at least the layout's size hint, so the fixed size never cuts off the name
    // line or the buttons.
    setFixedSize(scaled(472, 63).expandedTo(layout->sizeHint()));
}
