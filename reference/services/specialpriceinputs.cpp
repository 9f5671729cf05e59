/*
 * Builds the shared entry widgets for a special price, the grid that lists special prices, and
 * deletion from that grid. SpecialPriceInputs groups a price/discount radio pair, a value box and
 * a from/to date pair, laid out in one column or one row. readValue passes the typed text through
 * readSpecialValue and shows any refusal itself. specialPriceGrid shows a fb::DataSet through a
 * DataSetModel with formatted calculated columns. selectedSpecialPrices turns the grid's selection
 * into ISN keys, which deleteSelectedSpecialPrices hands to deleteSpecialPrices before calling the
 * caller's refresh.
 */
#include "reference/services/specialpriceinputs.h"

#include "core/procs/textutil.h"
#include "core/ui/refusals.h"
#include "core/ui/toolwindow.h"
#include "platform/fb/dataset.h"
#include "platform/fb/datasetmodel.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

#include <algorithm>

namespace reference {

SpecialPriceInputs::SpecialPriceInputs(QWidget *parent,
                                       const QString &periodLabel,
                                       const QString &valueName,
                                       const QString &fromName,
                                       const QString &toName,
                                       bool vertical)
    : QWidget(parent)
{
    auto *box = new QGroupBox(QStringLiteral("Cena/Atlaide"), this);
    box->setObjectName(QStringLiteral("rgCenaAtlaide"));
    priceButton = new QRadioButton(QStringLiteral("Cena"), box);
    discountButton = new QRadioButton(QStringLiteral("Atlaides %"), box);
    // The button group is owned by this widget and uses each SpecialKind's integer value as the
    // button's id, so kind() can map checkedId() straight back to the enum.
    kindGroup = new QButtonGroup(this);
    kindGroup->addButton(priceButton, int(SpecialKind::Price));
    kindGroup->addButton(discountButton, int(SpecialKind::Discount));
    // Price is checked from the start; kind() would also read a group with no checked button
    // (checkedId -1) as Price.
    priceButton->setChecked(true);
    // The same `vertical` flag orients both the radio pair and the outer layout, so a vertical
    // widget stacks every piece in one column.
    auto *kinds = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, box);
    kinds->addWidget(priceButton);
    kinds->addWidget(discountButton);

    value = new QLineEdit(this);
    value->setObjectName(valueName);
    value->setMaximumWidth(120);
    from = core::dateEdit(fromName, this);
    to = core::dateEdit(toName, this);

    auto *period = new QHBoxLayout;
    period->addWidget(from);
    period->addWidget(new QLabel(QStringLiteral("-"), this));
    period->addWidget(to);
    auto *outer
            = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    // The outer layout has no margins, so the contents start at the widget's own edges, and the
    // trailing stretch keeps the pieces packed toward the start.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    outer->addWidget(value);
    auto *periodLine = new QVBoxLayout;
    periodLine->addWidget(new QLabel(periodLabel, this));
    periodLine->addLayout(period);
    outer->addLayout(periodLine);
    outer->addStretch();
    // The constructor fills both dates here. resetPeriod can be called again later to restore the
    // default period.
    resetPeriod();
}

SpecialKind SpecialPriceInputs::kind() const
{
    // Any id other than Discount, including -1 for no checked button, reads as Price.
    return kindGroup->checkedId() == int(SpecialKind::Discount) ? SpecialKind::Discount
                                                                : SpecialKind::Price;
}

void SpecialPriceInputs::resetPeriod()
{
    from->setDate(QDate::currentDate());
    to->setDate(specialPriceDefaultEnd());
}

std::optional<double> SpecialPriceInputs::readValue()
{
    // The value box's object name becomes the refusal's field, so the refusal names the box to
    // correct. On a refusal the message is shown over this widget and nothing is returned, so
    // callers only test the optional.
    const SpecialValue v = readSpecialValue(value->text(), value->objectName());
    if (v.refusal) {
        core::showRefusal(*v.refusal, this);
        return std::nullopt;
    }
    return v.value;
}

