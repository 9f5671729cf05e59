/*
 * Shows one of the classifier's reference tables in a list window, chosen through setTableName,
 * and leaves the list statements and the edit and delete rules to reference::Classifier. The tool
 * buttons, grid and quick search are set up once in the constructor. beforeActivation applies the
 * table's caption and search column, refreshList reopens MainSql with the table's statement, and
 * editorWindow picks the editor that belongs to the table. While no table is set, activation,
 * refresh and delete do nothing.
 */
#include "reference/classifier/klasifikators.h"

#include "core/session/mainformdati.h"
#include "core/ui/singleinstance.h"
#include "reference/classifier/n_agentsedit.h"
#include "reference/classifier/n_apmveidsedit.h"
#include "reference/classifier/n_bankaedit.h"
#include "reference/classifier/n_klgrupaedit.h"
#include "reference/classifier/n_usergroupedit.h"

#include <QTableView>
#include <QToolButton>

// Starts as nullptr; nothing in this file assigns it.
TKlasifikators *Klasifikators = nullptr;

// Uses the session that core::sessionOf returns.
TKlasifikators::TKlasifikators(QWidget *owner)
    : TKlasifikators(core::sessionOf(), owner)
{}

TKlasifikators::TKlasifikators(core::TMainFormDati &session, QWidget *owner)
    : ListWindow(
            session, owner, QStringLiteral("Klasifikators"), QStringLiteral("Saraksta virsraksts"))
    , m_logic(session)
    , MainSql(session.CORVANTIS_DB_TRAN)
{
    addToolButton(Role::New,
                  QStringLiteral("NewN_KLIENT"),
                  QStringLiteral("Jauns"),
                  QStringLiteral("Jauns ieraksts"),
                  QStyle::SP_FileIcon);
    addToolButton(Role::Copy,
                  QStringLiteral("btKope"),
                  QStringLiteral("Kopēt"),
                  QStringLiteral("Kopēt esošos datus jaunam ierakstam (ne visiem sarakstiem)"),
                  QStyle::SP_FileDialogNewFolder);
    addToolButton(Role::Edit,
                  QStringLiteral("EditN_KLIENT"),
                  QStringLiteral("Labot"),
                  QStringLiteral("Ieraksta rekvizīti"),
                  QStyle::SP_FileDialogDetailedView);
    addToolButton(Role::Delete,
                  QStringLiteral("Dzest"),
                  QStringLiteral("Dzēst"),
                  QStringLiteral("Dzēst ierakstu"),
                  QStyle::SP_TrashIcon);
    addToolButton(Role::Close,
                  QStringLiteral("Atlikt"),
                  QStringLiteral("Aizvērt"),
                  QStringLiteral("Aizvērt logu"),
                  QStyle::SP_DialogCloseButton);
    // Quick search starts on GNOS; beforeActivation switches it to the current table's search
    // column.
    setList(&MainSql, QStringLiteral("grdSaraksts"));
    addQuickSearch(
            QStringLiteral("Ātrā meklēšana"), QStringLiteral("shKlienti"), QStringLiteral("GNOS"));
    setKeepBelowMainStrip(true);
    resize(682, 503);
}

void TKlasifikators::setTableName(const QString &name)
{
    const reference::ClassifierTable *t = reference::Classifier::table(name);
    if (!t) {
        qWarning("Klasifikators: no list for table %s", qPrintable(name));
        return;
    }
    // A pointer comparison is enough, because every table is an entry of the one static list.
    const bool changed = t != m_table;
    m_table = t;
    // The main menu shows the open window for another table.
    if (changed && isVisible())
        reactivate();
}

void TKlasifikators::beforeActivation()
{
    if (!m_table)
        return;
    setWindowTitle(m_table->caption);
    setSearchColumn(m_table->searchField);
}

void TKlasifikators::refreshList()
{
    if (!m_table)
        return;
    // The data set is closed before its statement and parameters change and reopened after; the
    // grid's columns are then set to match the table.
    MainSql.close();
    const core::BoundSql list = m_logic.listSql(*m_table);
    MainSql.setSelectSql(list.sql);
    // Each bound value of the statement becomes a named parameter; the statements of tables other
    // than agents bind none.
    for (auto it = list.values.begin(); it != list.values.end(); ++it)
        MainSql.setParam(it.key(), it.value());
    MainSql.open();
    setColumns(m_table->fields, m_table->titles, m_table->widths);
}

void TKlasifikators::RefreshReferenceList()
{
    refreshKeepingRow();
}

QWidget *TKlasifikators::editorWindow()
{
    // An unknown or unset table name gives nullptr.
    const QString name = tableName();
    if (name == QLatin1String("N_AGENTS"))
        return core::ensureInstance(n_agentsEdit, session(), this);
    if (name == QLatin1String("N_BANKA"))
        return core::ensureInstance(n_bankaEdit, session(), this);
    if (name == QLatin1String("N_KLGRUPA"))
        return core::ensureInstance(n_klgrupaEdit, session(), this);
    if (name == QLatin1String("N_APMVEIDS"))
        return core::ensureInstance(n_apmveidsEdit, session(), this);
    if (name == QLatin1String("N_USERGROUP"))
        return core::ensureInstance(n_usergroupEdit, session(), this);
    return nullptr;
}

bool TKlasifikators::mayEdit(int isn)
{
    return reference::Classifier::mayEdit(isn);
}

void TKlasifikators::deleteClicked()
{
    if (!m_table)
        return;
    // With isn 0 no fields are read, and deleteRow refuses.
    const int isn = currentIsn();
    QString name;
    if (isn != 0) {
        // Agents are named from UZVARDS and VARDS, the other tables from GNOS; only the fields
        // rowName uses are read.
        const bool agents = tableName() == QLatin1String("N_AGENTS");
        name = reference::Classifier::rowName(
                *m_table,
                agents ? QString() : MainSql.field(QStringLiteral("GNOS")).asString(),
                agents ? MainSql.field(QStringLiteral("UZVARDS")).asString() : QString(),
                agents ? MainSql.field(QStringLiteral("VARDS")).asString() : QString());
    }
    // The list is rebuilt only after a real delete, keeping the row position.
    if (m_logic.deleteRow(*m_table, isn, name))
        RefreshReferenceList();
}
