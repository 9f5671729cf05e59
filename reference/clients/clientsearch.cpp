#include "reference/clients/clientsearch.h"

#include "core/session/mainformdati.h"
#include "core/ui/quicksearch.h"
#include "platform/fb/dataset.h"

namespace reference {

namespace {

const char16_t *const TabConditions[ClientLetterTabCount] = {
        u"",
        u"GNOS LIKE 'A%' OR GNOS LIKE 'Ā%'",
        u"GNOS LIKE 'B%'",
        u"GNOS LIKE 'C%' OR GNOS LIKE 'Č%'",
        u"GNOS LIKE 'D%'",
        u"GNOS LIKE 'E%' OR GNOS LIKE 'Ē%'",
        u"GNOS LIKE 'F%'",
        u"GNOS LIKE 'G%' OR GNOS LIKE 'Ģ%'",
        u"GNOS LIKE 'H%'",
        u"GNOS LIKE 'I%' OR GNOS LIKE 'Ī%'",
        u"GNOS LIKE 'J%'",
        u"GNOS LIKE 'K%' OR GNOS LIKE 'Ķ%'",
        u"GNOS LIKE 'L%' OR GNOS LIKE 'Ļ%'",
        u"GNOS LIKE 'M%'",
        u"GNOS LIKE 'N%' OR GNOS LIKE 'Ņ%'",
        u"GNOS LIKE 'O%'",
        u"GNOS LIKE 'P%'",
        u"GNOS LIKE 'Q%'",
        u"GNOS LIKE 'R%'",
        u"GNOS LIKE 'S%' OR GNOS LIKE 'Š%'",
        u"GNOS LIKE 'T%'",
        u"GNOS LIKE 'U%' OR GNOS LIKE 'Ū%'",
        u"GNOS LIKE 'V%'",
        u"GNOS LIKE 'W%'",
        u"GNOS LIKE 'X%'",
        u"GNOS LIKE 'Y%'",
        u"GNOS LIKE 'Z%' OR GNOS LIKE 'Ž%'",
};

} // namespace

QString ClientLetterCaption(int tab)
{
    if (tab <= 0 || tab >= ClientLetterTabCount)
        return QStringLiteral("*");
    return QString(QChar(u'A' + tab - 1));
}

QString ClientLetterCondition(int tab)
{
    if (tab <= 0 || tab >= ClientLetterTabCount)
        return QString();
    return QString::fromUtf16(TabConditions[tab]);
}

const core::SortOrders &clientSortOrders()
{
    static const core::SortOrders orders{.rows = {{"GNOS", " GNOS "}, {"IDKODS", " IDKODS "}},
                                         .fallback = " N_KLIENTS.GNOS ",
                                         .otherFields = " GNOS "};
    return orders;
}

QString ClientListSql(const QString &letterFilter, const QString &sortOrder)
{
    QString sql = QStringLiteral(
            "SELECT N_KLIENTS.ISN, N_KLIENTS.GNOS, N_KLIENTS.IDKODS, N_KLIENTS.JURIDADRESE, "
            "N_KLIENTS.REGNR, N_KLIENTS.VALODA, N_AGENTS.UZVARDS, N_AGENTS.VARDS, "
            "N_KLIENTS.IEVDAT_NEW, N_KLIENTS.IEVDAT_EDIT FROM N_KLIENTS LEFT OUTER JOIN N_AGENTS "
            "ON (N_KLIENTS.ISAGENTS = N_AGENTS.ISN) ");
    if (!letterFilter.isEmpty())
        sql += QStringLiteral(" WHERE ( ") + letterFilter + QStringLiteral(" ) ");
    return sql + QStringLiteral(" ORDER BY ") + clientSortOrders().fromStored(sortOrder);
}

int FindClientRow(const fb::DataSet &list, const QString &text, int codeLength)
{
    const int byCode = core::findPrefixRow(list,
                                           list.fieldIndex(QStringLiteral("IDKODS")),
                                           codeLength > 0 ? text.left(codeLength) : text);
    if (byCode >= 0)
        return byCode;
    return core::findPrefixRow(
            list, list.fieldIndex(QStringLiteral("GNOS")), text, Qt::CaseInsensitive);
}

QVector<int> ClientsContaining(core::TMainFormDati &session, const QString &text)
{
    QString upper = text;
    for (QChar &c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    fb::Query q(tran, QStringLiteral("SELECT ISN FROM N_KLIENTS WHERE UPPER(GNOS) CONTAINING :T"));
    q.setParam(QStringLiteral("T"), upper);
    QVector<int> keys;
    for (const fb::Query &row : q.rows())
        keys << row.field(0).asInt();
    return keys;
}

int firstClientContaining(core::TMainFormDati &session, const QString &text)
{
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    fb::Query q(tran, QStringLiteral("SELECT ISN FROM N_KLIENTS WHERE GNOS CONTAINING :LAUKS"));
    q.setParam(QStringLiteral("LAUKS"), text);
    q.open();
    return q.eof() ? 0 : q.field(0).asInt();
}

int ClientMatches::advance()
{
    if (m_keys.isEmpty())
        return 0;
    if (m_pos + 1 < m_keys.size())
        return m_keys.at(++m_pos);
    const int last = m_keys.at(m_pos);
    m_pos = 0;
    return last;
}

} // namespace reference
