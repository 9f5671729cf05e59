/*
 * Tests saving and restoring a table header's column order, widths and hidden columns in the
 * registry. Each grid gets one value under the GridSetup key, named after the view's objectName.
 * SaveGridLayout and LoadGridLayout do one step each, while GridLayoutGuard loads on construction
 * and saves on destruction. A stored value that does not fit the grid is ignored and left in
 * place. resetSavedLayouts asks first and, on yes, clears the grid values and the service window's
 * size. Each test runs inside its own TempRegistry.
 */
#include "core/ui/gridlayout.h"
#include "platform/registry.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/tempregistry.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString gridSetup = QStringLiteral("Software\\OSTRELM\\Corvantis\\GridSetup");
const QString precesKlasif = QStringLiteral("Software\\OSTRELM\\Corvantis\\PrecesKlasif");

// A grid as a list window builds it: named, with its designed columns.
struct Grid
{
    // Every column starts 80 pixels wide, so a rearranged layout is visibly different from the
    // designed one.
    explicit Grid(int columns, const QString &name = QStringLiteral("grdO_ZURNALS"))
        : model(0, columns)
    {
        for (int c = 0; c < columns; ++c)
            model.setHorizontalHeaderItem(c, new QStandardItem(QStringLiteral("F%1").arg(c)));
        view.setObjectName(name);
        view.setModel(&model);
        for (int c = 0; c < columns; ++c)
            view.horizontalHeader()->resizeSection(c, 80);
    }
    QHeaderView *header() { return view.horizontalHeader(); }
    // Logical columns in the order shown, each with its width (-1 hidden).
    std::vector<std::pair<int, int>> layout()
    {
        // Walks visual positions and maps each to its logical column, so order, width and hidden
        // state are captured together.
        std::vector<std::pair<int, int>> out;
        for (int v = 0; v < header()->count(); ++v) {
            const int l = header()->logicalIndex(v);
            out.emplace_back(l, header()->isSectionHidden(l) ? -1 : header()->sectionSize(l));
        }
        return out;
    }
    QStandardItemModel model;
    QTableView view;
};

void rearrange(Grid &g)
{
    // moveSection takes visual positions, while the size and hide calls take logical indices.
    // Logical 3 moves to the front, logical 0 becomes 140 and 2 becomes 55, and 1 is hidden. The
    // result is (3,80) (0,140) (1,-1) (2,55).
    g.header()->moveSection(3, 0);
    g.header()->resizeSection(0, 140);
    g.header()->resizeSection(2, 55);
    g.header()->setSectionHidden(1, true);
}

// Yields nullopt when openKey fails, so a missing key counts as nothing stored.
std::optional<QString> stored(const QString &key, const QString &value)
{
    platform::Registry reg;
    if (!reg.openKey(key, false))
        return std::nullopt;
    return reg.readString(value);
}

void store(const QString &key, const QString &value, const QString &text)
{
    platform::Registry reg;
    ASSERT_TRUE(reg.openKey(key, true));
    reg.writeString(value, text);
}

} // namespace

TEST(GridLayout, SavedLayoutComesBackWithOrderWidthsAndHiddenColumns)
{
    testsupport::TempRegistry registry;
    Grid first(4);
    rearrange(first);
    const auto arranged = first.layout();
    core::SaveGridLayout(&first.view);

    Grid next(4);
    const auto designed = next.layout();
    // The fresh grid must not already match the rearranged one, or the load below would prove
    // nothing.
    ASSERT_NE(designed, arranged);
    core::LoadGridLayout(&next.view);
    EXPECT_EQ(next.layout(), arranged);
}

TEST(GridLayout, GuardLoadsAtCreationAndSavesWhenTheWindowGoes)
{
    testsupport::TempRegistry registry;
    std::vector<std::pair<int, int>> arranged;
    {
        // First start: no key, the grid keeps its columns; the value is written at the end.
        Grid g(4);
        const auto designed = g.layout();
        // With no stored value the guard leaves the designed columns and writes nothing until it
        // is destroyed at the end of the block.
        core::GridLayoutGuard guard(&g.view);
        EXPECT_EQ(g.layout(), designed);
        EXPECT_FALSE(stored(gridSetup, QStringLiteral("grdO_ZURNALS")));
        rearrange(g);
        arranged = g.layout();
    }
    EXPECT_TRUE(stored(gridSetup, QStringLiteral("grdO_ZURNALS")));
    Grid g(4);
    core::GridLayoutGuard guard(&g.view);
    EXPECT_EQ(g.layout(), arranged);
}

