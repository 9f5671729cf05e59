#include "core/procs/defaultrows.h"

#include "core/session/mainformdati.h"
#include "platform/dialogs.h"
#include "platform/fb/database.h"

namespace core {

const QList<fb::Sql> &defaultRowTables()
{
    static const QList<fb::Sql> tables = {
            "N_USERGROUP",
            "N_AGENTS",
            "N_BANKA",
            "N_APMVEIDS",
            "N_KLGRUPA",
            "N_KLIENTS",
            "N_PRGRUPA",
            "N_PRECE",
            "N_NODALA",
            "N_LIETA",
            "N_LIGUMS",
    };
    return tables;
}

namespace {

fb::Sql insertTail(const QString &table)
{
    if (table == QLatin1String("N_AGENTS"))
        return " (UZVARDS, VARDS, AMATS) VALUES (:UZVARDS, :VARDS, 'Nav noteikts')";
    if (table == QLatin1String("N_PRECE"))
        return " (GNOS, ISPRGRUPA) VALUES (:GNOS, 1)";
    if (table == QLatin1String("N_LIETA"))
        return " (GNOS, ISKLIENTS, ISAGENTS) VALUES (:GNOS, 1, 1)";
    if (table == QLatin1String("N_LIGUMS"))
        return " (GNOS, ISKLIENTS, DATUMS, NUMURS) VALUES (:GNOS, 1, '01.01.1900', '000')";
    return " (GNOS) VALUES (:GNOS)";
}

} // namespace

void EnsureDefaultRow(TMainFormDati &session, const QString &table)
{
    const QString name = table.toUpper();
    // A name of the list above, never the caller's text.
    const std::optional<fb::Sql> listed = fb::Sql::listed(name, core::defaultRowTables());
    if (!listed)
        throw fb::DbError(QStringLiteral("No placeholder row for table ") + table);
    const fb::Sql &sqlName = *listed;
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    fb::Query present(tran, "SELECT ISN FROM " + sqlName + " WHERE ISN=1");
    present.open();
    if (!present.eof())
        return;
    present.close();

    // The insert and its renumbering stand or fall together, so a renumbering that fails (another
    // workstation made key 1 meanwhile) leaves no second placeholder behind.
    fb::ChangeUnit unit(tran);
    int inserted = 0;
    try {
        fb::Query insert(tran, "INSERT INTO " + sqlName + insertTail(name) + " RETURNING ISN");
        if (insert.hasParam(QStringLiteral("GNOS")))
            insert.setParam(QStringLiteral("GNOS"), QStringLiteral("Nav noteikts"));
        if (insert.hasParam(QStringLiteral("UZVARDS"))) {
            insert.setParam(QStringLiteral("UZVARDS"), QStringLiteral("Nav"));
            insert.setParam(QStringLiteral("VARDS"), QStringLiteral("noteikts"));
        }
        insert.exec();
        inserted = insert.field(QStringLiteral("ISN")).asInt();
    } catch (const fb::DbError &error) {
        unit.rollback();
        // A plain box with the database's message alone.
        platform::showError(platform::dialogs(), {}, error, platform::DialogIcon::None);
        return;
    }
    // Only the row inserted here becomes the placeholder, never another row of the same name.
    if (inserted > 0 && inserted != 1) {
        fb::Query renumber(tran, "UPDATE " + sqlName + " SET ISN=1 WHERE ISN=:ISN");
        renumber.setParam(QStringLiteral("ISN"), inserted);
        renumber.exec();
    }
    unit.commit(false);
}

void EnsureDefaultRows(TMainFormDati &session)
{
    for (const fb::Sql &table : core::defaultRowTables())
        EnsureDefaultRow(session, table.text());
}

} // namespace core
