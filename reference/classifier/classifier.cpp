/*
 * Holds the fixed description of the five reference tables and the rules the list window applies
 * to them, without widgets. tables builds the list once and table looks entries up by name;
 * listSql, rowName and deleteRow branch on N_AGENTS or N_BANKA for the cases that differ.
 * deleteRow runs its refusals and question through the platform dialogs and its query in the
 * session's database transaction, and hands the delete itself to core::deleteWithAudit.
 */
#include "reference/classifier/classifier.h"

#include "core/procs/agentlist.h"
#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "core/ui/recordeditor.h"
#include "platform/dialogs.h"

namespace reference {

namespace {

QList<ClassifierTable> makeTables()
{
    // The four tables other than N_AGENTS share one GNOS column with the same title, a width of
    // 400, and quick search on GNOS.
    const QStringList name{QStringLiteral("GNOS")};
    const QStringList nameTitle{QStringLiteral("Nosaukums")};
    const QList<int> nameWidth{400};
    const QString gnos = QStringLiteral("GNOS");
    // Each entry follows ClassifierTable's field order: name, caption, right code, columns,
    // titles, widths, search column. The columns, titles and widths lists run in parallel, index
    // by index.
    return {
            {"N_AGENTS",
             QStringLiteral("Partneri/darbinieki"),
             QString::fromLatin1(core::rights::Partneri),
             {QStringLiteral("UZVARDS"),
              QStringLiteral("VARDS"),
              QStringLiteral("AMATS"),
              QStringLiteral("BLOKETS")},
             {QStringLiteral("Uzvārds"),
              QStringLiteral("Vārds"),
              QStringLiteral("Amats"),
              QStringLiteral("Neakt.")},
             {130, 130, 200, 40},
             QStringLiteral("UZVARDS")},
            {"N_BANKA",
             QStringLiteral("Banku saraksts"),
             QString::fromLatin1(core::rights::Bankas),
             name,
             nameTitle,
             nameWidth,
             gnos},
            {"N_KLGRUPA",
             QStringLiteral("Klientu grupas"),
             QString::fromLatin1(core::rights::KlientuGrupas),
             name,
             nameTitle,
             nameWidth,
             gnos},
            {"N_APMVEIDS",
             QStringLiteral("Apmaksu veidi"),
             QString::fromLatin1(core::rights::ApmaksuVeidi),
             name,
             nameTitle,
             nameWidth,
             gnos},
            {"N_USERGROUP",
             QStringLiteral("Lietotāju grupas"),
             QString::fromLatin1(core::rights::LietotajuGrupas),
             name,
             nameTitle,
             nameWidth,
             gnos},
    };
}

} // namespace

Classifier::Classifier(core::TMainFormDati &session)
    : m_session(session)
{}

const QList<ClassifierTable> &Classifier::tables()
{
    // A function-local static is built on the first call and lives until the program ends, so the
    // pointers table returns stay valid.
    static const QList<ClassifierTable> all = makeTables();
    return all;
}

const ClassifierTable *Classifier::table(const QString &name)
{
    // A linear search over the five entries, with an exact, case-sensitive match on the name.
    for (const ClassifierTable &t : tables())
        if (t.name.text() == name)
            return &t;
    return nullptr;
}

core::BoundSql Classifier::listSql(const ClassifierTable &table) const
{
    // The table's name is a literal of the list above, never a caller's text.
    if (table.name == "N_AGENTS") {
        // ISN 1 is kept out of every list; for agents the visibility condition is appended before
        // the ordering.
        core::BoundSql sql{"SELECT * FROM N_AGENTS WHERE ISN!=1 ", {}};
        sql.add(core::visibleAgentsCondition(
                core::parseVisibleAgentList(m_session.VisibleAgentList)));
        sql.add(" ORDER BY UZVARDS, VARDS");
        return sql;
    }
    // Other tables sort by GNOS and bind no values.
    return {"SELECT * FROM " + table.name + " WHERE ISN!=1 ORDER BY GNOS", {}};
}

QString Classifier::rowName(const ClassifierTable &table,
                            const QString &gnos,
                            const QString &surname,
                            const QString &firstName)
{
    // Agents are named as surname, a space, then first name; an empty first name leaves a trailing
    // space.
    if (table.name == "N_AGENTS")
        return surname + QLatin1Char(' ') + firstName;
    return gnos;
}

bool Classifier::mayEdit(int isn)
{
    // The refusal message is shown here, so callers only act on the returned false.
    if (isn == 1) {
        platform::dialogs().message(
                QStringLiteral("Tas ir sistēmas parametrs, labot nedrīkst !!!"));
        return false;
    }
    return true;
}

bool Classifier::deleteRow(const ClassifierTable &table, int isn, const QString &name)
{
    platform::Dialogs &dialogs = platform::dialogs();
    // Zero stands for no current row, as the list window passes it.
    if (isn == 0) {
        dialogs.message(QStringLiteral("Nav datu, ko dzēst !!!"));
        return false;
    }
    if (isn == 1) {
        dialogs.message(QStringLiteral("Šis ir sistēmas parametrs, dzēst nedrīkst !!!"));
        return false;
    }
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    // The bank check reads in the same transaction that the later delete uses.
    tran.startIfNeeded();
    if (table.name == "N_BANKA") {
        // At most ten clients whose ISBANKA is this bank are fetched for the message; any one of
        // them blocks the delete.
        fb::Query q(tran,
                    "SELECT FIRST 10 N_KLIENTS.GNOS, N_KLIENTS.ISBANKA FROM N_KLIENTS "
                    "WHERE N_KLIENTS.ISBANKA = :ISBANKA ORDER BY N_KLIENTS.GNOS");
        q.setParam(QStringLiteral("ISBANKA"), isn);
        QString names;
        for (const fb::Query &row : q.rows())
            names += row.field(0).asString() + QLatin1Char('\n');
        if (!names.isEmpty()) {
            dialogs.message(QStringLiteral("Dzēst nevar, šī banka piesaistīta pie sekojošiem "
                                           "klientiem (parāda pirmos 10):\n")
                            + names);
            return false;
        }
    }
    // The question comes after every refusal, so the user is never asked about a row that cannot
    // be deleted.
    if (!dialogs.question(QStringLiteral("Vai tiešām vēlaties dzēst ") + name
                          + QStringLiteral(" ?")))
        return false;
    // The message passed here is used when rows in related tables are found; the result says
    // whether the row was deleted.
    return core::deleteWithAudit(m_session,
                                 table.name,
                                 isn,
                                 name,
                                 QStringLiteral("Atrasti ieraksti saistītajās tabulās, dzēst "
                                                "nedrīkst !!! \n\n"));
}

} // namespace reference
