#pragma once

#include "reference/services/specialprices.h"

#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QDateEdit;
class QLineEdit;
class QRadioButton;
class QTableView;

namespace fb {
class DataSet;
}

namespace reference {

// The entry of a special price on both its pages: "Cena/Atlaide", the value and the period.
class SpecialPriceInputs : public QWidget
{
    Q_OBJECT
public:
    // `vertical`: stacked beside a grid; else in one line above it.
    SpecialPriceInputs(QWidget *parent,
                       const QString &periodLabel,
                       const QString &valueName,
                       const QString &fromName,
                       const QString &toName,
                       bool vertical);

    QButtonGroup *kindGroup = nullptr;
    QRadioButton *priceButton = nullptr;
    QRadioButton *discountButton = nullptr;
    QLineEdit *value = nullptr;
    QDateEdit *from = nullptr;
    QDateEdit *to = nullptr;

    SpecialKind kind() const;
    // Today .. 31.12.2030.
    void resetPeriod();
    // The typed value, or its message shown and the focus on the field.
    std::optional<double> readValue();
};

// The read-only grid "grdSpecCenas" over the rows of `data`, several rows selectable; CENA
// shown with two decimals, ATLAIDE with three, the dates as days.
QTableView *specialPriceGrid(QWidget *parent,
                             fb::DataSet &data,
                             const QStringList &fields,
                             const QStringList &titles,
                             const QList<int> &widths);
// The keys (ISN) of the rows selected in the grid, in the grid's order.
QList<int> selectedSpecialPrices(QTableView *grid, const fb::DataSet &data);
// Deletes the selected rows without a question, then `refresh` (also after a failure, as the
// rows deleted before it are gone).
void deleteSelectedSpecialPrices(core::TMainFormDati &session,
                                 QTableView *grid,
                                 const fb::DataSet &data,
                                 const std::function<void()> &refresh);

} // namespace reference
