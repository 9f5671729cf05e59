#include "reports/kovrelmain.h"

#include <QTreeWidget>
#include <QVBoxLayout>

TKovrelMain::TKovrelMain(QWidget *owner,
                         const QString &rootTable,
                         const QString &mainDbPath,
                         const QString &dictionaryDbPath,
                         const QString &title)
    : QWidget(owner, Qt::Window)
    , m_rootTable(rootTable)
    , m_mainDbPath(mainDbPath)
    , m_dictionaryDbPath(dictionaryDbPath)
{
    setObjectName(QStringLiteral("KovrelMain"));
    setWindowTitle(QStringLiteral("Brīvās formas atskaites - ") + title);
    trLauki = new QTreeWidget(this);
    trLauki->setObjectName(QStringLiteral("trLauki"));
    trLauki->setHeaderHidden(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(trLauki);
    resize(640, 480);
}
