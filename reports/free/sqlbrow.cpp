/*
 * Shows the free report's rows in a modal grid and lets the user keep the column widths set there.
 * The caller fills BrowseTransaction, BrowseSql, BrowseColumns and BrowseDecimals. Each showing
 * then runs the bound statement through FormActivate, takes column titles and widths from
 * BrowseColumns, and shows the values through BrowseTexts. Saving copies the grid's widths back
 * into those column entries and accepts, while closing sets Cancelled and rejects. SQLBrow gives
 * every caller the same dialog while anyone still holds it.
 */
#include "reports/free/sqlbrow.h"

#include "platform/busycursor.h"
#include "platform/decimal.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/fb/dataset.h"
#include "platform/fb/datasetmodel.h"
#include "platform/report/format.h"
#include "reports/free/kovrelprn.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

namespace {

// Date-time values as the exports write them: a date without a time of day shows no
// "00:00:00" (the report's connection reads every date column as a date and time). Numbers of
// the chosen number columns with the printed report's decimals, as every grid shows numbers.
class BrowseTexts : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QStringList masks; // per column; empty for none

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole) {
            // The display text is made from the EditRole value, so dates and masked numbers bypass
            // the source model's own display text; other roles and other values pass through.
            const QVariant value = QIdentityProxyModel::data(index, Qt::EditRole);
            if (value.typeId() == QMetaType::QDateTime)
                return freereport::valueText(value);
            const QString mask = masks.value(index.column());
            if (!mask.isEmpty() && report::isNumber(value))
                return platform::screenNumber(report::formatValue(value, mask));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

// The hints give a title, system menu, minimize and close, but no maximize button.
TSQLBrow::TSQLBrow()
    : QDialog(nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SQLBrow"));
    setWindowTitle(QStringLiteral("Atskaites caurskates režīms"));
    setModal(true);

    spSave = new QToolButton(this);
    spSave->setObjectName(QStringLiteral("spSave"));
    spSave->setToolTip(QStringLiteral("Saglabāt atskaiti sarakstā"));
    spSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    spSave->setIconSize(QSize(24, 24));
    cpClose = new QToolButton(this);
    cpClose->setObjectName(QStringLiteral("cpClose"));
    cpClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    cpClose->setIconSize(QSize(24, 24));
    connect(spSave, &QToolButton::clicked, this, &TSQLBrow::spSaveClick);
    connect(cpClose, &QToolButton::clicked, this, &TSQLBrow::cpCloseClick);

    grdCaurskate = new QTableView(this);
    grdCaurskate->setObjectName(QStringLiteral("grdCaurskate"));
    grdCaurskate->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCaurskate->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grdCaurskate->verticalHeader()->setDefaultSectionSize(20);
    m_texts = new BrowseTexts(this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(spSave);
    buttons->addWidget(cpClose);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(grdCaurskate);
    resize(900, 560);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TSQLBrow::~TSQLBrow() = default;

void TSQLBrow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Cancelled starts false on each showing, so only the close button sets it.
    Cancelled = false;
    // Once per showing: an error box closing over the window re-activates it, not this.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            FormActivate();
    });
}

void TSQLBrow::FormActivate()
{
    // Without a transaction nothing runs, and the grid keeps what it had.
    if (!BrowseTransaction)
        return;
    try {
        platform::BusyCursor busy;
        // The view and the proxy let go of the old model before it is deleted, and the model goes
        // before m_query is replaced, since it was made over that dataset.
        grdCaurskate->setModel(nullptr);
        m_texts->setSourceModel(nullptr);
        delete m_model;
        m_model = nullptr;
        m_query = std::make_unique<fb::DataSet>(*BrowseTransaction);
        BrowseTransaction->startIfNeeded();
        m_query->setSelectSql(BrowseSql.sql);
        // Parameters are set by name from BrowseSql.values after the select text, then the dataset
        // opens. A platform::Error on the way is shown and leaves the grid empty.
        for (auto it = BrowseSql.values.cbegin(); it != BrowseSql.values.cend(); ++it)
            m_query->setParam(it.key(), it.value());
        m_query->open();
        m_model = new fb::DataSetModel(m_query.get(), this);
        QStringList titles;
        // A column beyond the chosen list keeps the name the query gives it.
        for (int i = 0; i < m_query->fieldCount(); ++i)
            titles << (BrowseColumns && i < int(BrowseColumns->size())
                               ? (*BrowseColumns)[size_t(i)].text
                               : m_query->columns()[size_t(i)].name);
        m_model->setColumns({}, titles);
        QStringList masks;
        // Masks cover only columns present in both the result and the list. Numeric ones get
        // numberMask with the field's own decimals and BrowseDecimals.
        for (int i = 0;
             BrowseColumns && i < m_query->fieldCount() && i < int(BrowseColumns->size());
             ++i) {
            const freereport::ReportField &f = (*BrowseColumns)[size_t(i)].field;
            masks << (f.FIELD_TYPE == QLatin1String("N") ? numberMask(f.FIELD_DEC, BrowseDecimals)
                                                         : QString());
        }
        static_cast<BrowseTexts *>(m_texts)->masks = masks;
        m_texts->setSourceModel(m_model);
        grdCaurskate->setModel(m_texts);
        grdCaurskate->resizeColumnsToContents();
        // Each width starts from the content fit, and a saved PixelWidth above 0 replaces it.
        // Either is capped at MaxWidth, so a column that fits at 340 with a saved 120 shows at 120
        // when MaxWidth allows.
        for (int i = 0; i < m_model->columnCount(); ++i) {
            int width = grdCaurskate->columnWidth(i);
            if (BrowseColumns && i < int(BrowseColumns->size())
                && (*BrowseColumns)[size_t(i)].field.PixelWidth > 0)
                width = std::min(MaxWidth, (*BrowseColumns)[size_t(i)].field.PixelWidth);
            grdCaurskate->setColumnWidth(i, std::min(MaxWidth, width));
        }
    } catch (const platform::Error &e) {
        platform::dialogs().message(
                QStringLiteral("Veidojot atkaiti Jūs esat pielaiduši kļūdu !!! ") + e.message());
    }
}

void TSQLBrow::spSaveClick()
{
    // Widths go back into the chosen column entries by position, only for columns both the list
    // and the grid have. buildReport later writes them to the PIXELS line.
    if (BrowseColumns && grdCaurskate->model()) {
        const int n = std::min(int(BrowseColumns->size()), grdCaurskate->model()->columnCount());
        for (int i = 0; i < n; ++i)
            (*BrowseColumns)[size_t(i)].field.PixelWidth = grdCaurskate->columnWidth(i);
    }
    Cancelled = false;
    accept();
}

void TSQLBrow::cpCloseClick()
{
    Cancelled = true;
    reject();
}

std::shared_ptr<TSQLBrow> SQLBrow()
{
    // A weak pointer: callers share one dialog while any of them holds it, and once the last lets
    // go, the next call builds a new one.
    static std::weak_ptr<TSQLBrow> shared;
    std::shared_ptr<TSQLBrow> browse = shared.lock();
    if (!browse) {
        browse = std::make_shared<TSQLBrow>();
        shared = browse;
    }
    return browse;
}

} // namespace reports
