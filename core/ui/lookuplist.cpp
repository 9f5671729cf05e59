/*
 * Fills a combo box with keyed items and sets or reads its selection by key. Each entry's item
 * data holds its key.
 */
#include "core/ui/lookuplist.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace core {

void fillLookup(QComboBox *box, const LookupItems &items, BlankItem blank)
{
    const QSignalBlocker block(box);
    box->clear();
    if (blank == BlankItem::First)
        box->addItem(QString(), 0);
    for (const LookupItem &item : items)
        box->addItem(item.text, item.isn);
}

void selectKey(QComboBox *box, int key)
{
    box->setCurrentIndex(box->findData(key));
}

int selectedKey(const QComboBox *box)
{
    // The blank entry's key is also 0, so a selected blank entry and no selection both read as 0.
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

} // namespace core
