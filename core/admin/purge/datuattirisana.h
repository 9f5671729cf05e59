#pragma once

#include "core/admin/purge/datapurge.h"
#include "core/ui/toolwindow.h"

class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace core {

class TMainFormDati;

// "Datu samazināšana": the database copied into a second file, then the old journal entries,
// payments and invoices deleted from the live one. Made once; closing hides it.
class TDatuAttirisana : public core::ToolWindow
{
    Q_OBJECT
    Q_PROPERTY(QString DatabasePath READ databasePath WRITE setDatabasePath)
public:
    explicit TDatuAttirisana(TMainFormDati &session, QWidget *owner = nullptr);
    ~TDatuAttirisana() override;

    QString databasePath() const { return m_databasePath; }
    void setDatabasePath(const QString &path) { m_databasePath = path; }

    core::PurgeSettings settings() const;
    core::DataPurge &purge() { return m_purge; }

public Q_SLOTS:
    void btProcessClick();

protected:
    void showEvent(QShowEvent *e) override;

private Q_SLOTS:
    void btGetKopijasFailsClick();
    void btCloseClick();

private:
    void addStatusLine(const QString &text);

    core::DataPurge m_purge;
    QString m_databasePath;
    bool m_toolAsked = false;

    QDateEdit *dtpDatums = nullptr;
    QPushButton *btGetKopijasFails = nullptr;
    QLineEdit *edKopijasFails = nullptr;
    QLineEdit *edArhPrepare = nullptr;
    QLineEdit *edArhRestore = nullptr;
    QPushButton *btProcess = nullptr;
    QPushButton *btClose = nullptr;
    QListWidget *lbStatus = nullptr;
};

// The one instance, made through the window registry; nullptr before and after its owner is gone.
extern TDatuAttirisana *DatuAttirisana;

} // namespace core
