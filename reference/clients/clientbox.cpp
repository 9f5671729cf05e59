/*
 * Reads every client once, by name then key, and builds the texts client boxes show, marking and
 * extending the names several clients share. clientItems does the reading; findClient,
 * clientBoxText and clientBoxItems choose between a client's bare name and its extended text.
 */
#include "reference/clients/clientbox.h"

#include "core/session/mainformdati.h"
#include "platform/fb/dataset.h"

#include <QHash>
#include <QStringList>

namespace reference {

ClientItems clientItems(core::TMainFormDati &session)
{
    ClientItems items;
    fb::Query q(session.CORVANTIS_DB_TRAN,
                "SELECT N_KLIENTS.ISN, N_KLIENTS.GNOS, N_KLIENTS.VALODA, N_KLIENTS.REGNR FROM "
                "N_KLIENTS ORDER BY N_KLIENTS.GNOS, N_KLIENTS.ISN");
    // Registration numbers run parallel to items by index and are needed only for the namesake
    // pass below.
    QStringList numbers;
    for (const fb::Query &row : q.rows()) {
        ClientItem item;
        item.isn = row.field(0).asInt();
        item.name = row.field(1).asString();
        // No language, no empty brackets: "Nav noteikts", not "Nav noteikts ()".
        const QString language = row.field(2).asString().trimmed();
        item.text = language.isEmpty()
                            ? item.name
                            : item.name + QStringLiteral(" (") + language + QLatin1Char(')');
        items << item;
        numbers << row.field(3).asString().trimmed();
    }
    // What tells namesakes apart: the registration number where it is the client's own.
    QHash<QString, int> sameName, sameNumber;
    for (qsizetype i = 0; i < items.size(); ++i) {
        ++sameName[items[i].name];
        // The QChar(0) separator keeps name and number apart, so "AB" with "1" and "A" with "B1"
        // are counted separately.
        ++sameNumber[items[i].name + QChar(0) + numbers[i]];
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        ClientItem &item = items[i];
        if (sameName.value(item.name) < 2)
            continue;
        item.namesake = true;
        const QString &number = numbers[i];
        // Example: three "Alfa" clients, keys 3 and 7 with number 111 and key 9 with 222, get ",
        // klients nr. 3", ", klients nr. 7" and ", reģ. nr. 222" after their text.
        item.text += !number.isEmpty() && sameNumber.value(item.name + QChar(0) + number) == 1
                             ? QStringLiteral(", reģ. nr. ") + number
                             : QStringLiteral(", klients nr. ") + QString::number(item.isn);
    }
    return items;
}

const ClientItem *findClient(const ClientItems &items, int isn)
{
    for (const ClientItem &item : items)
        if (item.isn == isn)
            return &item;
    return nullptr;
}

QString clientBoxText(const ClientItems &items, int isn)
{
    const ClientItem *item = findClient(items, isn);
    if (!item)
        return QString();
    return item->namesake ? item->text : item->name;
}

core::LookupItems clientBoxItems(core::TMainFormDati &session)
{
    // The transaction is started here because clientItems opens its query without doing so.
    session.CORVANTIS_DB_TRAN.startIfNeeded();
    const ClientItems clients = clientItems(session);
    core::LookupItems items;
    items.reserve(clients.size());
    for (const ClientItem &c : clients)
        items.append({c.isn, c.namesake ? c.text : c.name});
    return items;
}

} // namespace reference
