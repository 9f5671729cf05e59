#pragma once

#include <QString>
#include <QWidget>

class QTreeWidget;

// The free-report window: one per use of a free-report menu item, on the dictionary's root table.
// The builder itself comes later; the window keeps what it was made with.
class TKovrelMain : public QWidget
{
    Q_OBJECT
public:
    TKovrelMain(QWidget *owner,
                const QString &rootTable,
                const QString &mainDbPath,
                const QString &dictionaryDbPath,
                const QString &title);

    QString rootTable() const { return m_rootTable; }
    QString mainDbPath() const { return m_mainDbPath; }
    QString dictionaryDbPath() const { return m_dictionaryDbPath; }

private:
    QString m_rootTable;
    QString m_mainDbPath;
    QString m_dictionaryDbPath;
    QTreeWidget *trLauki = nullptr;
};
