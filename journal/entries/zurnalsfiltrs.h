#pragma once

#include "core/ui/selectiondialog.h"
#include "journal/entries/journalrules.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;

// The journal's selection dialog "Atlase": the period and the other choices of the list. It
// keeps the period in the registry; there is no cancel, every change counts.
class To_zurnalsFiltrs : public core::SelectionDialog
{
    Q_OBJECT
public:
    To_zurnalsFiltrs(core::TMainFormDati &session, QWidget *parent = nullptr);
    ~To_zurnalsFiltrs() override;

    journal::JournalFilter filter() const;

protected:
    void reloadLookups() override;

private:
    QComboBox *m_agent;
    QComboBox *m_group;
    QComboBox *m_responsible;
    QLineEdit *m_text;
    QButtonGroup *m_invoiced;
    QButtonGroup *m_excluded;
};

extern To_zurnalsFiltrs *o_zurnalsFiltrs;
