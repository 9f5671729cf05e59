/*
 * Supports the client list and its search: letter tabs pick a name condition from a fixed table,
 * and clientListSql joins each client to its agent and adds that condition and a sort order. The
 * search finds a row by code or name prefix before falling back to database CONTAINING queries,
 * and ClientMatches steps through the keys such a query returned.
 */
#include "reference/clients/clientsearch.h"

#include "core/session/mainformdati.h"
#include "core/ui/quicksearch.h"
#include "platform/fb/dataset.h"

namespace reference {

namespace {

// One tab: the initial letters its names may begin with, Latvian long and accented forms included,
// and the SQL condition on GNOS that selects them.
struct LetterTab
{
    const char16_t *letters;
    fb::Sql condition;
};

// Indexed by tab number; entry 0, for "*", has no letters and an empty condition.
const LetterTab Tabs[ClientLetterTabCount] = {
        {u"", ""},
        {u"AĀ", "GNOS LIKE 'A%' OR GNOS LIKE 'Ā%'"},
        {u"B", "GNOS LIKE 'B%'"},
        {u"CČ", "GNOS LIKE 'C%' OR GNOS LIKE 'Č%'"},
        {u"D", "GNOS LIKE 'D%'"},
        {u"EĒ", "GNOS LIKE 'E%' OR GNOS LIKE 'Ē%'"},
        {u"F", "GNOS LIKE 'F%'"},
        {u"GĢ", "GNOS LIKE 'G%' OR GNOS LIKE 'Ģ%'"},
        {u"H", "GNOS LIKE 'H%'"},
        {u"IĪ", "GNOS LIKE 'I%' OR GNOS LIKE 'Ī%'"},
        {u"J", "GNOS LIKE 'J%'"},
        {u"KĶ", "GNOS LIKE 'K%' OR GNOS LIKE 'Ķ%'"},
        {u"LĻ", "GNOS LIKE 'L%' OR GNOS LIKE 'Ļ%'"},
        {u"M", "GNOS LIKE 'M%'"},
        {u"NŅ", "GNOS LIKE 'N%' OR GNOS LIKE 'Ņ%'"},
        {u"O", "GNOS LIKE 'O%'"},
        {u"P", "GNOS LIKE 'P%'"},
        {u"Q", "GNOS LIKE 'Q%'"},
        {u"R", "GNOS LIKE 'R%'"},
        {u"SŠ", "GNOS LIKE 'S%' OR GNOS LIKE 'Š%'"},
        {u"T", "GNOS LIKE 'T%'"},
        {u"UŪ", "GNOS LIKE 'U%' OR GNOS LIKE 'Ū%'"},
        {u"V", "GNOS LIKE 'V%'"},
        {u"W", "GNOS LIKE 'W%'"},
        {u"X", "GNOS LIKE 'X%'"},
        {u"Y", "GNOS LIKE 'Y%'"},
        {u"ZŽ", "GNOS LIKE 'Z%' OR GNOS LIKE 'Ž%'"},
};

} // namespace

QString clientLetterCaption(int tab)
{
    // The caption is the plain Latin letter, so tab 3 shows "C" although it lists "Č" names too.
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
    // Each UTF-16 unit becomes one string: tab 3 gives ["C", "Č"].
    for (const QChar c : QString::fromUtf16(Tabs[tab].letters))
        choice.letters << QString(c);
    return choice;
}

fb::Sql clientLetterCondition(const ClientLetters &choice)
{
    if (choice.tab <= 0 || choice.tab >= ClientLetterTabCount)
        return {};
    return Tabs[choice.tab].condition;
}

const core::SortOrders &clientSortOrders()
{
    static const core::SortOrders orders{.rows = {{"GNOS", " GNOS "}, {"IDKODS", " IDKODS "}},
                                         .fallback = " N_KLIENTS.GNOS ",
                                         .otherFields = " GNOS "};
    return orders;
}

fb::Sql clientListSql(const ClientLetters &letters, const QString &sortOrder)
{
    // The LEFT OUTER JOIN keeps clients with no agent, their UZVARDS and VARDS null.
    fb::Sql sql
            = "SELECT N_KLIENTS.ISN, N_KLIENTS.GNOS, N_KLIENTS.IDKODS, N_KLIENTS.JURIDADRESE, "
              "N_KLIENTS.REGNR, N_KLIENTS.VALODA, N_AGENTS.UZVARDS, N_AGENTS.VARDS, "
              "N_KLIENTS.IEVDAT_NEW, N_KLIENTS.IEVDAT_EDIT FROM N_KLIENTS LEFT OUTER JOIN N_AGENTS "
              "ON (N_KLIENTS.ISAGENTS = N_AGENTS.ISN) ";
    const fb::Sql letterFilter = clientLetterCondition(letters);
    // The filter is wrapped in parentheses so its OR of two LIKEs stays together.
    if (!letterFilter.isEmpty())
        sql += " WHERE ( " + letterFilter + " ) ";
    return sql + " ORDER BY " + clientSortOrders().fromStored(sortOrder);
}

int findClientRow(const fb::DataSet &list, const QString &text, int codeLength)
{
    // With the default length 6, "1234567" looks for codes beginning "123456"; a length of 0 or
    // less uses the whole text.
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
    // Only ASCII a-z is raised here; letters such as "č" stay as typed while the query compares
    // against UPPER(GNOS).
    QString upper = text;
    for (QChar &c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    fb::Query q(tran, "SELECT ISN FROM N_KLIENTS WHERE UPPER(GNOS) CONTAINING :T");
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
    fb::Query q(tran, "SELECT ISN FROM N_KLIENTS WHERE GNOS CONTAINING :LAUKS");
    q.setParam(QStringLiteral("LAUKS"), text);
    q.open();
    // Key 0 stands for no match.
    return q.eof() ? 0 : q.field(0).asInt();
}

// Keys [5, 8, 9] at position 0 give 8, then 9, then 9 again with the position reset to 0, then 8;
// an empty list gives 0.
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
