/*
 * Window with three tabs for merging a duplicate service, client or bank into the record that
 * stays. Each pick button goes through pick, which stores the picker's answer in one of the six
 * key fields and then refreshes all six name boxes through showNames. Each "Mainīt" builds a Tab
 * that points at its own two keys and delete box and hands it to runMerge together with the
 * matching merge function. runMerge checks with checkMerge, asks for confirmation on goods only,
 * runs the merge under a busy cursor and shows the report. The keys are kept after a merge.
 */
#include "core/admin/merge/preceklientmaina.h"

#include "core/procs/lookups.h"
#include "core/session/mainformdati.h"
#include "core/ui/listwindow.h"
#include "core/ui/refusals.h"
#include "core/ui/windowids.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace core {

TPreceKlientMaina *PreceKlientMaina = nullptr;

namespace {

// The name boxes are read-only and take focus only by click; the choice can change only through
// the pick buttons.
QLineEdit *nameBox(const char *name)
{
    auto *box = core::named(new QLineEdit, name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus);
    box->setMinimumWidth(300);
    return box;
}

// One tab: the two pick buttons with their name boxes, the delete box and "Mainīt".
QWidget *mergeTab(QPushButton *sourceButton,
                  QLineEdit *sourceName,
                  QPushButton *targetButton,
                  QLineEdit *targetName,
                  QCheckBox *deleteBox,
                  QPushButton *mergeButton)
{
    // The delete box sits in the second column under the name boxes; the stretch pushes "Mainīt"
    // to the bottom right.
    auto *page = new QWidget;
    auto *grid = new QGridLayout;
    grid->addWidget(sourceButton, 0, 0);
    grid->addWidget(sourceName, 0, 1);
    grid->addWidget(targetButton, 1, 0);
    grid->addWidget(targetName, 1, 1);
    grid->addWidget(deleteBox, 2, 1);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mergeButton);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    return page;
}

} // namespace

// Uses the session from core::sessionOf().
TPreceKlientMaina::TPreceKlientMaina(QWidget *owner)
    : TPreceKlientMaina(core::sessionOf(), owner)
{}

