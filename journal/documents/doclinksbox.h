#pragma once

#include <QGroupBox>

#include <functional>

class QLineEdit;
class QListWidget;

// "Pievienotie dokumenti": the links of the current journal entry to documents on disk. Changes
// reach the entry only when it is saved (links()).
class DocLinksBox : public QGroupBox
{
    Q_OBJECT
public:
    // `editing` tells whether the entry is being appended or edited.
    DocLinksBox(std::function<bool()> editing, QWidget *parent = nullptr);

    void setLinks(const QString &docLinki);
    QString links() const;

    void chooseFile();
    void addLink();
    void deleteLink();
    void openLink();

    QListWidget *list() const { return m_list; }
    QLineEdit *pathEdit() const { return m_path; }

private:
    std::function<bool()> m_editing;
    QListWidget *m_list;
    QLineEdit *m_path;
};
