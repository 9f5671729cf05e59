/*
 * Saves and restores a table view's column order, widths and hidden flags as one text value in the
 * registry, named by the grid's object name. layoutText writes a tag line, the model's column
 * count, then one tab-separated line per visual position. parseLayout checks the whole text
 * against the current column count before LoadGridLayout moves, hides and resizes any section.
 * GridLayoutGuard pairs a load at construction with a save at destruction, and resetSavedLayouts
 * clears every stored grid value plus three size values of another window.
 */
#include "core/ui/gridlayout.h"

#include "platform/dialogs.h"
#include "platform/registry.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>

#include <optional>
#include <vector>

namespace core {

namespace {

const QString gridSetupKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\GridSetup");
// First line of the stored text; a later form of the text gets another.
const QString formatTag = QStringLiteral("CorvantisGrid 1");

struct StoredColumn
{
    int logical = 0;
    int width = 0;
    bool hidden = false;
};

int builtColumns(QTableView *grid)
{
    return grid->model() ? grid->model()->columnCount() : 0;
}

QString layoutText(QTableView *grid)
{
    const QHeaderView *header = grid->horizontalHeader();
    // Example: a three-column grid whose second column was dragged first and whose third is hidden
    // gives "tag", "3", "1\t80\t0\t…", "0\t120\t0\t…", "2\t0\t1\t…", in visual order.
    QStringList lines{formatTag, QString::number(builtColumns(grid))};
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const bool hidden = header->isSectionHidden(logical);
        // The title goes last, as a reminder to whoever reads the value; it is not read back.
        const QString title = grid->model()
                                      ->headerData(logical, Qt::Horizontal, Qt::DisplayRole)
                                      .toString()
                                      .simplified();
        // A hidden column is written with width 0 and flag 1, so a load does not resize it and the
        // width it had before hiding is not kept.
        lines << QStringLiteral("%1\t%2\t%3\t%4")
                         .arg(logical)
                         .arg(hidden ? 0 : header->sectionSize(logical))
                         .arg(hidden ? 1 : 0)
                         .arg(title);
    }
    return lines.join(QLatin1Char('\n'));
}

// The stored columns in their order, or nothing when the text is damaged or made for another
// number of columns.
std::optional<std::vector<StoredColumn>> parseLayout(const QString &text, int columnCount)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() < 2 || lines.at(0) != formatTag)
        return std::nullopt;
    bool ok = false;
    const int count = lines.at(1).toInt(&ok);
    // The line count must match exactly (tag, count, then one line per column), so a cut-off or
    // padded text is refused as a whole.
    if (!ok || count != columnCount || lines.size() != count + 2)
        return std::nullopt;
    std::vector<StoredColumn> columns;
    // Together with the range check, seen makes the logical indexes a permutation of 0..count-1; a
    // duplicate refuses the text.
    std::vector<bool> seen(size_t(count), false);
    for (int i = 0; i < count; ++i) {
        const QStringList parts = lines.at(i + 2).split(QLatin1Char('\t'));
        if (parts.size() < 3)
            return std::nullopt;
        StoredColumn c;
        bool okLogical = false, okWidth = false, okHidden = false;
        c.logical = parts.at(0).toInt(&okLogical);
        c.width = parts.at(1).toInt(&okWidth);
        const int hidden = parts.at(2).toInt(&okHidden);
        // Widths above 100000 or below 0 are refused, so an edited value cannot give a section an
        // absurd size.
        if (!okLogical || !okWidth || !okHidden || c.logical < 0 || c.logical >= count
            || seen[size_t(c.logical)] || c.width < 0 || c.width > 100000
            || (hidden != 0 && hidden != 1))
            return std::nullopt;
        seen[size_t(c.logical)] = true;
        c.hidden = hidden == 1;
        columns.push_back(c);
    }
    return columns;
}

} // namespace

void SaveGridLayout(QTableView *grid)
{
    // Without an object name there is no value name to store under, and without a model the header
    // has no sections.
    if (!grid || grid->objectName().isEmpty() || !grid->model())
        return;
    platform::Registry reg;
    if (reg.openKey(gridSetupKey, true))
        reg.writeString(grid->objectName(), layoutText(grid));
}

void LoadGridLayout(QTableView *grid)
{
    if (!grid || grid->objectName().isEmpty() || !grid->model())
        return;
    platform::Registry reg;
    if (!reg.openKey(gridSetupKey, false))
        return;
    const std::optional<QString> text = reg.readString(grid->objectName());
    if (!text)
        return;
    // Checked whole before anything is applied, so a text that does not fit leaves the grid's
    // own columns untouched.
    const auto columns = parseLayout(*text, builtColumns(grid));
    if (!columns)
        return;
    QHeaderView *header = grid->horizontalHeader();
    // Also refuses when the header's section count differs from the model's column count the text
    // was checked against.
    if (header->count() != int(columns->size()))
        return;
    for (int visual = 0; visual < int(columns->size()); ++visual) {
        const StoredColumn &c = columns->at(size_t(visual));
        // Positions are filled left to right: each not yet placed section is moved from a later
        // position to `visual`, which only shifts the sections after it, so positions already
        // filled stay put.
        header->moveSection(header->visualIndex(c.logical), visual);
        header->setSectionHidden(c.logical, c.hidden);
        if (!c.hidden)
            header->resizeSection(c.logical, c.width);
    }
}

GridLayoutGuard::GridLayoutGuard(QTableView *grid)
    : m_grid(grid)
{
    LoadGridLayout(grid);
}

GridLayoutGuard::~GridLayoutGuard()
{
    // QPointer gives nullptr if the grid was destroyed first, and SaveGridLayout then returns at
    // once.
    SaveGridLayout(m_grid.data());
}

void resetSavedLayouts()
{
    // Nothing is deleted unless the user answers yes.
    if (!platform::dialogs().question(
                QStringLiteral("Vai dzēst saglabātos aiļu platumus un logu izmērus ?"),
                QStringLiteral("Corvantis")))
        return;
    platform::Registry reg;
    if (reg.openKey(gridSetupKey, false)) {
        for (const QString &name : reg.getValueNames())
            reg.deleteValue(name);
        reg.closeKey();
    }
    // Only the services window's size: its other settings stay.
    if (reg.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\PrecesKlasif"), false)) {
        for (const char *value : {"Height", "Width", "GroupTreeHeight"})
            reg.deleteValue(QString::fromLatin1(value));
        reg.closeKey();
    }
    platform::dialogs().message(
            QStringLiteral("Aiļu platumu un logu izmēru iestatījumi izdzēsti !!!"));
}

} // namespace core
