#pragma once

#include "tests/support/officerows.h"
#include "tests/support/typing.h"

#include <QComboBox>
#include <QList>
#include <QTest>

#include <gtest/gtest.h>

namespace testsupport {

// The namesakes "Jānis Bērziņš" 40003001 and 40003002 (language LV), not committed; their keys.
inline QList<int> addNamesakes(fb::Transaction &tran)
{
    QList<int> keys;
    for (const char *regNr : {"40003001", "40003002"})
        keys << addClient(tran,
                          {.name = QStringLiteral("Jānis Bērziņš"),
                           .language = QStringLiteral("LV"),
                           .regNr = QString::fromLatin1(regNr)});
    return keys;
}

// A client box worked as a user works it: both namesakes are offered told apart; the name typed
// chooses the first, the arrow key the second.
inline void chooseSecondNamesake(QComboBox *box, const QList<int> &namesakes)
{
    const QString text = QStringLiteral("Jānis Bērziņš (LV), reģ. nr. 4000300%1");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(box->itemText(box->findData(namesakes.at(i))), text.arg(i + 1));
    box->setFocus();
    typeText(box, QStringLiteral("Jānis"));
    EXPECT_EQ(box->currentText(), text.arg(1));
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentText(), text.arg(2));
}

} // namespace testsupport
