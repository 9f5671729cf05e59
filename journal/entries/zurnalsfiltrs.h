#pragma once

#include "journal/entries/journalrules.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class TMainFormDati;

// The journal's selection dialog "Atlase": the period and the other choices of the list. It
// keeps the period in the registry; there is no cancel, every change counts.
class To_zurnalsFiltrs : public QDialog
{
    Q_OBJECT
public:
    To_zurnalsFiltrs(TMainFormDati &session, QWidget *parent = nullptr);
    ~To_zurnalsFiltrs() override;

    journal::JournalFilter filter() const;
    void setPeriod(const QDate &from, const QDate &to);
    // The quick periods, each setting the two dates and then running `after`.
    void addQuickPeriods(QMenu *menu, const std::function<void()> &after = {});

protected:
    void showEvent(QShowEvent *e) override;

private:
    void reloadLookups();

    TMainFormDati &m_session;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QComboBox *m_agent;
    QComboBox *m_client;
    QComboBox *m_group;
    QComboBox *m_responsible;
    QLineEdit *m_text;
    QButtonGroup *m_invoiced;
    QButtonGroup *m_excluded;
};

extern To_zurnalsFiltrs *o_zurnalsFiltrs;