TPreceKlientMaina::TPreceKlientMaina(TMainFormDati &session, QWidget *owner)
    : core::ToolWindow(owner,
                       QStringLiteral("PreceKlientMaina"),
                       QStringLiteral("Preču /pakalpojumu  / Klientu / Banku maiņa"))
    , m_session(session)
{
    auto button = [](const QString &caption, const char *name) {
        return core::named(new QPushButton(caption), name);
    };
    btPreceNo = button(QStringLiteral("Preci, no kuras mainīt"), "btPreceNo");
    btPreceUz = button(QStringLiteral("Preci, uz kuru mainīt"), "btPreceUz");
    edPreceNo = nameBox("edPreceNo");
    edPreceUz = nameBox("edPreceUz");
    cbDzestPreci = core::named(new QCheckBox(QStringLiteral("Pēc maiņas dzēst preci no saraksta")),
                               "cbDzestPreci");
    btMainitPreces = button(QStringLiteral("Mainīt"), "btMainitPreces");

    btKlientsNo = button(QStringLiteral("Klients, no kura mainīt"), "btKlientsNo");
    btKlientsUz = button(QStringLiteral("Klients, uz kuru mainīt"), "btKlientsUz");
    edKlientsNo = nameBox("edKlientsNo");
    edKlientsUz = nameBox("edKlientsUz");
    cbDzestKlientu
            = core::named(new QCheckBox(QStringLiteral("Pēc maiņas dzēst klientu no saraksta")),
                          "cbDzestKlientu");
    btMainitKlientus = button(QStringLiteral("Mainīt"), "btMainitKlientus");

    btBankaNo = button(QStringLiteral("Banka, no kuras mainīt"), "btBankaNo");
    btBankaUz = button(QStringLiteral("Banka, uz kuru mainīt"), "btBankaUz");
    edBankaNo = nameBox("edBankaNo");
    edBankaUz = nameBox("edBankaUz");
    cbDzestBanku = core::named(new QCheckBox(QStringLiteral("Pēc maiņas dzēst banku no saraksta")),
                               "cbDzestBanku");
    btBankaMaina = button(QStringLiteral("Mainīt"), "btBankaMaina");

    PageControl1 = core::named(new QTabWidget, "PageControl1");
    PageControl1->addTab(
            mergeTab(btPreceNo, edPreceNo, btPreceUz, edPreceUz, cbDzestPreci, btMainitPreces),
            QStringLiteral("Preču/pakalpojumu nomaiņa"));
    PageControl1->addTab(mergeTab(btKlientsNo,
                                  edKlientsNo,
                                  btKlientsUz,
                                  edKlientsUz,
                                  cbDzestKlientu,
                                  btMainitKlientus),
                         QStringLiteral("Klientu nomaiņa"));
    PageControl1->addTab(
            mergeTab(btBankaNo, edBankaNo, btBankaUz, edBankaUz, cbDzestBanku, btBankaMaina),
            QStringLiteral("Banku maiņa"));

    // One width for the six pick buttons, so the name boxes stand alike on every tab.
    int width = 0;
    const QList<QPushButton *> pickButtons
            = {btPreceNo, btPreceUz, btKlientsNo, btKlientsUz, btBankaNo, btBankaUz};
    for (QPushButton *b : pickButtons)
        width = qMax(width, b->sizeHint().width() + 16);
    for (QPushButton *b : pickButtons)
        b->setMinimumWidth(width);

    shClose = button(QStringLiteral("Aizvērt"), "shClose");
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(shClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(bottom);

    connect(btPreceNo, &QPushButton::clicked, this, &TPreceKlientMaina::btPreceNoClick);
    connect(btPreceUz, &QPushButton::clicked, this, &TPreceKlientMaina::btPreceUzClick);
    connect(btKlientsNo, &QPushButton::clicked, this, &TPreceKlientMaina::btKlientsNoClick);
    connect(btKlientsUz, &QPushButton::clicked, this, &TPreceKlientMaina::btKlientsUzClick);
    connect(btBankaNo, &QPushButton::clicked, this, &TPreceKlientMaina::btBankaNoClick);
    connect(btBankaUz, &QPushButton::clicked, this, &TPreceKlientMaina::btBankaUzClick);
    connect(btMainitPreces, &QPushButton::clicked, this, &TPreceKlientMaina::btMainitPrecesClick);
    connect(btMainitKlientus,
            &QPushButton::clicked,
            this,
            &TPreceKlientMaina::btMainitKlientusClick);
    connect(btBankaMaina, &QPushButton::clicked, this, &TPreceKlientMaina::btBankaMainaClick);
    connect(shClose, &QPushButton::clicked, this, &TPreceKlientMaina::shCloseClick);

    // Runs last, because it touches PageControl1 and the name boxes, which must exist by then.
    FormCreate();
}

void TPreceKlientMaina::FormCreate()
{
    // Only PreceNo is reset here; the other keys keep the 0 of their initializers.
    PageControl1->setCurrentIndex(0);
    PreceNo = 0;
    showNames();
}

void TPreceKlientMaina::showNames()
{
    // Every box shows the GNOS column of its table for the current key.
    const QString gnos = QStringLiteral("GNOS");
    const QString goods = QStringLiteral("N_PRECE");
    const QString clients = QStringLiteral("N_KLIENTS");
    const QString banks = QStringLiteral("N_BANKA");
    edPreceNo->setText(LookupText(m_session, goods, PreceNo, gnos));
    edPreceUz->setText(LookupText(m_session, goods, PreceUz, gnos));
    edKlientsNo->setText(LookupText(m_session, clients, KlientsNo, gnos));
    edKlientsUz->setText(LookupText(m_session, clients, KlientsUz, gnos));
    edBankaNo->setText(LookupText(m_session, banks, BankaNo, gnos));
    edBankaUz->setText(LookupText(m_session, banks, BankaUz, gnos));
}

namespace {

// The services picker goes to the current key and answers 0 when left by "Aizvērt".
int pickService(QWidget *caller, int current)
{
    // Services use pickLocated; clients and banks use pickIsn, and banks go through the general
    // Klasifikators window with TableName set to N_BANKA.
    return core::pickLocated(core::windows::n_prece, caller, current);
}

int pickClient(QWidget *caller, int current)
{
    return core::pickIsn(core::windows::n_klientsSaraksts, caller, current);
}

int pickBank(QWidget *caller, int current)
{
    return core::pickIsn(core::windows::Klasifikators, caller, current, {{"TableName", "N_BANKA"}});
}

} // namespace

void TPreceKlientMaina::pick(int &key, int (*picker)(QWidget *, int))
{
    // The key is assigned only after the picker returns, so it keeps its old value when the picker
    // throws; a picker answer of 0 clears the choice.
    core::guarded([&] { key = picker(this, key); });
    showNames();
}

void TPreceKlientMaina::btPreceNoClick()
{
    pick(PreceNo, &pickService);
}

void TPreceKlientMaina::btPreceUzClick()
{
    pick(PreceUz, &pickService);
}

void TPreceKlientMaina::btKlientsNoClick()
{
    pick(KlientsNo, &pickClient);
}

void TPreceKlientMaina::btKlientsUzClick()
{
    pick(KlientsUz, &pickClient);
}

void TPreceKlientMaina::btBankaNoClick()
{
    pick(BankaNo, &pickBank);
}

void TPreceKlientMaina::btBankaUzClick()
{
    pick(BankaUz, &pickBank);
}

void TPreceKlientMaina::runMerge(const Tab &tab,
                                 MergeReport (*mergeFn)(TMainFormDati &, int, int, bool))
{
    // The delete box is read once, so the check and the merge use the same value.
    const bool deleteSource = tab.deleteBox->isChecked();
    std::optional<core::Refusal> refusal;
    // If the check itself fails, the handler ends without a merge or any message of its own.
    if (!core::guarded([&] {
            refusal = core::checkMerge(m_session, tab.kind, *tab.source, *tab.target, deleteSource);
        }))
        return;
    // The refusal names a control of this window, a pick button or the delete box.
    if (refusal) {
        core::showRefusal(*refusal, this);
        return;
    }
    // Only a goods merge asks first, and the question warns that records of locked days are
    // changed too.
    if (tab.kind == core::MergeKind::Goods
        && !platform::dialogs().question(
                QStringLiteral("Vai tiešām vēlaties veikt preču/pakalpojumu maiņu ?\n"
                               "Maiņa skars arī bloķēto dienu ierakstus.")))
        return;
    bool done = false;
    MergeReport report;
    {
        const platform::BusyCursor busy;
        done = core::guarded(
                [&] { report = mergeFn(m_session, *tab.source, *tab.target, deleteSource); });
    }
    // After a failed merge, no closing message is shown and the keys stay as they were.
    if (done)
        platform::dialogs().message(QStringLiteral("Process beidzies !!!\n")
                                    + mergeReportText(report));
}

void TPreceKlientMaina::btMainitPrecesClick()
{
    // The Tab holds the addresses of the key fields, so runMerge reads the keys as they stand when
    // the button is clicked.
    runMerge({core::MergeKind::Goods, &PreceNo, &PreceUz, cbDzestPreci}, &MergeGoods);
}

void TPreceKlientMaina::btMainitKlientusClick()
{
    runMerge({core::MergeKind::Clients, &KlientsNo, &KlientsUz, cbDzestKlientu}, &mergeClients);
}

void TPreceKlientMaina::btBankaMainaClick()
{
    runMerge({core::MergeKind::Banks, &BankaNo, &BankaUz, cbDzestBanku}, &mergeBanks);
}

void TPreceKlientMaina::shCloseClick()
{
    close();
}

} // namespace core