QTableView *specialPriceGrid(QWidget *parent,
                             fb::DataSet &data,
                             const QStringList &fields,
                             const QStringList &titles,
                             const QList<int> &widths)
{
    auto *view = new QTableView(parent);
    view->setObjectName(QStringLiteral("grdSpecCenas"));
    auto *model = new fb::DataSetModel(&data, view);
    // `number` and `day` each return a per-row lambda that holds `data` by reference and the field
    // name by copy, so the model must not outlive `data`. The field index is looked up on every
    // call.
    const auto number = [&data](const QString &field, int decimals) {
        return [&data, field, decimals](int row) {
            const QVariant v = data.value(row, data.fieldIndex(field));
            // A NULL value shows as empty text rather than as a formatted zero.
            return v.isNull() ? QString() : core::formatDecimal(v.toDouble(), decimals);
        };
    };
    const auto day = [&data](const QString &field) {
        return [&data, field](int row) {
            // A NULL or unreadable date gives an invalid QDate, whose text is empty.
            return data.value(row, data.fieldIndex(field))
                    .toDate()
                    .toString(QStringLiteral("dd.MM.yyyy"));
        };
    };
    model->setCalculated(QStringLiteral("CENA"), number(QStringLiteral("CENA"), 2));
    model->setCalculated(QStringLiteral("ATLAIDE"), number(QStringLiteral("ATLAIDE"), 3));
    model->setCalculated(QStringLiteral("DAT_NO"), day(QStringLiteral("DAT_NO")));
    model->setCalculated(QStringLiteral("DAT_LIDZ"), day(QStringLiteral("DAT_LIDZ")));
    model->setColumns(fields, titles);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are selected whole and several at once, which is what selectedSpecialPrices reads
    // through selectedRows().
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    // A discount of "-10.000" is not cut where the font is larger than the widths assume.
    const int numberWidth = view->fontMetrics().horizontalAdvance(QStringLiteral("-100.000")) + 12;
    // Widths match fields by position, and a width of 0 or less keeps the column's default. CENA
    // and ATLAIDE get at least numberWidth: a width of 60 against a measured 64 becomes 64.
    for (int i = 0; i < widths.size(); ++i) {
        const bool number = fields.value(i) == QLatin1String("CENA")
                            || fields.value(i) == QLatin1String("ATLAIDE");
        if (widths[i] > 0)
            view->setColumnWidth(i, number ? std::max(widths[i], numberWidth) : widths[i]);
    }
    return view;
}

QList<int> selectedSpecialPrices(QTableView *grid, const fb::DataSet &data)
{
    QList<int> rows;
    // With the data set closed or no selection model there are no keys, which
    // deleteSelectedSpecialPrices treats as nothing to do.
    if (!data.isOpen() || !grid->selectionModel())
        return {};
    for (const QModelIndex &i : grid->selectionModel()->selectedRows())
        if (i.row() < data.recordCount())
            rows << i.row();
    // Sorting by row gives the keys in grid order, not in the order the rows were clicked.
    std::sort(rows.begin(), rows.end());
    const int column = data.fieldIndex(QStringLiteral("ISN"));
    QList<int> keys;
    for (int row : std::as_const(rows))
        keys << data.value(row, column).toInt();
    return keys;
}

void deleteSelectedSpecialPrices(core::TMainFormDati &session,
                                 QTableView *grid,
                                 const fb::DataSet &data,
                                 const std::function<void()> &refresh)
{
    const QList<int> keys = selectedSpecialPrices(grid, data);
    if (keys.isEmpty())
        return;
    // deleteSpecialPrices commits each row on its own, so refresh also runs on failure to show the
    // rows already gone. The exception is then rethrown to the caller.
    try {
        deleteSpecialPrices(session, keys);
    } catch (...) {
        refresh();
        throw;
    }
    refresh();
}

} // namespace reference
