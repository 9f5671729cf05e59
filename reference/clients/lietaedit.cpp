/*
 * Edits one N_LIETA row, a case of a client, through the shared EditorWindow. caseSetup gives the
 * table, its columns, the two required fields and a stamp that runs when a row is prepared, and
 * the constructor lays out the form and binds each widget to its column. For a new case the stamp
 * writes the client key from ClientIsn and that client's agent, so ClientIsn must be set before a
 * new row is prepared. reload refills the agent choices before the base class reloads.
 */
#include "reference/clients/lietaedit.h"

#include "core/procs/lookups.h"
#include "core/session/mainformdati.h"
#include "core/ui/lookuplist.h"
#include "reference/clients/clientstore.h"
#include "reference/clients/editorframe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace {

QString gnosOf(const fb::DataSet &d)
{
    return d.field(QStringLiteral("GNOS")).asString();
}

core::RecordEditorSetup caseSetup(Tn_lietaEdit *self)
{
    core::RecordEditorSetup setup;
    setup.table = "N_LIETA";
    setup.columns = {"ISN",
                     "ISKLIENTS",
                     "ISAGENTS",
                     "GNOS",
                     "NUMURS",
                     "NEAKTIVS",
                     "ISUSER_NEW",
                     "ISUSER_EDIT",
                     "IEVDAT_NEW",
                     "IEVDAT_EDIT"};
    setup.required = {{QStringLiteral("GNOS"), QStringLiteral("Nav ievadīts lietas apraksts !!!")},
                      {QStringLiteral("ISAGENTS"),
                       QStringLiteral("Nav ievadīts lietas atbildīgais !!!"),
                       true}};
    setup.auditName = gnosOf;
    // The lambda keeps the window pointer and reads ClientIsn only when a row is prepared, so a
    // ClientIsn set through the property after construction is the one stamped. Only a new row is
    // stamped; any other preparation leaves the row as it is.
    setup.stamp = [self](fb::DataSet &d, core::RecordEditorSetup::Preparation p) {
        if (p != core::RecordEditorSetup::Preparation::New)
            return;
        d.setValue(QStringLiteral("ISKLIENTS"), self->ClientIsn);
        // The agent is the ISAGENTS value LookupNumber returns for the N_KLIENTS row keyed by
        // ClientIsn, cast to int; for example, client 57 with agent 3 gives a new case with
        // ISAGENTS 3.
        d.setValue(QStringLiteral("ISAGENTS"),
                   int(core::LookupNumber(self->editor().session(),
                                          QStringLiteral("N_KLIENTS"),
                                          self->ClientIsn,
                                          QStringLiteral("ISAGENTS"))));
    };
    return setup;
}

} // namespace

Tn_lietaEdit::Tn_lietaEdit(core::TMainFormDati &session, QWidget *owner)
    : EditorWindow(session,
                   owner,
                   QStringLiteral("n_lietaEdit"),
                   QStringLiteral("Dati par lietu"),
                   caseSetup(this))
{
    const reference::EditorFrame frame = reference::editorFrame(this);
    QFormLayout *form = frame.form;
    QLineEdit *gnos = reference::namedEdit(this, QStringLiteral("GNOS"));
    gnos->setMinimumWidth(380);
    form->addRow(QStringLiteral("Apraksts"), gnos);
    QLineEdit *number = reference::namedEdit(this, QStringLiteral("NUMURS"));
    form->addRow(QStringLiteral("Numurs"), number);
    m_agents = new QComboBox(this);
    m_agents->setObjectName(QStringLiteral("ISAGENTS"));
    form->addRow(QStringLiteral("Atbildīgais"), m_agents);
    auto *inactive = new QCheckBox(QStringLiteral("Neaktīva"), this);
    inactive->setObjectName(QStringLiteral("NEAKTIVS"));
    form->addRow(QString(), inactive);
    binder().bind(gnos, QStringLiteral("GNOS"));
    binder().bind(number, QStringLiteral("NUMURS"));
    binder().bind(m_agents, QStringLiteral("ISAGENTS"));
    binder().bind(inactive, QStringLiteral("NEAKTIVS"));
    addButtons(frame.save, frame.close);
}

void Tn_lietaEdit::reload()
{
    // The combo gets its agents before the base reload, so its entries are in place when
    // EditorWindow::reload runs.
    core::fillLookup(m_agents, reference::loadAgents(editor().session()));
    EditorWindow::reload();
}
