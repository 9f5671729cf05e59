/*
 * Edits the name and group code of one N_PRGRUPA row in a dialog. The caller sets EditIsn and
 * MaySave before showing it. showEvent then loads that row into the record editor, or prepares
 * with key 0 when no row has that key, and the field binder copies GNOS and GRUPKODS into the
 * edits. save() checks the input, stamps the user and time, and writes the row. On success it
 * leaves the saved key in EditIsn and the stored name in NodeCaption, then accepts.
 */
#include "reference/services/n_prgrupa.h"

#include "core/session/mainformdati.h"
#include "core/ui/editorwindow.h"
#include "core/ui/refusals.h"
#include "core/ui/toolwindow.h"
#include "platform/dialogs.h"
#include "reference/services/servicestore.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tn_prgrupa *n_prgrupa = nullptr;

namespace {

core::RecordEditorSetup groupSetup()
{
    // GNOS is paired with the message for an empty name, and the record caption is taken from
    // GNOS.
    return {"N_PRGRUPA",
            {"ISN",
             "ISPARENT",
             "GNOS",
             "GRUPKODS",
             "ISUSER_NEW",
             "ISUSER_EDIT",
             "IEVDAT_NEW",
             "IEVDAT_EDIT"},
            {{QStringLiteral("GNOS"), QStringLiteral("Nav ievadīts grupas nosaukums !!!")}},
            [](const fb::DataSet &d) { return d.field(QStringLiteral("GNOS")).asString(); },
            core::RecordEditorSetup::Copy::SaveAtOnce,
            {},
            {}};
}

} // namespace

Tn_prgrupa::Tn_prgrupa(core::TMainFormDati &session, QWidget *owner)
    : QDialog(owner)
    , m_editor(session, groupSetup())
    , m_binder(m_editor.data())
{
    setObjectName(QStringLiteral("n_prgrupa"));
    setWindowTitle(QStringLiteral("Pakalpojumu grupa"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields());
    layout->addLayout(buttonRow());
    setMinimumWidth(380);
}

QLayout *Tn_prgrupa::fields()
{
    GNOS = new QLineEdit(this);
    GNOS->setObjectName(QStringLiteral("GNOS"));
    GRUPKODS = new QLineEdit(this);
    GRUPKODS->setObjectName(QStringLiteral("GRUPKODS"));
    m_binder.bind(GNOS, QStringLiteral("GNOS"));
    m_binder.bind(GRUPKODS, QStringLiteral("GRUPKODS"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nosaukums"), GNOS);
    form->addRow(QStringLiteral("Grupas kods"), GRUPKODS);
    return form;
}

QLayout *Tn_prgrupa::buttonRow()
{
    btSaglabat = new QPushButton(QStringLiteral("&Saglabāt"), this);
    auto *close = new QPushButton(QStringLiteral("Ai&zvērt"), this);
    core::connectGuarded(btSaglabat, &QPushButton::clicked, this, [this] { save(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSaglabat);
    buttons->addWidget(close);
    return buttons;
}

void Tn_prgrupa::showEvent(QShowEvent *e)
{
    core::guarded([this] {
        // groupName is called only for its found flag: a key that matches no row makes prepare get
        // 0 in place of the key.
        bool found = false;
        reference::groupName(m_editor.session(), EditIsn, &found);
        m_editor.prepare(found ? EditIsn : 0);
        m_binder.load();
    });
    GNOS->setFocus();
    // The save button follows MaySave as set before showing; the dialog checks no right of its
    // own.
    btSaglabat->setEnabled(MaySave);
    core::paintRequired(GNOS, m_editor.session().RequiredFieldColor);
    QDialog::showEvent(e);
}

bool Tn_prgrupa::save()
{
    // checkInput runs before store so text the binder cannot convert never reaches the data set.
    if (!m_binder.checkInput())
        return false;
    m_binder.store();
    if (const auto missing = m_editor.firstMissing()) {
        core::showRefusal(*missing, m_binder);
        return false;
    }
    fb::DataSet &d = m_editor.data();
    const QDateTime now = QDateTime::currentDateTime();
    const int user = m_editor.session().CurrentUserIsn;
    // The creator and creation time are set only on an inserted row, while the edit stamps are
    // rewritten on every save.
    if (d.state() == fb::DataSet::State::Insert) {
        d.setValue(QStringLiteral("ISUSER_NEW"), user);
        d.setValue(QStringLiteral("IEVDAT_NEW"), now);
    }
    d.setValue(QStringLiteral("ISUSER_EDIT"), user);
    d.setValue(QStringLiteral("IEVDAT_EDIT"), now);
    try {
        EditIsn = m_editor.save();
    } catch (const fb::StaleRowError &e) {
        platform::dialogs().message(e.message());
        if (m_editor.prepareAfresh(e))
            m_binder.load();
        return false;
    }
    // Read after the save, so NodeCaption holds the name as stored.
    NodeCaption = d.field(QStringLiteral("GNOS")).asString();
    accept();
    return true;
}
