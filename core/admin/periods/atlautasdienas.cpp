/*
 * A window for locking and opening single days and whole months of a year, and for editing how
 * many recent days stay open to correction. All reading and writing goes through the PeriodLocking
 * member; the widgets only mirror what it returns. Picking a year or a month refills the lists.
 * Checking a month or a day writes through the logic and then reloads both lists from storage, so
 * a refused change springs back. The block-days edit is read again on each activation and written
 * at close, against the text last shown in m_shownBlockDays.
 */
#include "core/admin/periods/atlautasdienas.h"

#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace core {

TAtlautasDienas *AtlautasDienas = nullptr;

namespace {

// The check boxes come from the item flags set where the items are added, not from the list
// itself.
QListWidget *checkList(QWidget *parent, const QString &name)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

} // namespace

// Goes to the session constructor with the session from sessionOf(), and today's date by default.
TAtlautasDienas::TAtlautasDienas(QWidget *owner)
    : TAtlautasDienas(core::sessionOf(), owner)
{}

TAtlautasDienas::TAtlautasDienas(TMainFormDati &session, QWidget *owner, const QDate &today)
    : ToolWindow(
            owner, QStringLiteral("AtlautasDienas"), QStringLiteral("Atļautās/Neatļautās dienas"))
    , m_logic(session)
{
    // Signals are connected last: while the lists are filled, the new month items and their
    // unchecked states would otherwise reach MenesiClickCheck and write each month as open.
    // GadiClick is called by hand once for the first year.
    buildControls();
    buildLayout();
    fillYearsAndMonths(today);
    GadiClick();
    connectSignals();
}

