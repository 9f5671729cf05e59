#pragma once

#include "core/ui/toolwindow.h"
#include "payments/statements/statementline.h"
#include "payments/statements/statementreaders.h"

#include <QAbstractTableModel>
#include <QHash>

#include <vector>

class QButtonGroup;
class QComboBox;
class QPushButton;
class QTableView;
class TMainFormDati;

namespace payments::statements {

// The statement list of the import window: stored fields edited in place, the client names and
// the payment type's name worked out from names loaded once.
class StatementListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        Datums,
        Numurs,
        Summa,
        Klients,
        WPKlients,
        IsRekini,
        Pamats,
        Konts,
        RegNr,
        Veids
    };

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setLines(std::vector<StatementLine> lines);
    const std::vector<StatementLine> &lines() const { return m_lines; }
    void removeLine(int row);
    void setNames(QHash<int, QString> clients, QHash<int, QString> types);
    // "name;" for each candidate key (an empty key adds only ";").
    QString candidateNames(const QString &isKlientLine) const;

private:
    std::vector<StatementLine> m_lines;
    QHash<int, QString> m_clients, m_types;
};

} // namespace payments::statements

// "Apmaksu imports no banku failiem": a bank statement read, matched, corrected and saved as
// payments.
class TImportsNoBankam : public core::ToolWindow
{
    Q_OBJECT

public:
    explicit TImportsNoBankam(QWidget *owner = nullptr);
    ~TImportsNoBankam() override;

    void ClearStatementList();
    void ApplyDefaultPaymentType(payments::statements::StatementLine &line) const;
    // Reads a statement of that kind (asking for the file) and matches its lines.
    void readStatement(payments::statements::StatementKind kind);
    void save();

    payments::statements::StatementListModel *list() const { return m_model; }

    QButtonGroup *rdKlientuPazit;
    QButtonGroup *rdApmAtlase;
    QComboBox *cmbApmVeidi;
    QTableView *grdApmaksas;

Q_SIGNALS:
    // After a save: the payments window reads its list again.
    void paymentsSaved();

private:
    void loadNames();
    void readSettings();
    void writeSettings();

    TMainFormDati &m_session;
    payments::statements::StatementListModel *m_model;
};

extern TImportsNoBankam *ImportsNoBankam;
