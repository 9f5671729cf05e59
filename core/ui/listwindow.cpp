/*
 * Implements the list window base: a tool bar whose buttons are wired by role, a read-only grid
 * with single-row selection over a dataset model, and an optional quick-search line. The dataset's
 * current record and the grid's current row are kept in step both ways, with m_syncing breaking
 * the loop. activated() runs beforeActivation, applies the rights to the buttons, refreshes while
 * keeping the row, installs the layout guard once columns exist, then locates SelectedIsn. Editors
 * and pickers exchange keys through the EditIsn, SelectedIsn and LocateIsn properties around a
 * modal show.
 */
#include "core/ui/listwindow.h"

#include "core/session/mainformdati.h"
#include "core/ui/gridlayout.h"
#include "core/ui/quicksearch.h"
#include "platform/fb/dataset.h"
#include "platform/fb/datasetmodel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace core {

ListWindow::ListWindow(core::TMainFormDati &session,
                       QWidget *owner,
                       const QString &objectName,
                       const QString &title)
    : ToolWindow(owner, objectName, title)
    , m_session(session)
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setFixedHeight(44);
    m_toolBar = new QHBoxLayout(bar);
    m_toolBar->setContentsMargins(2, 2, 2, 2);
    m_toolBar->setSpacing(0);
    m_toolBar->addStretch();

    m_grid = new QTableView(this);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->installEventFilter(this);
    // Double-click here and Enter in eventFilter both end in pickCurrent.
    connect(m_grid, &QTableView::doubleClicked, this, [this] { pickCurrent(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);
    layout->addWidget(bar);
    layout->addWidget(m_grid, 1);
}

ListWindow::~ListWindow() = default;

QToolButton *ListWindow::addToolButton(Role role,
                                       const QString &objectName,
                                       const QString &caption,
                                       const QString &hint,
                                       QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(this);
    b->setObjectName(objectName);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFixedSize(59, 38);
    // Inserted before the trailing stretch added in the constructor, so buttons stay left-aligned
    // in the order they were added.
    m_toolBar->insertWidget(m_toolBar->count() - 1, b);
    m_buttons.append({role, b});
    // New, Copy, Edit and Delete call their virtual handler through guarded(); Close closes the
    // window directly; Other gets no connection here.
    void (ListWindow::*action)() = nullptr;
    switch (role) {
    case Role::New:
        action = &ListWindow::newClicked;
        break;
    case Role::Copy:
        action = &ListWindow::copyClicked;
        break;
    case Role::Edit:
        action = &ListWindow::editClicked;
        break;
    case Role::Delete:
        action = &ListWindow::deleteClicked;
        break;
    case Role::Close:
        connect(b, &QToolButton::clicked, this, &QWidget::close);
        break;
    case Role::Other:
        break;
    }
    if (action)
        connect(b, &QToolButton::clicked, this, [this, action] {
            guarded([this, action] { (this->*action)(); });
        });
    return b;
}

QToolButton *ListWindow::button(Role role) const
{
    for (const auto &[r, b] : m_buttons)
        if (r == role)
            return b;
    return nullptr;
}

void ListWindow::setList(fb::DataSet *data, const QString &gridName)
{
    m_data = data;
    m_grid->setObjectName(gridName);
    m_model = new fb::DataSetModel(data, this);
    m_grid->setModel(m_model);
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            [this](const QModelIndex &current) {
                // Grid to dataset: skipped while syncing and unless the dataset is browsing, so a
                // record being edited or inserted is not moved away from.
                if (m_syncing || !current.isValid()
                    || m_data->state() != fb::DataSet::State::Browse)
                    return;
                m_syncing = true;
                m_data->moveTo(current.row());
                m_syncing = false;
            });
    connect(data, &fb::DataSet::currentChanged, this, &ListWindow::syncGridToData);
    // After a reset the model's rows are new, so the grid is put back on the dataset's current
    // record.
    connect(data, &fb::DataSet::wasReset, this, [this] { syncGridToData(m_data->recNo()); });
}

