/*
 * Holds both the case editor for N_LIETA and the contract editor for N_LIGUMS, each an
 * EditorWindow on the session from *MainFormDati. Each window gets its RecordEditorSetup from
 * caseSetup or contractSetup, builds its form with editorLayout and binds each widget to its
 * column. A new case is stamped with the client and that client's agent, and a new contract with
 * the client and NextContractNumber. The contract editor carries its date by hand in afterLoad and
 * beforeSave, and beforeSave refuses a number already used by another contract.
 */
#include "reference/clients/lietaligumsedit.h"

#include "core/procs/lookups.h"
#include "core/session/mainformdati.h"
#include "core/ui/toolwindow.h"
#include "platform/dialogs.h"
#include "reference/clients/clientrules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The agents come sorted by surname, then by first name, to fill the case's responsible combo.
const QString AgentsSql
        = QStringLiteral("SELECT ISN, UZVARDS, VARDS FROM N_AGENTS ORDER BY UZVARDS, VARDS");

// A line edit owned by parent and named after the column it shows; the caller adds it to a form
// and binds it.
QLineEdit *namedEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// The form and the two buttons under it.
struct EditorFrame
{
    QFormLayout *form;
    QPushButton *save;
    QPushButton *close;
};

// The form goes on top, with a row below it where the stretch pushes Saglabāt and Aizvērt to the
// right. Because outer is set on w and everything else is added to it, the window owns every
// layout and widget made here.
EditorFrame editorLayout(core::EditorWindow *w)
{
    auto *outer = new QVBoxLayout(w);
    auto *form = new QFormLayout;
    outer->addLayout(form);
    auto *save = new QPushButton(QStringLiteral("&Saglabāt"), w);
    save->setObjectName(QStringLiteral("btSaglabat"));
    auto *close = new QPushButton(QStringLiteral("Ai&zvērt"), w);
    close->setObjectName(QStringLiteral("Atlikt"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    outer->addLayout(buttons);
    return {form, save, close};
}

QString gnosOf(const fb::DataSet &d)
{
    return d.field(QStringLiteral("GNOS")).asString();
}

core::RecordEditorSetup caseSetup(Tn_lietaEdit *self)
{
    core::RecordEditorSetup setup;
    setup.table = QStringLiteral("N_LIETA");
    setup.columns = {QStringLiteral("ISN"),
                     QStringLiteral("ISKLIENTS"),
                     QStringLiteral("ISAGENTS"),
                     QStringLiteral("GNOS"),
                     QStringLiteral("NUMURS"),
                     QStringLiteral("NEAKTIVS"),
                     QStringLiteral("ISUSER_NEW"),
                     QStringLiteral("ISUSER_EDIT"),
                     QStringLiteral("IEVDAT_NEW"),
                     QStringLiteral("IEVDAT_EDIT")};
    setup.required = {{QStringLiteral("GNOS"), QStringLiteral("Nav ievadīts lietas apraksts !!!")},
                      {QStringLiteral("ISAGENTS"),
                       QStringLiteral("Nav ievadīts lietas atbildīgais !!!"),
                       true}};
    setup.auditName = gnosOf;
    // The lambda reads ClientIsn only when a row is prepared, not when the setup is built, so the
    // value set after construction is used. Any preparation other than New returns at once.
    setup.stamp = [self](fb::DataSet &d, core::RecordEditorSetup::Preparation p) {
        if (p != core::RecordEditorSetup::Preparation::New)
            return;
        d.setValue(QStringLiteral("ISKLIENTS"), self->ClientIsn);
        // The new case's agent is the ISAGENTS value LookupNumber gives for the client's N_KLIENTS
        // row, cast to int.
        d.setValue(QStringLiteral("ISAGENTS"),
                   int(LookupNumber(self->editor().session(),
                                    QStringLiteral("N_KLIENTS"),
                                    self->ClientIsn,
                                    QStringLiteral("ISAGENTS"))));
    };
    return setup;
}

core::RecordEditorSetup contractSetup(Tn_ligumsEdit *self)
{
    core::RecordEditorSetup setup;
    setup.table = QStringLiteral("N_LIGUMS");
    setup.columns = {QStringLiteral("ISN"),
                     QStringLiteral("ISKLIENTS"),
                     QStringLiteral("DATUMS"),
                     QStringLiteral("GNOS"),
                     QStringLiteral("GNOS_EN"),
                     QStringLiteral("NUMURS"),
                     QStringLiteral("NEAKTIVS"),
                     QStringLiteral("FIX_SUMMA"),
                     QStringLiteral("FIX_STUNDAS"),
                     QStringLiteral("ISUSER_NEW"),
                     QStringLiteral("ISUSER_EDIT"),
                     QStringLiteral("IEVDAT_NEW"),
                     QStringLiteral("IEVDAT_EDIT")};
    setup.required = {{QStringLiteral("GNOS"), QStringLiteral("Nav ievadīts līguma apraksts !!!")},
                      {QStringLiteral("NUMURS"), QStringLiteral("Nav ievadīts līguma numurs !!!")}};
    setup.auditName = gnosOf;
    // A new contract gets the client from ClientIsn and a number from NextContractNumber, both
    // taken at stamp time. The number is only a starting value, since NUMURS stays bound to
    // m_number and can be typed over.
    setup.stamp = [self](fb::DataSet &d, core::RecordEditorSetup::Preparation p) {
        if (p != core::RecordEditorSetup::Preparation::New)
            return;
        d.setValue(QStringLiteral("ISKLIENTS"), self->ClientIsn);
        d.setValue(QStringLiteral("NUMURS"), NextContractNumber(self->editor().session()));
    };
    return setup;
}

} // namespace

Tn_lietaEdit::Tn_lietaEdit(QWidget *owner)
    : EditorWindow(owner,
                   QStringLiteral("n_lietaEdit"),
                   QStringLiteral("Dati par lietu"),
                   *MainFormDati,
                   caseSetup(this))
{
    const EditorFrame frame = editorLayout(this);
    QFormLayout *form = frame.form;
    QLineEdit *gnos = namedEdit(this, QStringLiteral("GNOS"));
    gnos->setMinimumWidth(380);
    form->addRow(QStringLiteral("Apraksts"), gnos);
    QLineEdit *number = namedEdit(this, QStringLiteral("NUMURS"));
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
    // The combo is refilled from AgentsSql on each reload, before the base reload, so it holds the
    // current agents when EditorWindow::reload runs.
    reference::FillKeyCombo(m_agents, editor().session(), AgentsSql);
    EditorWindow::reload();
}

Tn_ligumsEdit::Tn_ligumsEdit(QWidget *owner)
    : EditorWindow(owner,
                   QStringLiteral("n_ligumsEdit"),
                   QStringLiteral("Dati par līgumu"),
                   *MainFormDati,
                   contractSetup(this))
{
    const EditorFrame frame = editorLayout(this);
    QFormLayout *form = frame.form;
    // The date picker is not bound through binder; afterLoad and beforeSave move DATUMS between it
    // and the row.
    m_date = core::dateEdit("DATUMS", this);
    form->addRow(QStringLiteral("Datums"), m_date);
    QLineEdit *gnos = namedEdit(this, QStringLiteral("GNOS"));
    gnos->setMinimumWidth(380);
    form->addRow(QStringLiteral("Apraksts"), gnos);
    QLineEdit *gnosEn = namedEdit(this, QStringLiteral("GNOS_EN"));
    form->addRow(QStringLiteral("Apraksts (EN)"), gnosEn);
    m_number = namedEdit(this, QStringLiteral("NUMURS"));
    form->addRow(QStringLiteral("Numurs"), m_number);
    QLineEdit *sum = namedEdit(this, QStringLiteral("FIX_SUMMA"));
    form->addRow(QStringLiteral("Fiksētā summa :"), sum);
    QLineEdit *hours = namedEdit(this, QStringLiteral("FIX_STUNDAS"));
    form->addRow(QStringLiteral("Fiksētāis laiks (h) :"), hours);
    auto *inactive = new QCheckBox(QStringLiteral("Neaktīvs"), this);
    inactive->setObjectName(QStringLiteral("NEAKTIVS"));
    form->addRow(QString(), inactive);
    binder().bind(gnos, QStringLiteral("GNOS"));
    binder().bind(gnosEn, QStringLiteral("GNOS_EN"));
    binder().bind(m_number, QStringLiteral("NUMURS"));
    binder().bind(sum, QStringLiteral("FIX_SUMMA"));
    binder().bind(hours, QStringLiteral("FIX_STUNDAS"));
    binder().bind(inactive, QStringLiteral("NEAKTIVS"));
    addButtons(frame.save, frame.close);
}

void Tn_ligumsEdit::afterLoad()
{
    const QVariant date = editor().data().field(QStringLiteral("DATUMS")).value();
    // A null DATUMS shows today's date; otherwise only the date part of the stored datetime is
    // shown.
    m_date->setDate(date.isNull() ? QDate::currentDate() : date.toDateTime().date());
    core::paintRequired(m_number, editor().session().RequiredFieldColor);
}

bool Tn_ligumsEdit::beforeSave()
{
    fb::DataSet &d = editor().data();
    // The picked date goes back into the row as a datetime at midnight, so the saved time part is
    // always 00:00.
    d.setValue(QStringLiteral("DATUMS"), QDateTime(m_date->date(), QTime(0, 0)));
    TMainFormDati &session = editor().session();
    fb::Query q(session.CORVANTIS_DB_TRAN,
                QStringLiteral("SELECT ISN FROM N_LIGUMS WHERE NUMURS=:NUMURS AND ISN!=:ISN"));
    q.setParam(QStringLiteral("NUMURS"), d.field(QStringLiteral("NUMURS")).asString());
    // A row in Insert state passes 0 in place of its ISN, and an existing row passes its own ISN,
    // so resaving a contract does not find itself. For example, editing contract 12 numbered L-5
    // is refused only if some other row is also L-5.
    q.setParam(QStringLiteral("ISN"),
               d.state() == fb::DataSet::State::Insert ? 0
                                                       : d.field(QStringLiteral("ISN")).asInt());
    q.open();
    // Any row found means the number is taken: the message shows, focus moves to the number field
    // and false stops the save.
    if (!q.eof()) {
        platform::dialogs().message(QStringLiteral("Līguma numurs nedrīkst atkārtoties !!!"));
        m_number->setFocus();
        return false;
    }
    return true;
}
