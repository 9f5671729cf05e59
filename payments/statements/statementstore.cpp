#include "payments/statements/statementstore.h"

#include "platform/fb/database.h"

#include <QStringList>

namespace payments::statements {

core::BoundSql CandidateCondition(const QList<int> &candidates)
{
    core::BoundSql c;
    QList<fb::Sql> parts;
    for (int key : candidates) {
        const fb::Sql name = "KANDIDATS" + fb::Sql::number(parts.size() + 1);
        parts << " ISN=:" + name;
        c.values.insert(name.text(), key);
    }
    c.sql = " AND (" + fb::Sql::join(parts, " OR ") + " ) ";
    return c;
}

core::LookupItems pickClientItems(fb::Transaction &tran, const QList<int> &candidates, bool all)
{
    core::BoundSql sql;
    sql.add("SELECT N_KLIENTS.ISN, N_KLIENTS.GNOS FROM N_KLIENTS WHERE N_KLIENTS.ISN>1");
    if (!all)
        sql.add(CandidateCondition(candidates));
    sql.add(" ORDER BY N_KLIENTS.GNOS ");
    return core::loadLookupItems(tran, sql.sql, sql.values);
}

QList<PickInvoice> pickOpenInvoices(fb::Transaction &tran, int client)
{
    // An invoice with no payment yet has no paid sum: it is open for its whole total.
    fb::Query q(tran,
                "SELECT ISN, NUMURS, DATUMS, KOPSUMMA FROM O_PAVOUT_HD WHERE "
                "O_PAVOUT_HD.KOPSUMMA-COALESCE(O_PAVOUT_HD.APMAKS_SUM,0)>0.005 AND "
                "O_PAVOUT_HD.ISKLIENTS=:ISKLIENTS  ORDER BY DATUMS DESCENDING");
    q.setParam(QStringLiteral("ISKLIENTS"), client);
    QList<PickInvoice> out;
    for (const fb::Query &row : q.rows())
        out.push_back({row.field(0).asInt(),
                       row.field(1).asString(),
                       row.field(2).asDate(),
                       row.field(3).asDouble()});
    return out;
}

} // namespace payments::statements
