#pragma once

#include "core/procs/sortorders.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace core {
class TMainFormDati;
}

namespace fb {
class DataSet;
}

namespace reference {

// The letter tabs: 0 is "*", 1 to 26 "A" to "Z".
constexpr int ClientLetterTabCount = 27;
QString clientLetterCaption(int tab);
// A letter tab's choice: the tab and the capitals the names it lists begin with (none for "*").
struct ClientLetters
{
    int tab = 0;
    QStringList letters;

    bool isEmpty() const { return letters.isEmpty(); }
    // Whether the tab lists names beginning with this capital.
    bool admits(const QString &capital) const { return letters.contains(capital); }
};
// The choice of a tab; "*" for a tab outside 0-26.
ClientLetters clientLetterChoice(int tab);
// The condition the choice puts on the list; empty for "*".
fb::Sql clientLetterCondition(const ClientLetters &choice);

// The list's orders by column title: by code, else by name. A stored order is used only when it
// is one the list itself writes; anything else gives the name order.
const core::SortOrders &clientSortOrders();
fb::Sql clientListSql(const ClientLetters &letters, const QString &sortOrder);

// Stage 1 and 2 of the search, in the list's rows: the first row whose code begins with the
// first six characters of the text (case-sensitive), else whose name begins with the text in any
// case; -1 when neither.
int findClientRow(const fb::DataSet &list, const QString &text, int codeLength = 6);

// The keys of the clients whose name contains the text, letters a-z taken in capitals, in the
// database's order.
QVector<int> clientsContaining(core::TMainFormDati &session, const QString &text);
// The quick search's fallback: the first client in the database's order whose name contains the
// text; 0 when none.
int firstClientContaining(core::TMainFormDati &session, const QString &text);

// The search's match list and its continue: positioned on the first match after a search; each
// advance moves one on, and the advance past the last one stands on the last and rewinds.
class ClientMatches
{
public:
    void reset(QVector<int> keys)
    {
        m_keys = std::move(keys);
        m_pos = 0;
    }
    bool isEmpty() const { return m_keys.isEmpty(); }
    int current() const { return m_keys.value(m_pos); }
    // The key to show next.
    int advance();

private:
    QVector<int> m_keys;
    int m_pos = 0;
};

} // namespace reference