void ListWindow::setColumns(const QStringList &fields,
                            const QStringList &titles,
                            const QList<int> &widths)
{
    m_model->setColumns(fields, titles);
    // A width the system gives in its own pixels may be narrower than the title in this font.
    const QHeaderView *header = m_grid->horizontalHeader();
    for (int i = 0; i < widths.size(); ++i)
        m_grid->setColumnWidth(i, std::max(widths[i], header->sectionSizeHint(i)));
}

void ListWindow::addQuickSearch(const QString &label,
                                const QString &fieldName,
                                const QString &column)
{
    m_searchColumn = column;
    // The default search: findPrefixRow on the stored column, moving the dataset to the row it
    // returns, if any; currentChanged then moves the grid.
    addQuickSearch(label, fieldName, [this](const QString &text) {
        if (!m_data || !m_data->isOpen())
            return;
        const int row = findPrefixRow(*m_data, m_data->fieldIndex(m_searchColumn), text);
        if (row >= 0)
            m_data->moveTo(row);
    });
}

void ListWindow::addQuickSearch(const QString &label,
                                const QString &fieldName,
                                std::function<void(const QString &text)> find)
{
    m_searchLabel = new QLabel(label, this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(fieldName);
    m_searchLabel->setBuddy(m_search);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(6, 0, 6, 0);
    line->addWidget(m_searchLabel);
    line->addWidget(m_search, 1);
    static_cast<QVBoxLayout *>(layout())->addLayout(line);
    // This callback puts the focus back in the grid and selects the dataset's current row.
    m_quick = new QuickSearch(m_search, std::move(find), [this] {
        m_grid->setFocus();
        if (m_data && m_data->recNo() >= 0)
            m_grid->selectRow(m_data->recNo());
    });
}

void ListWindow::syncGridToData(int row)
{
    if (m_syncing || !m_model)
        return;
    m_syncing = true;
    // A row outside the model is ignored; the current column is kept so the horizontal position
    // does not jump.
    if (row >= 0 && row < m_model->rowCount()) {
        const QModelIndex current = m_grid->currentIndex();
        const int column = current.isValid() ? current.column() : 0;
        m_grid->setCurrentIndex(m_model->index(row, column));
        m_grid->scrollTo(m_model->index(row, column));
    }
    m_syncing = false;
}

int ListWindow::currentIsn() const
{
    if (!m_data || !m_data->isOpen() || m_data->recNo() < 0)
        return 0;
    // The key is read from the ISN field of the current record.
    return m_data->field(QStringLiteral("ISN")).asInt();
}

bool ListWindow::locateIsn(int isn)
{
    if (!m_data || !m_data->isOpen())
        return false;
    // A linear scan over all records; the first exact match wins.
    for (int r = 0; r < m_data->recordCount(); ++r) {
        if (m_data->value(r, m_data->fieldIndex(QStringLiteral("ISN"))).toInt() == isn) {
            m_data->moveTo(r);
            return true;
        }
    }
    return false;
}

void ListWindow::refreshKeepingRow()
{
    // The position is a row number, not a key: after rows are added or removed above it the list
    // lands on another record, and a row beyond the new end falls back to the first row.
    const int row = m_data && m_data->isOpen() ? m_data->recNo() : -1;
    refreshList();
    if (!m_data || !m_data->isOpen())
        return;
    if (row >= 0 && row < m_data->recordCount())
        m_data->moveTo(row);
    else
        m_data->first();
}

void ListWindow::pickCurrent()
{
    m_selectedIsn = currentIsn();
    Q_EMIT picked(m_selectedIsn);
    // With the flag off the window always closes; with it on, a non-modal window stays open and
    // only SelectedIsn and picked() carry the choice.
    if (!m_pickClosesOnlyWhenModal || windowModality() != Qt::NonModal)
        close();
}

void ListWindow::enableByRights()
{
    // Only New, Copy, Edit and Delete buttons follow the rights; New and Copy share the add flag.
    m_rights = RightFlags::read(m_session, rightCode());
    for (const auto &[role, b] : m_buttons) {
        switch (role) {
        case Role::New:
        case Role::Copy:
            b->setEnabled(m_rights.add);
            break;
        case Role::Edit:
            b->setEnabled(m_rights.edit);
            break;
        case Role::Delete:
            b->setEnabled(m_rights.remove);
            break;
        default:
            break;
        }
    }
}

void ListWindow::activated()
{
    beforeActivation();
    enableByRights();
    refreshKeepingRow();
    // Made once, and only when the model has columns, so the stored layout is checked against the
    // real column count.
    if (m_keepGridLayout && !m_gridLayout && m_model && m_model->columnCount() > 0)
        m_gridLayout = std::make_unique<GridLayoutGuard>(m_grid);
    if (m_movesToPreset && m_selectedIsn != 0)
        locateIsn(m_selectedIsn);
    m_grid->setFocus();
}

void ListWindow::newClicked()
{
    QWidget *editor = editorWindow();
    if (!editor)
        return;
    // EditIsn 0 asks for a new record; the key the editor leaves there is where the list moves
    // after refreshing.
    m_selectedIsn = runEditor(editor, 0);
    refreshKeepingRow();
    locateIsn(m_selectedIsn);
}

void ListWindow::copyClicked()
{
    QWidget *editor = editorWindow();
    if (!editor)
        return;
    // A negative key asks the editor for a copy of that record; on an empty list currentIsn is 0,
    // the same as a new record.
    m_selectedIsn = runEditor(editor, -currentIsn());
    refreshKeepingRow();
    locateIsn(m_selectedIsn);
}

void ListWindow::editClicked()
{
    const int isn = currentIsn();
    if (!mayEdit(isn))
        return;
    QWidget *editor = editorWindow();
    if (!editor)
        return;
    // The editor's returned key is not used; refreshKeepingRow puts the list back by position.
    runEditor(editor, isn);
    refreshKeepingRow();
}

bool ListWindow::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_grid && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pickCurrent();
            return true;
        }
    }
    return ToolWindow::eventFilter(watched, e);
}

