/*
 * Edits one N_LIGUMS row, a contract of a client, through EditorWindow. contractSetup gives the
 * table, the columns and the two required fields, and stamps a new row with the client key from
 * ClientIsn and the next contract number from the session. The date picker is carried by hand:
 * afterLoad puts the row's DATUMS into it, using today when the value is null, and beforeSave
 * writes it back. beforeSave then asks checkContractNumber whether the number may be saved, and a
 * refusal stops the save.
 */
#include "reference/clients/ligumsedit.h"

#include "core/procs/lookups.h"
#include "core/session/mainformdati.h"
#include "core/ui/refusals.h"
#include "core/ui/toolwindow.h"
#include "reference/clients/clientstore.h"
#include "reference/clients/editorframe.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>

namespace {

QString gnosOf(const fb::DataSet &d)
{
    return d.field(QStringLiteral("GNOS")).asString();
}

core::RecordEditorSetup contractSetup(Tn_ligumsEdit *self)
{
    core::RecordEditorSetup setup;
    setup.table = "N_LIGUMS";
    setup.columns = {"ISN",
                     "ISKLIENTS",
                     "DATUMS",
                     "GNOS",
                     "GNOS_EN",
                     "NUMURS",
                     "NEAKTIVS",
                     "FIX_SUMMA",
                     "FIX_STUNDAS",
                     "ISUSER_NEW",
                     "ISUSER_EDIT",
                     "IEVDAT_NEW",
                     "IEVDAT_EDIT"};
    setup.required = {{QStringLiteral("GNOS"), QStringLiteral("Nav ievadīts līguma apraksts !!!")},
                      {QStringLiteral("NUMURS"), QStringLiteral("Nav ievadīts līguma numurs !!!")}};
    setup.auditName = gnosOf;
    // The lambda reads ClientIsn only when a row is prepared, so the value set after construction
    // is used. Only a new row is stamped; any other preparation returns at once.
    setup.stamp = [self](fb::DataSet &d, core::RecordEditorSetup::Preparation p) {
        if (p != core::RecordEditorSetup::Preparation::New)
            return;
        d.setValue(QStringLiteral("ISKLIENTS"), self->ClientIsn);
        d.setValue(QStringLiteral("NUMURS"), core::NextContractNumber(self->editor().session()));
    };
    return setup;
}

} // namespace

Tn_ligumsEdit::Tn_ligumsEdit(core::TMainFormDati &session, QWidget *owner)
    : EditorWindow(session,
                   owner,
                   QStringLiteral("n_ligumsEdit"),
                   QStringLiteral("Dati par līgumu"),
                   contractSetup(this))
{
    const reference::EditorFrame frame = reference::editorFrame(this);
    QFormLayout *form = frame.form;
    // DATUMS is not bound through binder; afterLoad and beforeSave move it between the picker and
    // the row.
    m_date = core::dateEdit("DATUMS", this);
    form->addRow(QStringLiteral("Datums"), m_date);
    QLineEdit *gnos = reference::namedEdit(this, QStringLiteral("GNOS"));
    gnos->setMinimumWidth(380);
    form->addRow(QStringLiteral("Apraksts"), gnos);
    QLineEdit *gnosEn = reference::namedEdit(this, QStringLiteral("GNOS_EN"));
    form->addRow(QStringLiteral("Apraksts (EN)"), gnosEn);
    m_number = reference::namedEdit(this, QStringLiteral("NUMURS"));
    form->addRow(QStringLiteral("Numurs"), m_number);
    QLineEdit *sum = reference::namedEdit(this, QStringLiteral("FIX_SUMMA"));
    form->addRow(QStringLiteral("Fiksētā summa :"), sum);
    QLineEdit *hours = reference::namedEdit(this, QStringLiteral("FIX_STUNDAS"));
    form->addRow(QStringLiteral("Fiksētāis laiks (h) :"), hours);
    auto *inactive = new QCheckBox(QStringLiteral("Neaktīvs"), this);
    inactive->setObjectName(QStringLiteral("NEAKTIVS"));
    form->addRow(QString(), inactive);
    binder().bind(gnos, QStringLiteral("GNOS"));
    binder().bind(gnosEn, QStringLiteral("GNOS_EN"));
    binder().bind(m_number, QStringLiteral("NUMURS"));
    binder().bind(sum, QStringLiteral("FIX_SUMMA"), 2);
    binder().bind(hours, QStringLiteral("FIX_STUNDAS"), 2);
    binder().bind(inactive, QStringLiteral("NEAKTIVS"));
    addButtons(frame.save, frame.close);
}

void Tn_ligumsEdit::afterLoad()
{
    const QVariant date = editor().data().field(QStringLiteral("DATUMS")).value();
    // A null DATUMS shows today's date; otherwise only the date part of the stored datetime is
    // used.
    m_date->setDate(date.isNull() ? QDate::currentDate() : date.toDateTime().date());
    core::paintRequired(m_number, editor().session().RequiredFieldColor);
}

bool Tn_ligumsEdit::beforeSave()
{
    fb::DataSet &d = editor().data();
    // The picked date is stored as a datetime at midnight, so the saved time part is always 00:00.
    d.setValue(QStringLiteral("DATUMS"), QDateTime(m_date->date(), QTime(0, 0)));
    // A row in Insert state passes 0 in place of its ISN, and an existing row passes its own ISN,
    // so the check is told which row the number belongs to. For example, resaving contract 12
    // passes 12 along with its number.
    const int isn
            = d.state() == fb::DataSet::State::Insert ? 0 : d.field(QStringLiteral("ISN")).asInt();
    if (const auto refusal = reference::checkContractNumber(
                editor().session(), d.field(QStringLiteral("NUMURS")).asString(), isn)) {
        // The refusal is shown through binder and false stops the save; with no refusal the save
        // goes on.
        core::showRefusal(*refusal, binder());
        return false;
    }
    return true;
}
