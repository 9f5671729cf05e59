#pragma once

#include "core/admin/merge/recordmerge.h"
#include "core/ui/toolwindow.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace core {

class TMainFormDati;

// "Preču /pakalpojumu  / Klientu / Banku maiņa": joins a duplicate service, client or bank into
// the record that stays. Each tab keeps its two chosen keys (0: none) until another pick.
class TPreceKlientMaina : public core::ToolWindow
{
    Q_OBJECT
public:
    explicit TPreceKlientMaina(QWidget *owner = nullptr);
    TPreceKlientMaina(TMainFormDati &session, QWidget *owner);

    int PreceNo = 0;
    int PreceUz = 0;
    int KlientsNo = 0;
    int KlientsUz = 0;
    int BankaNo = 0;
    int BankaUz = 0;

    QTabWidget *PageControl1 = nullptr;
    QPushButton *btPreceNo = nullptr;
    QPushButton *btPreceUz = nullptr;
    QLineEdit *edPreceNo = nullptr;
    QLineEdit *edPreceUz = nullptr;
    QCheckBox *cbDzestPreci = nullptr;
    QPushButton *btMainitPreces = nullptr;
    QPushButton *btKlientsNo = nullptr;
    QPushButton *btKlientsUz = nullptr;
    QLineEdit *edKlientsNo = nullptr;
    QLineEdit *edKlientsUz = nullptr;
    QCheckBox *cbDzestKlientu = nullptr;
    QPushButton *btMainitKlientus = nullptr;
    QPushButton *btBankaNo = nullptr;
    QPushButton *btBankaUz = nullptr;
    QLineEdit *edBankaNo = nullptr;
    QLineEdit *edBankaUz = nullptr;
    QCheckBox *cbDzestBanku = nullptr;
    QPushButton *btBankaMaina = nullptr;
    QPushButton *shClose = nullptr;

public Q_SLOTS:
    void btPreceNoClick();
    void btPreceUzClick();
    void btKlientsNoClick();
    void btKlientsUzClick();
    void btBankaNoClick();
    void btBankaUzClick();
    void btMainitPrecesClick();
    void btMainitKlientusClick();
    void btBankaMainaClick();
    void shCloseClick();

private:
    struct Tab
    {
        core::MergeKind kind;
        int *source;
        int *target;
        QCheckBox *deleteBox;
    };
    void FormCreate();
    // Runs the picker from `key` and keeps its answer in `key`.
    void pick(int &key, int (*picker)(QWidget *, int));
    // Shows the names of the chosen records.
    void showNames();
    // The steps every "Mainīt" follows: checks, the question, the merge, the closing message
    // with what it carried.
    void runMerge(const Tab &tab, MergeReport (*mergeFn)(TMainFormDati &, int, int, bool));

    TMainFormDati &m_session;
};

// The one instance, made through the window registry; nullptr before and after it is gone.
extern TPreceKlientMaina *PreceKlientMaina;

} // namespace core
