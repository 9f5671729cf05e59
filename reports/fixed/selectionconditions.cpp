#include "reports/fixed/selectionconditions.h"

KeySelection BuildListCondition(bool opened,
                                const QList<int> &keys,
                                const QStringList &names,
                                const QList<int> &markOrder)
{
    KeySelection out;
    out.opened = opened;
    if (!opened)
        return out;
    const int n = int(keys.size());
    QList<bool> marked(n, false);
    int s = 0;
    for (int row : markOrder)
        if (row >= 0 && row < n && !marked[row]) {
            marked[row] = true;
            ++s;
        }
    if (s == n) {
        out.caption = QStringLiteral("Atlasīti visi");
        return out;
    }
    if (s > n / 2 && s > 1) {
        out.exclude = true;
        out.caption = QStringLiteral("Nav :");
        for (int row = 0; row < n; ++row)
            if (!marked[row]) {
                out.keys << keys[row];
                out.caption += QLatin1Char(',') + names.value(row).trimmed();
            }
    } else {
        QList<bool> seen(n, false);
        for (int row : markOrder) {
            if (row < 0 || row >= n || seen[row])
                continue;
            seen[row] = true;
            if (!out.keys.isEmpty())
                out.caption += QLatin1Char(',');
            out.keys << keys[row];
            out.caption += names.value(row).trimmed();
        }
    }
    if (out.caption.size() > 250)
        out.caption.truncate(250);
    return out;
}

namespace {

QString joinKeys(const QList<int> &keys, qsizetype from, qsizetype count)
{
    QString text;
    for (qsizetype i = from; i < from + count && i < keys.size(); ++i) {
        if (i > from)
            text += QLatin1Char(',');
        text += QString::number(keys[i]);
    }
    return text;
}

} // namespace

QString KeyListCondition(const QString &column, const QList<int> &keys, bool exclude)
{
    if (keys.isEmpty())
        return {};
    const QString op = exclude ? QStringLiteral(" NOT IN(") : QStringLiteral(" IN(");
    if (keys.size() <= MaxInListKeys)
        return QLatin1Char(' ') + column + op + joinKeys(keys, 0, keys.size())
               + QStringLiteral(") ");
    QStringList parts;
    for (qsizetype from = 0; from < keys.size(); from += MaxInListKeys)
        parts << column + op + joinKeys(keys, from, MaxInListKeys) + QLatin1Char(')');
    return QStringLiteral(" ( ")
           + parts.join(exclude ? QStringLiteral(" AND ") : QStringLiteral(" OR "))
           + QStringLiteral(" ) ");
}

QString ConditionText(const QString &column, const KeySelection &selection)
{
    if (selection.keys.isEmpty())
        return {};
    if (!selection.exclude && selection.keys.size() == 1)
        return QLatin1Char(' ') + column + QLatin1Char('=') + QString::number(selection.keys[0])
               + QLatin1Char(' ');
    return KeyListCondition(column, selection.keys, selection.exclude);
}

void SelectionConditions::setClients(const KeySelection &s)
{
    ClientCaption = s.caption;
    ClientCondition = ConditionText(QStringLiteral("ISKLIENTS"), s);
    ClientKeyCondition = ConditionText(QStringLiteral("N_KLIENTS.ISN"), s);
    InvoiceClientCondition = ConditionText(QStringLiteral("O_PAVOUT_HD.ISKLIENTS"), s);
    JournalClientCondition = ConditionText(QStringLiteral("O_ZURNALS.ISKLIENTS"), s);
}

void SelectionConditions::setGroups(const KeySelection &s)
{
    GroupCaption = s.caption;
    GroupCondition = ConditionText(QStringLiteral("ISKLGRUPA"), s);
}

void SelectionConditions::setAgents(const KeySelection &s)
{
    AgentCaption = s.caption;
    AgentCondition = ConditionText(QStringLiteral("ISAGENTS"), s);
    JournalAgentCondition = ConditionText(QStringLiteral("O_ZURNALS.ISAGENTS"), s);
}