void TAtlautasDienas::buildControls()
{
    Gadi = checkList(this, QStringLiteral("Gadi"));
    Menesi = checkList(this, QStringLiteral("Menesi"));
    Dienas = checkList(this, QStringLiteral("Dienas"));
    // The days in columns, so a whole month is seen at once.
    Dienas->setFlow(QListView::TopToBottom);
    Dienas->setWrapping(true);
    Dienas->setResizeMode(QListView::Adjust);
    Dienas->setUniformItemSizes(true);

    shDienas = new QLineEdit(this);
    shDienas->setObjectName(QStringLiteral("shDienas"));
    shDienas->setToolTip(QStringLiteral("0 - Automātiski nebloķēt"));
    shDienas->setMaximumWidth(80);
    BitBtn1 = new QPushButton(QStringLiteral("Aizvērt"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    Label4 = new QLabel(QStringLiteral("[X] - Datums aizliegts labošanai"), this);
    Label4->setObjectName(QStringLiteral("Label4"));

    // Tall enough for the twelve months without scrolling; the days wrap into columns of it.
    const int rows = 12;
    // With a font 16 pixels high: 16*12 + 12*6 + 8 = 272 pixels, shared by all three lists.
    const int listHeight = Menesi->fontMetrics().height() * rows + rows * 6 + 8;
    Gadi->setFixedSize(Gadi->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 40,
                       listHeight);
    Menesi->setFixedSize(Menesi->fontMetrics().horizontalAdvance(QStringLiteral("Septembris")) + 60,
                         listHeight);
    // Twelve widths of "00" plus 40; with a 14-pixel "00" that is 14*12 + 40 = 208 pixels.
    Dienas->setFixedSize(Dienas->fontMetrics().horizontalAdvance(QStringLiteral("00")) * 3 * 4 + 40,
                         listHeight);
}

void TAtlautasDienas::buildLayout()
{
    auto *gadiLabel = new QLabel(QStringLiteral("Gadi :"), this);
    auto *menesiLabel = new QLabel(QStringLiteral("Mēneši :"), this);
    auto *dienasLabel = new QLabel(QStringLiteral("Dienas :"), this);
    auto *shDienasLabel = new QLabel(QStringLiteral("Atļaut koriģēt pēdējās dienas :"), this);
    gadiLabel->setBuddy(Gadi);
    menesiLabel->setBuddy(Menesi);
    dienasLabel->setBuddy(Dienas);
    shDienasLabel->setBuddy(shDienas);

    auto *grid = new QGridLayout;
    grid->addWidget(gadiLabel, 0, 0);
    grid->addWidget(menesiLabel, 0, 1);
    grid->addWidget(dienasLabel, 0, 2);
    grid->addWidget(Gadi, 1, 0);
    grid->addWidget(Menesi, 1, 1);
    grid->addWidget(Dienas, 1, 2);

    auto *blockRow = new QHBoxLayout;
    blockRow->addWidget(shDienasLabel);
    blockRow->addWidget(shDienas);
    blockRow->addStretch();

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Label4);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(blockRow);
    layout->addLayout(bottom);
    // The window takes its layout's size and cannot be resized, so the lists' fixed sizes decide
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAtlautasDienas::fillYearsAndMonths(const QDate &today)
{
    const QList<int> years = core::PeriodLocking::years(today);
    for (int y : years)
        Gadi->addItem(QString::number(y));
    // Only -1 when today's year is before the first listed year; then the first row is taken.
    const qsizetype current = years.indexOf(today.year());
    Gadi->setCurrentRow(current >= 0 ? int(current) : 0);
    for (const QString &name : core::PeriodLocking::monthNames()) {
        auto *item = new QListWidgetItem(name, Menesi);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // A current month row is needed because selectedMonth reads currentRow() + 1.
    Menesi->setCurrentRow(0);
    setFocusProxy(Gadi);
}

void TAtlautasDienas::connectSignals()
{
    connect(Gadi, &QListWidget::currentRowChanged, this, &TAtlautasDienas::GadiClick);
    connect(Menesi, &QListWidget::currentRowChanged, this, &TAtlautasDienas::MenesiClick);
    connect(Menesi, &QListWidget::itemChanged, this, &TAtlautasDienas::MenesiClickCheck);
    connect(Dienas, &QListWidget::itemChanged, this, &TAtlautasDienas::DienasClickCheck);
    // Closing runs closeEvent, which stores the block-days number.
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
}

TAtlautasDienas::~TAtlautasDienas() = default;

int TAtlautasDienas::selectedYear() const
{
    const QListWidgetItem *item = Gadi->currentItem();
    // 0 when no year row is current.
    return item ? item->text().toInt() : 0;
}

int TAtlautasDienas::selectedMonth() const
{
    // With no current row this gives 0. dayList turns that into an invalid date and an empty list.
    return Menesi->currentRow() + 1;
}

void TAtlautasDienas::FillDayList(int keepRow)
{
    // Rebuilding sets check states. Without the blocker each one would reach DienasClickCheck and
    // write that day again.
    const QSignalBlocker blocker(Dienas);
    Dienas->clear();
    for (const core::PeriodLocking::Day &day : m_logic.dayList(selectedYear(), selectedMonth())) {
        auto *item = new QListWidgetItem(QString::number(day.day), Dienas);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(day.locked ? Qt::Checked : Qt::Unchecked);
    }
    if (Dienas->count() > 0)
        Dienas->setCurrentRow(qBound(0, keepRow, Dienas->count() - 1));
}

void TAtlautasDienas::RefreshMonthChecks()
{
    const std::array<bool, 12> marks = m_logic.monthChecks(selectedYear());
    // The refreshed marks must not reach MenesiClickCheck, which would write whole months.
    const QSignalBlocker blocker(Menesi);
    for (int m = 0; m < 12 && m < Menesi->count(); ++m)
        Menesi->item(m)->setCheckState(marks[size_t(m)] ? Qt::Checked : Qt::Unchecked);
}

void TAtlautasDienas::GadiClick()
{
    core::guarded([this] {
        // The year's rows are made first, so the day list and month marks read a year where each
        // day has a row.
        m_logic.ensureYearRows(selectedYear());
        FillDayList();
        RefreshMonthChecks();
    });
}

void TAtlautasDienas::MenesiClick()
{
    core::guarded([this] { FillDayList(); });
}

void TAtlautasDienas::MenesiClickCheck(QListWidgetItem *item)
{
    const int row = Menesi->row(item);
    // -1 when the item is not in the month list.
    if (row < 0)
        return;
    // The state the user just clicked, read before anything refreshes the list.
    const bool locked = item->checkState() == Qt::Checked;
    core::guarded([&] {
        // Making the checked month current means the refreshed day list shows it. The blocker
        // keeps MenesiClick from refilling the days before the write.
        if (Menesi->currentRow() != row) {
            const QSignalBlocker blocker(Menesi);
            Menesi->setCurrentRow(row);
        }
        m_logic.setMonthFlag(selectedYear(), row + 1, locked);
    });
    // The lists show what is stored, also after a day that could not be changed.
    core::guarded([this] {
        FillDayList();
        RefreshMonthChecks();
    });
}

void TAtlautasDienas::DienasClickCheck(QListWidgetItem *item)
{
    const int row = Dienas->row(item);
    if (row < 0)
        return;
    const bool locked = item->checkState() == Qt::Checked;
    // The result is not checked: the reload below shows what is stored, so a day that could not be
    // changed reverts its box.
    SetDayFlag(row, locked);
    core::guarded([this, row] {
        // The clicked day stays the current row after the rebuild.
        FillDayList(row);
        RefreshMonthChecks();
    });
}

void TAtlautasDienas::SetDayFlag(int dayIndex, bool locked)
{
    // dayIndex is the 0-based row; setDayFlag adds 1 to form the day of the month.
    m_logic.setDayFlag(selectedYear(), selectedMonth(), dayIndex, locked);
}

void TAtlautasDienas::showBlockDays()
{
    core::guarded([this] {
        shDienas->setText(QString::number(m_logic.blockDays()));
        // The edit now holds the stored number, so later activations may replace it again.
        shDienas->setModified(false);
        // closeEvent passes this to storeBlockDays, which skips the write when the text is still
        // this.
        m_shownBlockDays = shDienas->text();
    });
}

void TAtlautasDienas::activated()
{
    // At each showing and each return to the window the stored number is shown again, unless
    // the user is typing one.
    if (!shDienas->isModified())
        showBlockDays();
}

void TAtlautasDienas::showEvent(QShowEvent *e)
{
    ToolWindow::showEvent(e);
    // Centres the current year only at the first showing; later showings keep the user's scroll
    // position.
    if (!m_scrolled && Gadi->currentItem()) {
        m_scrolled = true;
        Gadi->scrollToItem(Gadi->currentItem(), QAbstractItemView::PositionAtCenter);
    }
}

void TAtlautasDienas::closeEvent(QCloseEvent *e)
{
    // Only a number changed here is written: the one shown may have been changed elsewhere since.
    // Not stored, the window stays open with it, to be closed (saved) again.
    if (!core::guarded([this] { m_logic.storeBlockDays(shDienas->text(), m_shownBlockDays); })) {
        e->ignore();
        return;
    }
    // Once stored, the edit counts as unchanged, so the next activation reads the number again.
    shDienas->setModified(false);
    e->accept();
}

void showPeriodLocking(QWidget *owner)
{
    // The registry keeps the one instance and checks right "15" (registerMainMenuWindows).
    core::windowRegistry().show(core::windows::AtlautasDienas, owner);
}

} // namespace core
