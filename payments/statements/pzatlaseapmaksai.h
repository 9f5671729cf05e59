#pragma once

#include "payments/statements/statementmatcher.h"
#include "payments/statements/statementstore.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
namespace core {
class TMainFormDati;
}

namespace payments::statements {

// One invoice of the pick list: date, number, total and key in fixed columns.
QString pickInvoiceItemText(const QDate &date, const QString &numurs, double kopsumma, int isn);
// What the marked items add up to (the total's seven characters), and their keys each + "|".
double pickItemsSum(const QStringList &items);
QString pickItemsKeys(const QStringList &items);

} // namespace payments::statements

// "Pavadzīmju atlase apmaksai": a client among a statement line's candidates (or all of them)
// and the open invoices the line pays.
class TPZAtlaseApmaksai : public QDialog
{
    Q_OBJECT

public:
    TPZAtlaseApmaksai(core::TMainFormDati &session, QWidget *owner);

    // The clients the line may belong to; "Visi" shows every client.
    QList<int> CandidateClients;
    QString ChosenInvoices;

    void FillPickClientList();
    void FillPickInvoiceList();
    int shownClient() const;

    QComboBox *cmbKlients;
    QCheckBox *cbkVisiKlienti;
    QPlainTextEdit *shPamatojums;
    QLabel *shSumma;
    QLabel *shAtlasitaSumma;
    QListWidget *chkPavadzimes;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QStringList markedItems() const;
    core::TMainFormDati &m_session;
};

extern TPZAtlaseApmaksai *PZAtlaseApmaksai;

namespace payments::statements {

// The matcher's question put to the user through the one dialog (made with `session` and
// `owner`); the answer is what the dialog shows when it closes, however it was closed.
PickAnswer
pickInvoicesForLine(core::TMainFormDati &session, const PickRequest &request, QWidget *owner);

} // namespace payments::statements