TEST(GridLayout, LayoutThatDoesNotFitIsIgnoredAndKept)
{
    testsupport::TempRegistry registry;
    Grid saved(4);
    rearrange(saved);
    core::SaveGridLayout(&saved.view);
    const QString text = *stored(gridSetup, QStringLiteral("grdO_ZURNALS"));

    // A layout saved for four columns must be ignored by grids with three or five.
    for (int columns : {3, 5}) {
        Grid other(columns);
        const auto designed = other.layout();
        core::LoadGridLayout(&other.view);
        EXPECT_EQ(other.layout(), designed) << columns;
    }
    // The stored value stays until the next save replaces it.
    EXPECT_EQ(stored(gridSetup, QStringLiteral("grdO_ZURNALS")), text);

    // Garbage, an empty value, a truncated value and two with one entry renumbered, to 9 or to 2,
    // must each leave the designed layout.
    const QString damaged[] = {
            QStringLiteral("nonsense"),
            QString(),
            text.left(text.size() - 12),
            QString(text).replace(QStringLiteral("\n3\t"), QStringLiteral("\n9\t")),
            QString(text).replace(QStringLiteral("\n3\t"), QStringLiteral("\n2\t")),
    };
    for (const QString &bad : damaged) {
        store(gridSetup, QStringLiteral("grdO_ZURNALS"), bad);
        Grid g(4);
        const auto designed = g.layout();
        core::LoadGridLayout(&g.view);
        EXPECT_EQ(g.layout(), designed) << bad.toStdString();
    }
}

TEST(GridLayout, LayoutResetAnsweredNoKeepsEverything)
{
    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    store(gridSetup, QStringLiteral("grdO_PAVOUT_HD"), QStringLiteral("x"));
    store(precesKlasif, QStringLiteral("Width"), QStringLiteral("700"));
    // When the answer is no, the question is the only dialog and neither key loses its values.
    dialogs.answerNo();
    core::resetSavedLayouts();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().at(0).kind, testsupport::ShownKind::Question);
    EXPECT_EQ(dialogs.shown().at(0).text,
              QStringLiteral("Vai dzēst saglabātos aiļu platumus un logu izmērus ?"));
    EXPECT_EQ(dialogs.shown().at(0).caption, QStringLiteral("Corvantis"));
    EXPECT_TRUE(stored(gridSetup, QStringLiteral("grdO_PAVOUT_HD")));
    EXPECT_TRUE(stored(precesKlasif, QStringLiteral("Width")));
}

TEST(GridLayout, LayoutResetDeletesGridsAndServiceWindowSizeOnly)
{
    // Runs once with grid values and once with no GridSetup key at all, each round in a fresh
    // registry.
    for (bool withGridSetup : {true, false}) {
        testsupport::TempRegistry registry;
        testsupport::RecordingDialogs dialogs;
        if (withGridSetup) {
            for (const char *grid : {"grdO_ZURNALS", "grdN_PRECE", "grdParadi"})
                store(gridSetup, QString::fromLatin1(grid), QStringLiteral("x"));
        }
        for (const char *value : {"Height", "Width", "GroupTreeHeight", "Kartot"})
            store(precesKlasif, QString::fromLatin1(value), QStringLiteral("1"));
        dialogs.answerYes();
        core::resetSavedLayouts();
        EXPECT_EQ(dialogs.messages(),
                  QStringList{
                          QStringLiteral("Aiļu platumu un logu izmēru iestatījumi izdzēsti !!!")});

        platform::Registry reg;
        // The GridSetup key may be gone or merely emptied; either way no values may remain.
        if (reg.openKey(gridSetup, false)) {
            EXPECT_TRUE(reg.getValueNames().isEmpty());
        }
        ASSERT_TRUE(reg.openKey(precesKlasif, false));
        // Of the service window's values only Kartot survives; Height, Width and GroupTreeHeight
        // are deleted.
        EXPECT_EQ(reg.getValueNames(), QStringList{QStringLiteral("Kartot")});
    }
}
