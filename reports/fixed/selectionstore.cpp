/*
 * Reads the lists for the fixed reports' selection dialog (clients, groups, agents) and the keys
 * of clients whose name contains a given text. The three list functions differ only in their
 * statement and column names. readRows turns any result into rows keyed by ISN.
 */
#include "reports/fixed/selectionstore.h"

#include "platform/fb/database.h"

namespace reports {

namespace {

// `shown` are the columns of the grid, `nameFields` make the name (joined with a blank, trimmed).
SelectionRows readRows(fb::Transaction &tran,
                       const fb::Sql &sql,
                       const QStringList &shown,
                       const QStringList &nameFields)
{
    fb::Query q(tran, sql);
    SelectionRows rows;
    // Each row reads ISN and every name in shown and nameFields by name, so each statement must
    // select all of them.
    for (const fb::Query &row : q.rows()) {
        SelectionRow r;
        r.isn = row.field(QStringLiteral("ISN")).asInt();
        for (const QString &f : shown)
            r.cells << row.field(f).asString();
        QStringList name;
        for (const QString &f : nameFields)
            name << row.field(f).asString();
        // The parts are joined with one blank and the ends are trimmed, so a surname X with an
        // empty first name gives "X", not "X ".
        r.name = name.join(QLatin1Char(' ')).trimmed();
        rows << r;
    }
    return rows;
}

} // namespace

SelectionRows selectionClients(fb::Transaction &tran)
{
    return readRows(tran,
                    "SELECT ISN, GNOS, ADRESE FROM N_KLIENTS ORDER BY GNOS",
                    {QStringLiteral("GNOS"), QStringLiteral("ADRESE")},
                    {QStringLiteral("GNOS")});
}

SelectionRows selectionGroups(fb::Transaction &tran)
{
    return readRows(tran,
                    "SELECT ISN, GNOS FROM N_KLGRUPA ORDER BY GNOS",
                    {QStringLiteral("GNOS")},
                    {QStringLiteral("GNOS")});
}

SelectionRows selectionAgents(fb::Transaction &tran)
{
    return readRows(tran,
                    "SELECT ISN, VARDS, UZVARDS FROM N_AGENTS ORDER BY UZVARDS, VARDS",
                    {QStringLiteral("UZVARDS"), QStringLiteral("VARDS")},
                    {QStringLiteral("UZVARDS"), QStringLiteral("VARDS")});
}

QList<int> clientsNamed(fb::Transaction &tran, const QString &text)
{
    fb::Query q(tran, "SELECT ISN FROM N_KLIENTS WHERE UPPER(GNOS) CONTAINING :TXT");
    // The text is bound as a parameter, not spliced into the statement, and both sides are
    // uppercased so case never decides a match.
    q.setParam(QStringLiteral("TXT"), text.toUpper());
    QList<int> keys;
    for (const fb::Query &row : q.rows())
        keys << row.field(0).asInt();
    return keys;
}

} // namespace reports
