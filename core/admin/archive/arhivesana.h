#pragma once

#include "core/admin/archive/archive.h"
#include "core/ui/toolwindow.h"

#include <QDateTime>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace core {

class TMainFormDati;

// "Datu rezerves kopijas veidošana": the database backed up into a ZIP archive by hand or by the
// main window's daily timer. Made once; closing saves the settings and hides it.
class TArhivesana : public core::ToolWindow
{
    Q_OBJECT
public:
    explicit TArhivesana(TMainFormDati &session, QWidget *owner = nullptr);
    ~TArhivesana() override;

    // The settings as the controls hold them.
    core::ArchiveSettings settings() const;
    core::ArchiveMaker &maker() { return m_maker; }
    // The clock the archive reads (tests set their own).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

public Q_SLOTS:
    // One archive with the current settings; returns after its closing message. The timer calls
    // it on the window it made unseen.
    void btArhivetClick();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private Q_SLOTS:
    void btkatalogsClick();
    void chkVeidotNoDatClick(bool checked);
    void btCloseClick();

private:
    void setControls(const core::ArchiveSettings &settings);
    void askForTool();

    core::ArchiveMaker m_maker;
    std::function<QDateTime()> m_clock;
    bool m_toolAsked = false;

    QPushButton *btkatalogs = nullptr;
    QLineEdit *edKatalogs = nullptr;
    QLineEdit *edFailaVards = nullptr;
    QCheckBox *chkVeidotNoDat = nullptr;
    QLineEdit *edArhPrepare = nullptr;
    QRadioButton *rbNeveikt = nullptr;
    QRadioButton *rbVeikt = nullptr;
    QTimeEdit *edAutoArhLaiks = nullptr;
    QPushButton *btArhivet = nullptr;
    QPushButton *btClose = nullptr;
};

// The one instance, made through the window registry; nullptr before and after its owner is gone.
extern TArhivesana *Arhivesana;

} // namespace core
