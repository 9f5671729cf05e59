#pragma once

#include "core/procs/lookupitems.h"

class QComboBox;

namespace core {

// Refilling a look-up box is no choice of the user's: its signals stay quiet meanwhile.
enum class BlankItem { No, First };

// Fills `box` with the items, each item's key as its data. With BlankItem::First an empty entry
// of key 0 leads the list. Nothing is selected afterwards but what Qt selects on its own (the first
// entry); select with selectKey().
void fillLookup(QComboBox *box, const LookupItems &items, BlankItem blank = BlankItem::No);

// Selects the entry of `key`; none (index -1) when the list has no such key.
void selectKey(QComboBox *box, int key);

// The key of the selected entry, 0 when none is selected.
int selectedKey(const QComboBox *box);

} // namespace core
