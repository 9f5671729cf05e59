/*
 * Builds the journal's selection dialog and turns its widgets into a journal::JournalFilter. The
 * constructor lays the grid out row by row: period, lookups, description, the two radio boxes and
 * the select button. It then sets the quick periods and calls restoreChoices(), so every widget
 * already exists when the choices are restored. filter() reads the widgets back on demand.
 * reloadLookups() refills the employee and service group combos after the base class's own reload,
 * and the destructor stores the choices and clears the global pointer.
 */
#include "journal/entries/zurnalsfiltrs.h"

#include "core/session/mainformdati.h"
#include "journal/entries/zurnalsdati.h"
#include "reference/clients/clientstore.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

// Global handle to the dialog; the destructor resets it only while it still points to the instance
// being destroyed.
To_zurnalsFiltrs *o_zurnalsFiltrs = nullptr;

namespace {

// Makes a titled box of radio buttons and hands the box back through box. Each button's id is its
// index in items, and button 0 starts checked, so items needs at least one entry and checkedId()
// starts at 0.
QButtonGroup *radioGroup(const QString &name,
                         const QString &title,
                         const QStringList &items,
                         QWidget *parent,
                         QGroupBox **box)
{
    *box = new QGroupBox(title, parent);
    (*box)->setObjectName(name);
    auto *layout = new QVBoxLayout(*box);
    auto *group = new QButtonGroup(*box);
    for (int i = 0; i < items.size(); ++i) {
        auto *r = new QRadioButton(items[i], *box);
        group->addButton(r, i);
        layout->addWidget(r);
    }
    group->button(0)->setChecked(true);
    return group;
}

} // namespace

To_zurnalsFiltrs::To_zurnalsFiltrs(core::TMainFormDati &session, QWidget *parent)
    : core::SelectionDialog(session,
                            QStringLiteral("o_zurnalsFiltrs"),
                            QStringLiteral("Atlase"),
                            QStringLiteral("Software\\OSTRELM\\Corvantis\\o_zurnalsFiltrs"),
                            parent,
                            Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Datums"), this), 0, 0);
    grid->addLayout(periodRow(), 0, 1, 1, 2);

    int row = 1;
    // Names each lookup combo "cmb" plus the table name and its clear button "btDel" plus the
    // same, with the blank item first; N_AGENTS, for example, gives cmbN_AGENTS and btDelN_AGENTS.
    auto lookupOf = [this](const QString &name) {
        return lookup(QStringLiteral("cmb") + name,
                      QStringLiteral("btDel") + name,
                      core::BlankItem::First);
    };
    m_agent = placeLookup(
            grid, row, lookupOf(QStringLiteral("N_AGENTS")), QStringLiteral("Darbinieks"));
    // The client lookup is not kept in a member; filter() reads it through client().
    placeLookup(grid,
                row,
                clientLookup(QStringLiteral("btDelN_KLIENTS"),
                             core::BlankItem::First,
                             reference::loadClients),
                QStringLiteral("Klients"));
    m_group = placeLookup(
            grid, row, lookupOf(QStringLiteral("N_PRGRUPA")), QStringLiteral("Darbības tips"));
    m_responsible = placeLookup(grid,
                                row,
                                lookupOf(QStringLiteral("N_ATBILDIGAIS")),
                                QStringLiteral("Lietas atbildīgais"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("edDarbaApraksts"));
    grid->addWidget(new QLabel(QStringLiteral("Darba apraksts"), this), row, 0);
    grid->addWidget(m_text, row++, 1, 1, 2);
    QGroupBox *b1 = nullptr, *b2 = nullptr;
    m_invoiced = radioGroup(QStringLiteral("rdRekins"),
                            QStringLiteral("Rēķins"),
                            {QStringLiteral("Visi"),
                             QStringLiteral("Tikai bez rēķina"),
                             QStringLiteral("Tikai ar rēķinu")},
                            this,
                            &b1);
    m_excluded = radioGroup(QStringLiteral("rdNeieklautRekina"),
                            QStringLiteral("Neiekļauts rēķinā"),
                            {QStringLiteral("Visi"),
                             QStringLiteral("Tikai bez neiekļauts rēķinā"),
                             QStringLiteral("Tikai neiekļauts rēķinā")},
                            this,
                            &b2);
    auto *radios = new QHBoxLayout;
    radios->addWidget(b1);
    radios->addWidget(b2);
    grid->addLayout(radios, row++, 0, 1, 3);
    grid->addWidget(selectButton(QStringLiteral("btAtlasit")), row, 2);

    setQuickPeriods(journal::quickPeriodCaptions(), journal::quickPeriod);
    // Restoring comes last, after every named widget and the quick periods are in place.
    restoreChoices();
}

To_zurnalsFiltrs::~To_zurnalsFiltrs()
{
    keepChoices();
    if (o_zurnalsFiltrs == this)
        o_zurnalsFiltrs = nullptr;
}

journal::JournalFilter To_zurnalsFiltrs::filter() const
{
    journal::JournalFilter f;
    f.from = periodFrom();
    f.to = periodTo();
    // core::selectedKey() gives each lookup combo's chosen key; the client comes through the base
    // class's client().
    f.agent = core::selectedKey(m_agent);
    f.client = client();
    f.serviceGroup = core::selectedKey(m_group);
    f.responsible = core::selectedKey(m_responsible);
    // Button ids equal item indexes, so the first item maps to the Choice whose value is 0, and
    // the next two to the values 1 and 2.
    f.invoiced = journal::JournalFilter::Choice(m_invoiced->checkedId());
    f.excluded = journal::JournalFilter::Choice(m_excluded->checkedId());
    f.description = m_text->text();
    return f;
}

void To_zurnalsFiltrs::reloadLookups()
{
    // The base class reloads its own lookups first. Both employee combos then take the one list
    // read once from the session's transaction, and the service group combo takes its own list.
    core::SelectionDialog::reloadLookups();
    fb::Transaction &tran = session().CORVANTIS_DB_TRAN;
    const core::LookupItems agents = journal::filterEmployeeItems(tran);
    refill(m_agent, agents, core::BlankItem::First);
    refill(m_responsible, agents, core::BlankItem::First);
    refill(m_group, journal::filterServiceGroupItems(tran), core::BlankItem::First);
}