int runEditor(QWidget *editor, int editIsn)
{
    // The property is both input and output: set before the modal show and read back after it.
    editor->setProperty("EditIsn", editIsn);
    showModal(editor);
    return editor->property("EditIsn").toInt();
}

namespace {

// The picker `name`, ready for a modal call; nullptr when it cannot serve one.
QWidget *pickerFor(const QString &name, QWidget *caller)
{
    QWidget *w = windowRegistry().ensure(name, caller);
    // Only a window already visible is asked whether it accepts the call; a hidden or newly made
    // one is used as it is.
    if (w && w->isVisible()) {
        auto *list = qobject_cast<ListWindow *>(w);
        if (list && !list->acceptPickerCall())
            return nullptr;
    }
    return w;
}

} // namespace

int pickIsn(const QString &name,
            QWidget *caller,
            int preset,
            const QVariantMap &properties,
            const char *keyProperty)
{
    QWidget *w = pickerFor(name, caller);
    if (!w)
        return preset;
    // The extra properties are set before the key property, so an entry with the key's name is
    // overwritten by preset.
    for (auto p = properties.constBegin(); p != properties.constEnd(); ++p)
        w->setProperty(p.key().toLatin1().constData(), p.value());
    w->setProperty(keyProperty, preset);
    showModal(w);
    return w->property(keyProperty).toInt();
}

int pickLocated(const QString &name, QWidget *caller, int current)
{
    QWidget *w = pickerFor(name, caller);
    if (!w)
        return current;
    w->setProperty("LocateIsn", current);
    showModal(w);
    // The answer is read from SelectedIsn, not LocateIsn, so a close without a pick returns
    // whatever SelectedIsn already held.
    return w->property("SelectedIsn").toInt();
}

} // namespace core
