#include "reference/clients/clientsearch.h"

#include "core/session/mainformdati.h"
#include "core/ui/quicksearch.h"
#include "platform/fb/dataset.h"

namespace reference {

namespace {

struct LetterTab
{
    const char16_t *letters;
    const char16_t *condition;
};

const LetterTab Tabs[ClientLetterTabCount] = {
        {u"", u""},
        {u"AĀ", u"GNOS LIKE 'A%' OR GNOS LIKE 'Ā%'"},
        {u"B", u"GNOS LIKE 'B%'"},
        {u"CČ", u"GNOS LIKE 'C%' OR GNOS LIKE 'Č%'"},
        {u"D", u"GNOS LIKE 'D%'"},
        {u"EĒ", u"GNOS LIKE 'E%' OR GNOS LIKE 'Ē%'"},
        {u"F", u"GNOS LIKE 'F%'"},
        {u"GĢ", u"GNOS LIKE 'G%' OR GNOS LIKE 'Ģ%'"},
        {u"H", u"GNOS LIKE 'H%'"},
        {u"IĪ", u"GNOS LIKE 'I%' OR GNOS LIKE 'Ī%'"},
        {u"J", u"GNOS LIKE 'J%'"},
        {u"KĶ", u"GNOS LIKE 'K%' OR GNOS LIKE 'Ķ%'"},
        {u"LĻ", u"GNOS LIKE 'L%' OR GNOS LIKE 'Ļ%'"},
        {u"M", u"GNOS LIKE 'M%'"},
        {u"NŅ", u"GNOS LIKE 'N%' OR GNOS LIKE 'Ņ%'"},
        {u"O", u"GNOS LIKE 'O%'"},
        {u"P", u"GNOS LIKE 'P%'"},
        {u"Q", u"GNOS LIKE 'Q%'"},
        {u"R", u"GNOS LIKE 'R%'"},
        {u"SŠ", u"GNOS LIKE 'S%' OR GNOS LIKE 'Š%'"},
        {u"T", u"GNOS LIKE 'T%'"},
        {u"UŪ", u"GNOS LIKE 'U%' OR GNOS LIKE 'Ū%'"},
        {u"V", u"GNOS LIKE 'V%'"},
        {u"W", u"GNOS LIKE 'W%'"},
        {u"X", u"GNOS LIKE 'X%'"},
        {u"Y", u"GNOS LIKE 'Y%'"},
        {u"ZŽ", u"GNOS LIKE 'Z%' OR GNOS LIKE 'Ž%'"},
};

} // namespace

QString clientLetterCaption(int tab)
{
    if (tab <= 0 || tab >= ClientLetterTabCount)
        return QStringLiteral("*");
    return QString(QChar(u'A' + tab - 1));
}

ClientLetters clientLetterChoice(int tab)
{
    ClientLetters choice;
    if (tab <= 0 || tab >= ClientLetterTabCount)
        return choice;
    choice.tab = tab;
    for (const QChar c : QString::fromUtf16(Tabs[tab].letters))
        choice.letters << QString(c);
    return choice;
}

QString clientLetterCondition(const ClientLetters &choice)
{
    if (choice.tab <= 0 || choice.tab >= ClientLetterTabCount)
        return QString();
    return QString::fromUtf16(Tabs[choice.tab].condition);
}

const core::SortOrders &clientSortOrders()
{
    static const core::SortOrders orders{.rows = {{"GNOS", " GNOS "}, {"IDKODS", " IDKODS "}},
                                         .fallback = " N_KLIENTS.GNOS ",
                                         .otherFields = " GNOS "};
    return orders;
}

QString clientListSql(const ClientLetters &letters, const QString &sortOrder)
{
    QString sql = QStringLiteral(
            "SELECT N_KLIENTS.ISN, N_KLIENTS.GNOS, N_KLIENTS.IDKODS, N_KLIENTS.JURIDADRESE, "
            "N_KLIENTS.REGNR, N_KLIENTS.VALODA, N_AGENTS.UZVARDS, N_AGENTS.VARDS, "
            "N_KLIENTS.IEVDAT_NEW, N_KLIENTS.IEVDAT_EDIT FROM N_KLIENTS LEFT OUTER JOIN N_AGENTS "
            "ON (N_KLIENTS.ISAGENTS = N_AGENTS.ISN) ");
    // The tab's condition is one of the fixed texts above.
    const QString letterFilter = clientLetterCondition(letters);
    if (!letterFilter.isEmpty())
        sql += QStringLiteral(" WHERE ( ") + letterFilter + QStringLiteral(" ) ");
    return sql + QStringLiteral(" ORDER BY ") + clientSortOrders().fromStored(sortOrder);
}

int findClientRow(const fb::DataSet &list, const QString &text, int codeLength)
{
    const int byCode = core::findPrefixRow(list,
                                           list.fieldIndex(QStringLiteral("IDKODS")),
                                           codeLength > 0 ? text.left(codeLength) : text);
    if (byCode >= 0)
        return byCode;
    return core::findPrefixRow(
            list, list.fieldIndex(QStringLiteral("GNOS")), text, Qt::CaseInsensitive);
}

QVector<int> clientsContaining(core::TMainFormDati &session, const QString &text)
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
