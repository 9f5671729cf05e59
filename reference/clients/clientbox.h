#pragma once

#include "core/procs/lookupitems.h"

#include <QString>
#include <QVector>

namespace core {
class TMainFormDati;
}

namespace reference {

// One client of a client box: its key, its name and the text the box offers.
struct ClientItem
{
    int isn = 0;
    QString name;
    QString text;
    bool namesake = false; // another client has the same name
};
using ClientItems = QVector<ClientItem>;

// The client box's list, by name: every client as "name (language)", or the name alone without a
// language; a name several clients share is followed by ", reģ. nr. " and the registration
// number, or ", klients nr. " and the key where the number is missing or shared too.
ClientItems clientItems(core::TMainFormDati &session);
// Client `isn`'s item, or null.
const ClientItem *findClient(const ClientItems &items, int isn);
// The text the box shows for client `isn`: its name, or its item's text for a namesake.
QString clientBoxText(const ClientItems &items, int isn);
// The items of a list box of clients (an invoice's, a payment's), by name: each client as the
// journal's box shows it once chosen (clientBoxText), so that namesakes are told apart.
core::LookupItems clientBoxItems(core::TMainFormDati &session);

} // namespace reference
