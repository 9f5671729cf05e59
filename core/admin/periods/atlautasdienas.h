#pragma once

#include "core/admin/periods/periodlocking.h"
#include "core/ui/toolwindow.h"

#include <QDate>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace core {

class TMainFormDati;

// "Atļautās/Neatļautās dienas": locking and opening single days and whole months, and the number
// of recent days the lock at start leaves open. Made once; closing stores that number and hides it.
class TAtlautasDienas : public core::ToolWindow
{
    Q_OBJECT
public:
    explicit TAtlautasDienas(QWidget *owner = nullptr);
    TAtlautasDienas(TMainFormDati &session,
                    QWidget *owner,
                    const QDate &today = QDate::currentDate());
    ~TAtlautasDienas() override;

    int selectedYear() const;
    int selectedMonth() const; // 1 to 12

protected:
    void activated() override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private Q_SLOTS:
    void GadiClick();
    void MenesiClick();
    void MenesiClickCheck(QListWidgetItem *item);
    void DienasClickCheck(QListWidgetItem *item);

private:
    void buildControls();
    void buildLayout();
    void fillYearsAndMonths(const QDate &today);
    void connectSignals();
    void FillDayList(int keepRow = 0);
    void SetDayFlag(int dayIndex, bool locked);
    void RefreshMonthChecks();
    void showBlockDays();

    core::PeriodLocking m_logic;
    QListWidget *Gadi = nullptr;
    QListWidget *Menesi = nullptr;
    QListWidget *Dienas = nullptr;
    QLineEdit *shDienas = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QLabel *Label4 = nullptr;
    bool m_scrolled = false;
    QString m_shownBlockDays; // as last read
};

// The one instance, made through the window registry; nullptr before and after its owner is gone.
extern TAtlautasDienas *AtlautasDienas;

// The menu's "Periodu bloķēšana": makes the window on first use (owned by `owner`) and shows it
// non-modally. Does nothing for a user without the view flag of right "15".
void showPeriodLocking(QWidget *owner);

} // namespace core
