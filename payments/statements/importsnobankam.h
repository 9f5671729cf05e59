#pragma once

#include "core/ui/toolwindow.h"
#include "payments/statements/statementreaders.h"
#include "payments/statements/statementwriter.h"

#include <vector>

class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QTableView;
namespace core {
class TMainFormDati;
}

namespace payments::statements {
class StatementListModel;
}

// "Apmaksu imports no banku failiem": a bank statement read into a list of lines, matched to
// clients and invoices, corrected by the user, and saved as payments.
class TImportsNoBankam : public core::ToolWindow
{
    Q_OBJECT
public:
    explicit TImportsNoBankam(QWidget *owner);
    TImportsNoBankam(core::TMainFormDati &session, QWidget *owner);
    ~TImportsNoBankam() override;

    // Replaces the list by the lines read and matched, each with the default payment type.
    void setLines(std::vector<payments::statements::StatementLine> lines);
    const std::vector<payments::statements::ImportLine> &lines() const;
    void ClearStatementList();
    void btISOClick();
    void btFidaVistaClick();
    void btDzestClick();
    // "&Saglabāt apmaksas": writes the lines, lists the payments again and says what was saved;
    // hides unless lines were refused, which then are the list.
    void btApmaksatClick();

protected:
    void activated() override;

private:
    QHBoxLayout *buildOptions(QWidget *page);
    QHBoxLayout *buildButtons(QWidget *page);
    QTableView *buildGrid(QWidget *page);
    void readSettings();
    void read(payments::statements::StatementKind kind);
    int defaultType() const;

    core::TMainFormDati &m_session;
    payments::statements::StatementListModel *m_model;
    QTableView *m_grid;
    QComboBox *m_type;
    QButtonGroup *m_recognise;
    QButtonGroup *m_choice;
};

extern TImportsNoBankam *ImportsNoBankam;
