// The builder window over the delivered dictionary and a main database with rows.
#include "tests/reports/free/freereportfixture.h"

#include "platform/codec.h"
#include "platform/registry.h"
#include "platform/report/export.h"
#include "reports/free/kovreldati.h"
#include "reports/free/sqlbrow.h"
#include "tests/support/child.h"
#include "tests/support/docxwriter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace reports;

using namespace freereporttest;
using freereport::ListEntry;
using testsupport::child;

namespace {

// Flips the check box of the tree item for a field name, so calling it twice removes the field and
// then adds it again. ASSERT_NE only returns from this helper, so a missing item is reported, but
// the calling test goes on.
void tick(TKovrelMain &w, const char *fieldName)
{
    QTreeWidgetItem *item = w.treeItem(QLatin1String(fieldName));
    ASSERT_NE(item, nullptr) << fieldName;
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Collects the text of each entry in list order, so a test can compare the whole list with one
// QStringList.
QStringList texts(const freereport::EntryList &list)
{
    QStringList out;
    for (const ListEntry &e : list)
        out << e.text;
    return out;
}

// Looks up the tab page by object name inside the IzvelesLappuses tab widget and asks whether its
// tab is enabled.
bool tabEnabled(TKovrelMain &w, const char *tab)
{
    auto *tabs = child<QTabWidget>(w, "IzvelesLappuses");
    return tabs->isTabEnabled(tabs->indexOf(child<QWidget>(w, tab)));
}

// Returns an empty array when the file cannot be opened, so a missing file fails the comparison
// instead of stopping the test.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the browse window as its user: keeps the widths or cancels.
void answerBrowse(bool save)
{
    // The zero-delay timer is queued before the report runs and fires while the browse window is
    // shown. It answers only a visible TSQLBrow and does nothing when none is open.
    QTimer::singleShot(0, [save] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<TSQLBrow *>(w); b && b->isVisible()) {
                // Activates the form first, as every test here does before it presses a button of
                // the browse window.
                b->FormActivate();
                save ? b->spSaveClick() : b->cpCloseClick();
            }
    });
}

} // namespace

// Builds the field tree from the delivered dictionary, then checks that the sort, group and sum
// tabs follow which fields are ticked.
TEST(FreeReportWindow, TreeOfTheDeliveredDictionaryAndTabsByToggles)
{
    FreeReportFixture f;
    auto w = f.window();
    EXPECT_EQ(w->windowTitle(), "Brīvās formas atskaites - Žurnāla ieraksti");
    EXPECT_TRUE(f.dialogs.messages().isEmpty()) << f.dialogs.messages().join("\n").toStdString();
    auto *tree = child<QTreeWidget>(*w, "trLauki");
    // The first heading is the journal entry with its date under it.
    ASSERT_GT(tree->topLevelItemCount(), 5);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Žurnāla ieraksts");
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Datums");
    EXPECT_FALSE(tree->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable)
            << "a heading has no box";
    // The client's name hangs under the "Klients" heading, not under the journal.
    EXPECT_EQ(w->treeItem("N_KLIENTS.GNOS")->parent()->text(0), "Klients");
    // treeItem returns null for a key column, which joins the tables but is never offered as a
    // field.
    EXPECT_EQ(w->treeItem("O_ZURNALS.ISKLIENTS"), nullptr) << "keys join but are not offered";

    // With no column chosen the sort tab is disabled. The date enables sort and group but not sum.
    // The price enables sum, and the sum list then holds only Cena.
    EXPECT_FALSE(tabEnabled(*w, "Kartot"));
    tick(*w, "O_ZURNALS.DATUMS");
    EXPECT_TRUE(tabEnabled(*w, "Kartot"));
    EXPECT_TRUE(tabEnabled(*w, "Grupet"));
    EXPECT_FALSE(tabEnabled(*w, "Summet"));
    tick(*w, "O_ZURNALS.CENA");
    EXPECT_TRUE(tabEnabled(*w, "Summet"));
    EXPECT_EQ(texts(w->builder().choices().columns), (QStringList{"Datums", "Cena"}));
    EXPECT_EQ(texts(w->builder().choices().sum), (QStringList{"Cena"}));

    // Removed and added again: a fresh copy, width and ticks gone.
    w->builder().choices().columns[1].field.PixelWidth = 90;
    // Ticking the list item writes through to the matching choice's checked flag.
    child<QListWidget>(*w, "chklstSumet")->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(w->builder().choices().sum[0].checked);
    // Unticking the price removes it and disables Summet again. Ticking it again adds a fresh
    // entry, so the width of 90 and the sum tick are both gone.
    tick(*w, "O_ZURNALS.CENA");
    EXPECT_FALSE(tabEnabled(*w, "Summet"));
    tick(*w, "O_ZURNALS.CENA");
    EXPECT_EQ(w->builder().choices().columns[1].field.PixelWidth, 0);
    EXPECT_FALSE(w->builder().choices().sum[0].checked);
    // The first field of AllFields is also left at width 0.
    EXPECT_EQ(w->builder().AllFields().front()->PixelWidth, 0);

    // A dragged column dropped on another takes its place; dropped below the last, nothing.
    tick(*w, "N_KLIENTS.GNOS");
    // Shown and given one round of events, so the list has the geometry that visualItemRect and
    // the viewport height need.
    w->show();
    QCoreApplication::processEvents();
    auto *list = child<QListWidget>(*w, "lstAtlasesEkrans");
    // Makes the dragged row current, then hands the end-drag handler a drop point in viewport
    // coordinates.
    const auto drop = [&w, list](int from, QPoint at) {
        list->setCurrentRow(from);
        w->lstAtlasesEkransEndDrag(at);
    };
    // Row 2, "Klienta nosaukums", dropped on row 0 takes the first place, and the others move down
    // one.
    drop(2, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(texts(w->builder().choices().columns),
              (QStringList{"Klienta nosaukums", "Datums", "Cena"}));
    // A point just above the bottom of the viewport lies below the last item, so the order stays
    // as it was.
    drop(0, QPoint(5, list->viewport()->height() - 5));
    EXPECT_EQ(texts(w->builder().choices().columns),
              (QStringList{"Klienta nosaukums", "Datums", "Cena"}));
    // The list widget is refilled to match the builder's new order.
    EXPECT_EQ(list->item(0)->text(), "Klienta nosaukums");
}

// Settings are stored in the registry when the window goes away. Choosing an output kind rewrites
// the extension of the file name.
TEST(FreeReportWindow, SettingsAndOutputFileName)
{
    FreeReportFixture f;
    {
        auto w = f.window();
        auto *name = child<QLineEdit>(*w, "NameDBF");
        // With nothing stored, the edit keeps the text "NameDBF".
        EXPECT_EQ(name->text(), "NameDBF") << "no registry key";
        EXPECT_EQ(w->builder().settings().output, 0);
        // Choice 2 gives .CSV and choice 1 gives .XLSX. Choice 0 leaves the name alone. "A.B.XLSX"
        // becomes "A.CSV", so everything from the first dot is replaced. A name without a dot is
        // kept as it is.
        const struct
        {
            const char *before;
            int choice;
            const char *after;
        } cases[] = {{"ATSKAITE.XLSX", 2, "ATSKAITE.CSV"},
                     {"A.B.XLSX", 2, "A.CSV"},
                     {"ATSKAITE.CSV", 1, "ATSKAITE.XLSX"},
                     {"ATSKAITE", 2, "ATSKAITE"},
                     {"ATSKAITE.XLSX", 0, "ATSKAITE.XLSX"}};
        for (const auto &c : cases) {
            name->setText(c.before);
            w->rdOutputFileClick(c.choice);
            EXPECT_EQ(name->text(), c.after) << c.before;
        }
        child<QLineEdit>(*w, "Virsraksts2")->setText("Otrais");
        child<QCheckBox>(*w, "SummesanaStarpsumma")->setChecked(true);
    }
    platform::Registry reg;
    // The registry names differ from the widget names. For example, NameDBF is stored as VardsDBF
    // and holds the last name typed, "ATSKAITE.XLSX". The checked box is stored as integer 1.
    ASSERT_TRUE(reg.openKey("Software\\OSTRELM\\TARVISKO", false));
    EXPECT_EQ(reg.readInteger("SumStarpsumma"), 1);
    EXPECT_EQ(reg.readString("Virsraksts2"), "Otrais");
    EXPECT_EQ(reg.readString("VardsDBF"), "ATSKAITE.XLSX");
    // A new window reads the stored values back into its controls.
    auto again = f.window();
    EXPECT_EQ(child<QLineEdit>(*again, "Virsraksts2")->text(), "Otrais");
    EXPECT_TRUE(child<QCheckBox>(*again, "SummesanaStarpsumma")->isChecked());
}

// Covers the filter grid's bracket, delete and OR buttons, its status hints, and the look-up
// editor for a value.
TEST(FreeReportWindow, FilterGridEditorsAndButtons)
{
    FreeReportFixture f;
    f.addJournalRows();
    auto w = f.window();
    child<QTabWidget>(*w, "IzvelesLappuses")->setCurrentWidget(child<QWidget>(*w, "Atlase"));
    auto *grid = child<QTableWidget>(*w, "FiltraTikls");
    auto *status = child<QStatusBar>(*w, "StatusBar1");
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "Piemērs");
    // Column 1 of each filter row holds either the operator or a bracket or "VAI" marker.
    const auto column1 = [&] {
        QStringList out;
        for (const auto &r : w->builder().filter())
            out << r.cells[1];
        return out;
    };

    // Three bracket presses at row 1 of a fresh grid.
    grid->setCurrentCell(0, 0);
    // Three presses at the first row of a fresh grid give alternating opening and closing markers,
    // above the empty last row, which stays.
    for (int i = 0; i < 3; ++i)
        w->IekavaFiltrsClick();
    EXPECT_EQ(column1(),
              (QStringList{"---------- ( -----------",
                           "---------- ) -----------",
                           "---------- ( -----------",
                           ""}));
    // The arguments are column then row, so this selects the operator cell of the closing-marker
    // row.
    w->FiltraTiklsSelectCell(0, 1);
    EXPECT_FALSE(child<QComboBox>(*w, "cboLauks")->isVisibleTo(w.get()))
            << "a marker row opens no editor";
    // "Dzēst" on row 1 moves the rows below up; on the last row it does nothing.
    grid->setCurrentCell(0, 0);
    // Deleting row 0 removes the first "(", and the rows below move up.
    w->DzestFiltruClick();
    EXPECT_EQ(column1(), (QStringList{"---------- ) -----------", "---------- ( -----------", ""}));
    // Row 2 is now the empty last row, so the delete leaves all three rows.
    grid->setCurrentCell(2, 0);
    w->DzestFiltruClick();
    EXPECT_EQ(column1().size(), 3);
    // Two more deletes at the top leave only the empty row.
    for (int i = 0; i < 2; ++i) {
        grid->setCurrentCell(0, 0);
        w->DzestFiltruClick();
    }
    EXPECT_EQ(column1(), QStringList{""});

    // Status texts before a field and an operator are chosen.
    w->FiltraTiklsSelectCell(1, 0);
    EXPECT_EQ(status->currentMessage(), "Pirms 'Izteiksmes' izvēles jāizvēlas 'Atskaites lauks'");
    w->FiltraTiklsSelectCell(2, 0);
    EXPECT_EQ(status->currentMessage(),
              "Pirms 'Piemēra' izvēles jāizvēlas 'Atskaites lauks' un 'Izteksme'");

    // The client group's look-up offers the groups sorted and writes the chosen name.
    w->FiltraTiklsSelectCell(0, 0);
    auto *fields = child<QComboBox>(*w, "cboLauks");
    ASSERT_TRUE(fields->isVisibleTo(w.get()));
    const int group = fields->findText("Klientu grupas nosaukums");
    ASSERT_GE(group, 0);
    fields->setCurrentIndex(group);
    Q_EMIT fields->activated(group);
    w->FiltraTiklsSelectCell(1, 0);
    auto *ops = child<QComboBox>(*w, "cboIzteksme");
    // A text field gets four operators. Index 0 is "Vienāds", as the OR step below shows.
    EXPECT_EQ(ops->count(), 4) << "a text field offers four operators";
    Q_EMIT ops->activated(0);
    w->FiltraTiklsSelectCell(2, 0);
    auto *lookup = child<QComboBox>(*w, "DBLPiemers");
    ASSERT_TRUE(lookup->isVisibleTo(w.get()));
    // The look-up lists the two groups from N_KLGRUPA sorted by name, so "Fiziskas personas" comes
    // before "Uzņēmumi".
    ASSERT_EQ(lookup->count(), 2);
    EXPECT_EQ(lookup->itemText(0), "Fiziskas personas");
    // Index 1 writes "Uzņēmumi" into the value cell, and taking the value appends an empty row.
    Q_EMIT lookup->activated(1);
    EXPECT_EQ(w->builder().filter()[0].cells[2], "Uzņēmumi");
    EXPECT_EQ(w->builder().filter().size(), 2u) << "a value taken adds a row";

    // Once an OR row exists, a value taken adds none.
    grid->setCurrentCell(1, 0);
    w->VaiFiltruClick();
    EXPECT_EQ(column1(), (QStringList{"Vienāds", "--------- VAI ----------", ""}));
    // Taking a value again on row 0 keeps three rows, because a "VAI" row already exists.
    grid->setCurrentCell(0, 2);
    w->FiltraTiklsSelectCell(2, 0);
    Q_EMIT lookup->activated(0);
    EXPECT_EQ(w->builder().filter().size(), 3u);
}

// Runs the report to print, saves and reopens its definition, then exports it to CSV and XLSX,
// including the cancelled and failing cases.
TEST(FreeReportWindow, JournalReportBuiltRunSavedReopenedAndExported)
{
    FreeReportFixture f;
    f.addJournalRows();
    auto w = f.window();
    // Columns follow the tick order: Datums, Klienta nosaukums, Cena.
    for (const char *name : {"O_ZURNALS.DATUMS", "N_KLIENTS.GNOS", "O_ZURNALS.CENA"})
        tick(*w, name);
    auto &c = w->builder().choices();
    // The filter row is written straight into the choices, with the field pointer taken from the
    // date column. refreshFilterGrid then shows it, and sort[0] sorts by date.
    c.filter[0].cells[0] = "Datums";
    c.filter[0].cells[1] = "Lielāks vienāds";
    c.filter[0].cells[2] = "01.01.2024";
    c.filter[0].field = c.columns[0].field;
    c.sort[0].checked = true;
    w->refreshFilterGrid();
    // 800 exceeds the browse window's cap, so it is read back as 600 below.
    c.columns[0].field.PixelWidth = 800;

    // Run to print: the browse shows the result, widths capped at 600.
    report::Document printed;
    // The preview hook is replaced, so the built document is captured instead of shown.
    w->showPreview = [&printed](const report::Document &d, QWidget *) {
        printed = d;
    };
    int browsedRows = 0, firstWidth = 0;
    QStringList dates, prices;
    // Reads dates from column 0 and prices from column 2 of the browse window, skipping the empty
    // price of the NULL entry. It then keeps the widths with the save button.
    QTimer::singleShot(0, [&] {
        for (QWidget *tw : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<TSQLBrow *>(tw); b && b->isVisible()) {
                b->FormActivate();
                browsedRows = b->grid()->model() ? b->grid()->model()->rowCount() : -1;
                for (int r = 0; r < browsedRows; ++r) {
                    dates << b->grid()->model()->index(r, 0).data().toString();
                    const QString price = b->grid()->model()->index(r, 2).data().toString();
                    if (!price.isEmpty())
                        prices << price;
                }
                firstWidth = b->grid()->columnWidth(0);
                b->spSaveClick();
            }
    });
    w->MakeAtskaite();
    EXPECT_TRUE(f.dialogs.messages().isEmpty()) << f.dialogs.messages().join("\n").toStdString();
    // Four entries, less the 31.12.2023 one removed by ">= 01.01.2024", leaves three.
    EXPECT_EQ(browsedRows, 3);
    // A date shows no midnight time; a time of day stays, as the exports write them.
    EXPECT_EQ(dates, (QStringList{"01.03.2024", "02.03.2024 14:30:00", "03.03.2024"}));
    EXPECT_EQ(firstWidth, 600);
    // The save button writes the grid's capped width back into the column choice.
    EXPECT_EQ(c.columns[0].field.PixelWidth, 600) << "kept by the save button";
    ASSERT_GT(printed.pageCount(), 0);
    // Amounts read in the browse as the printed report prints them, with the screen's separator.
    QStringList printedPrices = printed.itemTexts("QRDBText3");
    printedPrices.replaceInStrings(".", QLocale().decimalPoint());
    EXPECT_EQ(prices, printedPrices);
    EXPECT_TRUE(prices.contains("40" + QLocale().decimalPoint() + "00"))
            << prices.join(" ").toStdString();
    // pdftotext with -layout turns the exported pages into text, with up to 30 seconds allowed.
    const QString pdf = f.dir.filePath("atskaite.pdf");
    ASSERT_TRUE(report::exportPdf(printed, pdf));
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString pages = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_EQ(printed.title, "BRĪVĀ ATSKAITE");
    // "Lielāks vienāds" is printed in the selection line as the SQL condition "O_ZURNALS.DATUMS >=
    // '01.01.2024'".
    for (const char *expected :
         {"Atlase : ", "O_ZURNALS.DATUMS >= '01.01.2024'", "SIA Ozols", "01.03.2024", "Nr. P/"})
        EXPECT_TRUE(pages.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                 << pages.toStdString();
    // The run leaves W_TmpBrivAtsk.BRV in the working folder, which the fixture made the current
    // directory.
    EXPECT_TRUE(QFile::exists(f.dir.filePath("W_TmpBrivAtsk.BRV")));

    // Saved, then opened in a new window: the same lists, ticks, width and filter.
    const QString saved = f.dir.filePath("ZURNALS.BRV");
    // answerFile sets the name the next file dialog returns.
    f.dialogs.answerFile(saved);
    w->btSaveClick();
    auto other = f.window();
    f.dialogs.answerFile(saved);
    other->LoadFromSQL();
    const auto &o = other->builder().choices();
    EXPECT_EQ(texts(o.columns), (QStringList{"Datums", "Klienta nosaukums", "Cena"}));
    EXPECT_EQ(o.columns[0].field.PixelWidth, 600);
    EXPECT_TRUE(o.sort[0].checked);
    // Two filter rows come back: the date condition and the empty last row.
    ASSERT_EQ(o.filter.size(), 2u);
    EXPECT_EQ(o.filter[0].cells[2], "01.01.2024");
    EXPECT_EQ(other->treeItem("N_KLIENTS.GNOS")->checkState(0), Qt::Checked);

    // Cancelled save and open.
    f.dialogs.answerFile(QString());
    other->btSaveClick();
    f.dialogs.answerFile(QString());
    other->LoadFromSQL();
    EXPECT_EQ(f.dialogs.messages(),
              (QStringList{"Saglabāšana nenotiks !!!", "Nolasīšana nenotiks !!!"}));
    f.dialogs.clear();

    // CSV: heading from the captions, Windows-1257, CR LF, quoting, NULL as nothing.
    child<QLineEdit>(*w, "NameDBF")->setText(f.dir.filePath("ATSKAITE.CSV"));
    // The filter is reduced to one empty row, so all four entries are exported. Button 2 is the
    // CSV choice.
    w->builder().choices().filter.assign(1, {});
    w->findChild<QButtonGroup *>("rdOutputFile")->button(2)->click();
    answerBrowse(true);
    w->MakeAtskaite();
    EXPECT_EQ(f.dialogs.messages(), QStringList{"Dati noeksportēti CSV formātā !!!"});
    // Rows are sorted by date, since the sort tick is still set. 60.25 keeps '.'. The name holding
    // ';' and quotes is quoted, with its quotes doubled. The NULL price is empty, and every line
    // ends with ';' and CR LF.
    EXPECT_EQ(readAll(f.dir.filePath("ATSKAITE.CSV")),
              platform::toWin1257("Datums;Klienta nosaukums;Cena;\r\n"
                                  "31.12.2023;O'Brien;10;\r\n"
                                  "01.03.2024;SIA Ozols;40;\r\n"
                                  "02.03.2024 14:30:00;SIA Ozols;60.25;\r\n"
                                  "03.03.2024;\"Bērziņš; Jānis \"\"Vecākais\"\"\";;\r\n"));

    // A CSV that cannot be made: nothing written, no success message.
    f.dialogs.clear();
    // The folder "nav" does not exist, so the file cannot be created. The single message starts
    // with the full path and a line break.
    child<QLineEdit>(*w, "NameDBF")->setText(f.dir.filePath("nav/ATSKAITE.CSV"));
    answerBrowse(true);
    w->MakeAtskaite();
    ASSERT_EQ(f.dialogs.messages().size(), 1);
    EXPECT_TRUE(f.dialogs.messages()[0].startsWith("Neizdevās izveidot failu "
                                                   + f.dir.filePath("nav/ATSKAITE.CSV") + "\n"));

    // Cancelled in the browse window: nothing follows.
    f.dialogs.clear();
    // Closing the browse window without keeping the widths stops the export, and no message is
    // shown.
    answerBrowse(false);
    w->MakeAtskaite();
    EXPECT_TRUE(f.dialogs.messages().isEmpty());

    // XLSX: numbers as numbers.
    child<QLineEdit>(*w, "NameDBF")->setText(f.dir.filePath("ATSKAITE.XLSX"));
    // The name already ends in .XLSX, so choosing button 1 leaves it unchanged.
    w->findChild<QButtonGroup *>("rdOutputFile")->button(1)->click();
    EXPECT_EQ(child<QLineEdit>(*w, "NameDBF")->text(), f.dir.filePath("ATSKAITE.XLSX"));
    answerBrowse(true);
    w->MakeAtskaite();
    EXPECT_EQ(f.dialogs.messages(), QStringList{"Dati noeksportēti XLSX formātā !!!"});
    EXPECT_TRUE(QFile::exists(f.dir.filePath("ATSKAITE.XLSX")));
}

// Printed with nothing chosen and nothing summed: no selection line, no empty "Kopā" or "Grupā"
// row, and the signature still below the rows.
TEST(FreeReportWindow, PrintedWithoutSelectionOrSumsShowsNeither)
{
    // Groups by the client with subtotals but ticks no sum, and adds a signature, to check which
    // blocks are left out of the printout.
    FreeReportFixture f;
    f.addJournalRows();
    auto w = f.window();
    for (const char *name : {"N_KLIENTS.GNOS", "O_ZURNALS.CENA"})
        tick(*w, name);
    // Grouped by the client with subtotals, but no sum ticked.
    child<QListWidget>(*w, "chklstGrupet")->item(0)->setCheckState(Qt::Checked);
    ASSERT_TRUE(w->builder().choices().group[0].checked);
    child<QCheckBox>(*w, "SummesanaStarpsumma")->click();
    QTest::keyClicks(child<QLineEdit>(*w, "Paraksts1"), "Valdes loceklis");

    report::Document printed;
    w->showPreview = [&printed](const report::Document &d, QWidget *) {
        printed = d;
    };
    answerBrowse(true);
    w->MakeAtskaite();
    EXPECT_TRUE(f.dialogs.messages().isEmpty()) << f.dialogs.messages().join("\n").toStdString();
    ASSERT_GT(printed.pageCount(), 0);
    const QString pdf = f.dir.filePath("atskaite.pdf");
    ASSERT_TRUE(report::exportPdf(printed, pdf));
    // An empty text means pdftotext was not available, so the checks below would prove nothing.
    const QString pages = testsupport::pdfText(pdf);
    ASSERT_FALSE(pages.isEmpty()) << "pdftotext is needed";
    for (const char *there : {"SIA Ozols", "Valdes loceklis", "Nr. P/"})
        EXPECT_TRUE(pages.contains(QString::fromUtf8(there))) << there << "\n"
                                                              << pages.toStdString();
    // None of these words may appear anywhere on the pages.
    for (const char *nothing : {"Atlase", "Kopā", "Grupā"})
        EXPECT_FALSE(pages.contains(QString::fromUtf8(nothing))) << nothing << "\n"
                                                                 << pages.toStdString();
}

// Writes a definition file from choices set directly, then reads it into a second window. It also
// covers a file of another root and an empty file.
TEST(FreeReportWindow, DefinitionFilesReadBack)
{
    FreeReportFixture f;
    auto w = f.window();
    freereport::FreeReportBuilder &b = w->builder();
    for (const char *name : {"O_ZURNALS.DATUMS", "N_KLIENTS.GNOS", "O_ZURNALS.CENA"})
        tick(*w, name);
    auto &c = b.choices();
    // Sets width 150 on the client column, the sum tick on Cena, the group tick on the second
    // entry, and subtotals on.
    c.columns[1].field.PixelWidth = 150;
    c.sum[0].checked = true;
    c.group[1].checked = true;
    c.subtotals = true;
    // cond builds a condition row from a column's field: the caption in cell 0, then the operator
    // and the value.
    const auto cond = [&](int column, const char *op, const QString &value) {
        freereport::FilterRow r;
        r.field = c.columns[size_t(column)].field;
        r.cells[0] = r.field->FIELD_DESC;
        r.cells[1] = QString::fromUtf8(op);
        r.cells[2] = value;
        return r;
    };
    // mark builds a marker row with only the operator cell filled.
    const auto mark = [](const QString &m) {
        freereport::FilterRow r;
        r.cells[1] = m;
        return r;
    };
    // Gives "( Cena = 1 VAI Cena = 2 )", then a client name IS NULL with no value, then a value
    // holding an apostrophe, then the empty last row.
    const std::vector<freereport::FilterRow> rows = {mark(freereport::OpenMarker),
                                                     cond(2, "Vienāds", "1"),
                                                     mark(freereport::OrMarker),
                                                     cond(2, "Vienāds", "2"),
                                                     mark(freereport::CloseMarker),
                                                     cond(1, "IS NULL", QString()),
                                                     cond(1, "Nav vienāds", "O'Brien"),
                                                     freereport::FilterRow{}};
    c.filter = rows;
    // Pushes the choices into the controls before saving.
    w->choicesToControls();
    const QString path = f.dir.filePath("A.BRV");
    f.dialogs.answerFile(path);
    w->btSaveClick();
    ASSERT_TRUE(f.dialogs.messages().isEmpty()) << f.dialogs.messages().join("\n").toStdString();
    // Subtotals on are written as STARPSUMFLAG=-1. The group line names both the date and the
    // client's name, and the lines end in CR LF.
    EXPECT_TRUE(readAll(path).contains(
            "/* STARPSUMFLAG=-1 */\r\n/* GROUPSTARPSUM=O_ZURNALS.DATUMS, "
            "N_KLIENTS.GNOS */\r\n/* SUM_AR_STARPSUM=O_ZURNALS.CENA */\r\n"));

    auto other = f.window();
    f.dialogs.answerFile(path);
    other->LoadFromSQL();
    const auto &o = other->builder().choices();
    EXPECT_EQ(texts(o.columns), (QStringList{"Datums", "Klienta nosaukums", "Cena"}));
    // The untouched width stays 0, and the 150 comes back.
    EXPECT_EQ(o.columns[0].field.PixelWidth, 0);
    EXPECT_EQ(o.columns[1].field.PixelWidth, 150);
    EXPECT_TRUE(o.subtotals) << "the subtotal tick is read back";
    EXPECT_TRUE(o.sum[0].checked);
    // Both names listed under GROUPSTARPSUM come back ticked.
    EXPECT_TRUE(o.group[0].checked && o.group[1].checked) << "every name of GROUPSTARPSUM";
    ASSERT_EQ(o.filter.size(), rows.size());
    // Each row is compared whole with ==, markers, field and cells together.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(o.filter[i] == rows[i]) << i << ": " << o.filter[i].cells[2].toStdString();
    EXPECT_TRUE(child<QCheckBox>(*other, "SummesanaStarpsumma")->isChecked());

    // A SUM( item comes back as its field with the sum ticked; subtotals off again.
    c.subtotals = false;
    c.filter.assign(1, {});
    w->choicesToControls();
    f.dialogs.answerFile(path);
    w->btSaveClick();
    EXPECT_TRUE(readAll(path).contains("SUM(O_ZURNALS.CENA)"));
    f.dialogs.answerFile(path);
    other->LoadFromSQL();
    EXPECT_FALSE(other->builder().choices().subtotals);
    EXPECT_TRUE(other->builder().choices().sum[0].checked);

    // Another dictionary's file, and an empty file.
    QFile foreign(f.dir.filePath("R.BRV"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    // SAKUMS names D_PAVOUT_DT, not the window's root D_ZURNALS, so the file is refused and the
    // window is left with no columns.
    foreign.write("/* SAKUMS=D_PAVOUT_DT */\r\nSELECT O_ZURNALS.DATUMS\r\n");
    foreign.close();
    f.dialogs.answerFile(foreign.fileName());
    other->LoadFromSQL();
    EXPECT_TRUE(other->builder().choices().columns.empty());
    // An empty file gets the same message as a file that cannot be opened.
    QFile empty(f.dir.filePath("E.BRV"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    f.dialogs.answerFile(empty.fileName());
    other->LoadFromSQL();
    EXPECT_EQ(f.dialogs.messages(),
              (QStringList{
                      "Failā atrodas cita veida informācija. Jābūt D_ZURNALS, bet ir D_PAVOUT_DT",
                      "Nolasīšana nenotiks, nevarēju atvērt izvēlēto failu !!!"}));
}

namespace {

// A click on a cell of the filter grid, as its user makes it.
void clickCell(QTableWidget *grid, int row, int column)
{
    // A real mouse click at the centre of the cell, so the grid's own cell handling opens the
    // editor.
    QTest::mouseClick(grid->viewport(),
                      Qt::LeftButton,
                      {},
                      grid->visualRect(grid->model()->index(row, column)).center());
}

// Fills a filter row through its editors: the field from the list, "Vienāds", the typed value.
void typeCondition(TKovrelMain &w, int row, const char *fieldName, const char *value)
{
    // Each combo item's data is an index into comboFields, and the loop stops at the first item
    // whose FIELD_NAME matches.
    auto *grid = child<QTableWidget>(w, "FiltraTikls");
    clickCell(grid, row, 0);
    auto *fields = child<QComboBox>(w, "cboLauks");
    ASSERT_TRUE(fields->isVisible());
    int index = -1;
    for (int i = 0; i < fields->count() && index < 0; ++i)
        if (w.builder().comboFields()[size_t(fields->itemData(i).toInt())]->FIELD_NAME
            == QLatin1String(fieldName))
            index = i;
    ASSERT_GE(index, 0) << fieldName;
    // activated is raised by hand because setCurrentIndex does not emit it.
    fields->setCurrentIndex(index);
    Q_EMIT fields->activated(index);
    clickCell(grid, row, 1);
    auto *ops = child<QComboBox>(w, "cboIzteksme");
    ASSERT_TRUE(ops->isVisible());
    Q_EMIT ops->activated(ops->findText("Vienāds"));
    clickCell(grid, row, 2);
    auto *edit = child<QLineEdit>(w, "edPiemers");
    ASSERT_TRUE(edit->isVisible());
    // Return commits the typed value to the row.
    QTest::keyClicks(edit, QLatin1String(value));
    QTest::keyClick(edit, Qt::Key_Return);
}

// Presses a button of the filter with a row of the grid current.
void pressAt(TKovrelMain &w, int row, const char *button)
{
    // Clicking the operator cell makes the row current for the button.
    clickCell(child<QTableWidget>(w, "FiltraTikls"), row, 1);
    child<QToolButton>(w, button)->click();
}

// Runs the report with the run button; the dates the browse window shows, sorted, or "none"
// when it did not open.
QStringList runDates(TKovrelMain &w)
{
    // "none" stays when no browse window opens. The timer holds a reference to this local list, so
    // the processEvents below lets it fire before the function returns.
    QStringList dates{QStringLiteral("none")};
    QTimer::singleShot(0, [&dates] {
        for (QWidget *tw : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<TSQLBrow *>(tw); b && b->isVisible()) {
                b->FormActivate();
                dates.clear();
                const QAbstractItemModel *m = b->grid()->model();
                for (int r = 0; m && r < m->rowCount(); ++r)
                    dates << m->index(r, 0).data().toString();
                b->cpCloseClick();
            }
    });
    child<QToolButton>(w, "btAtskaite")->click();
    QCoreApplication::processEvents(); // a refused run leaves the answer waiting
    // Sorted so that only the set of rows is compared, not their order.
    dates.sort();
    return dates;
}

// A shown window with the date and the client's name ticked, on the filter's tab.
std::unique_ptr<TKovrelMain> filterWindow(FreeReportFixture &f)
{
    // Shown, because the editor checks rely on isVisible, which needs a visible window.
    auto w = f.window();
    w->show();
    for (const char *name : {"O_ZURNALS.DATUMS", "N_KLIENTS.GNOS"})
        tick(*w, name);
    child<QTabWidget>(*w, "IzvelesLappuses")->setCurrentWidget(child<QWidget>(*w, "Atlase"));
    QCoreApplication::processEvents();
    return w;
}

} // namespace

// The filter typed as its user types it, with "VAI" and brackets, over a report that joins the
// client: the rows the conditions ask for, and brackets that do not pair refused before the run.
TEST(FreeReportWindow, FilterWithOrAndBracketsReturnsWhatItAsks)
{
    // Each condition must match one entry: "Cena = 40 VAI Cena = 10" must give exactly the
    // 01.03.2024 and 31.12.2023 entries.
    FreeReportFixture f;
    f.addJournalRows();
    auto w = filterWindow(f);

    typeCondition(*w, 0, "O_ZURNALS.CENA", "40");
    // OR on the empty row 1 turns it into "VAI". Typing on row 2 then adds no row, because "VAI"
    // exists, so there are three rows.
    pressAt(*w, 1, "VaiFiltru");
    typeCondition(*w, 2, "O_ZURNALS.CENA", "10");
    ASSERT_EQ(w->builder().filter().size(), 3u);
    const QStringList both{"01.03.2024", "31.12.2023"};
    EXPECT_EQ(runDates(*w), both) << "each entry once, with its own client";

    // ") VAI (": the closing bracket has nothing to close.
    pressAt(*w, 2, "IekavaFiltrs");
    pressAt(*w, 1, "IekavaFiltrs");
    ASSERT_EQ(w->builder().filter()[1].cells[1], freereport::CloseMarker);
    ASSERT_EQ(w->builder().filter()[3].cells[1], freereport::OpenMarker);
    f.dialogs.clear();
    EXPECT_EQ(runDates(*w), QStringList{"none"});
    EXPECT_EQ(f.dialogs.messages(),
              QStringList{"Filtra rindā Nr 2 aizverošajai iekavai nav atbilstošas atverošās "
                          "iekavas !!!"});

    // Without it, the opening bracket stays open.
    pressAt(*w, 1, "DzestFiltru");
    f.dialogs.clear();
    EXPECT_EQ(runDates(*w), QStringList{"none"});
    EXPECT_EQ(f.dialogs.messages(),
              QStringList{"Filtra rindā Nr 3 atverošā iekava nav aizvērta !!!"});

    // Closed on a new last row: the report runs.
    child<QToolButton>(*w, "IevetotJaunuFiltru")->click();
    pressAt(*w, 4, "IekavaFiltrs");
    ASSERT_EQ(w->builder().filter()[4].cells[1], freereport::CloseMarker);
    f.dialogs.clear();
    EXPECT_EQ(runDates(*w), both);
    EXPECT_TRUE(f.dialogs.messages().isEmpty()) << f.dialogs.messages().join("\n").toStdString();
}

namespace {

// Journal entries of client 2 with the given invoice texts, one a day from 01.05.2024.
void addEntriesWithTexts(const QString &path, const QStringList &texts)
{
    // Inserts one entry of client 2 per text, with a price of 10. ISN starts at 100, and DATUMS is
    // 1 May plus the text's index.
    fb::Database db(fb::ConnectionParams::withSettings(path, QStringLiteral("WIN1257_LV")));
    db.connect();
    fb::Transaction t(db);
    fb::Query q(t,
                "INSERT INTO O_ZURNALS (ISN, ISKLIENTS, DATUMS, ILGUMS, CENA, TXT_REKINA) "
                "VALUES (:ISN, 2, :DATUMS, 1, 10, :TXT)");
    for (int i = 0; i < texts.size(); ++i)
        q.exec({{"ISN", 100 + i}, {"DATUMS", QDate(2024, 5, 1 + i)}, {"TXT", texts[i]}});
    t.commit();
    db.disconnect();
}

} // namespace

// What the user types is a value, whatever it holds: a report saved and opened again has every
// condition it had and gives the rows of its first run; the joins of its WHERE line give no row.
TEST(FreeReportWindow, TypedValuesOpenAsTheyWereSaved)
{
    // Each value reads like SQL but must be matched only as text in TXT_REKINA.
    const QStringList values = {"Tilts = O_ZURNALS",
                                "Tilts = N_KLIENTS.ISN",
                                "O_ZURNALS.ISKLIENTS = N_KLIENTS.ISN",
                                "O'Brien = O_X",
                                "a' = N_B AND c = 'O_D",
                                "Tilts ) OR ( 1 = 1"};
    FreeReportFixture f;
    f.addJournalRows();
    addEntriesWithTexts(f.main.path(), values);
    const QString path = f.dir.filePath("TILTS.BRV");
    // Per value, the condition must return only its own day. For example, index 2 gives
    // 03.05.2024. The file is saved and opened in another window, and must give equal rows and the
    // same dates.
    for (qsizetype i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].toStdString());
        auto w = filterWindow(f);
        typeCondition(*w, 0, "O_ZURNALS.TXT_REKINA", values[i].toUtf8().constData());
        const QStringList first = runDates(*w);
        EXPECT_EQ(first, QStringList{QDate(2024, 5, 1 + int(i)).toString("dd.MM.yyyy")});
        f.dialogs.answerFile(path);
        w->btSaveClick();

        auto other = f.window();
        other->show();
        f.dialogs.answerFile(path);
        other->LoadFromSQL();
        // Compares up to the shorter size, so a size mismatch is reported once, without indexing
        // past either list.
        const auto &saved = w->builder().filter();
        const auto &opened = other->builder().filter();
        EXPECT_EQ(opened.size(), saved.size());
        for (size_t r = 0; r < std::min(saved.size(), opened.size()); ++r)
            EXPECT_TRUE(opened[r] == saved[r]) << r << ": " << opened[r].cells[1].toStdString()
                                               << "|" << opened[r].cells[2].toStdString();
        EXPECT_EQ(runDates(*other), first);
        EXPECT_TRUE(f.dialogs.messages().isEmpty())
                << f.dialogs.messages().join("\n").toStdString();
    }

    // A file saved before, read from disk: joins, brackets, "VAI" and such a value.
    auto w = f.window();
    w->show();
    f.dialogs.answerFile(QStringLiteral(CORVANTIS_SOURCE_DIR "/tests/data/free-reports/TILTS.BRV"));
    w->LoadFromSQL();
    const auto &rows = w->builder().filter();
    QStringList read;
    for (const freereport::FilterRow &r : rows)
        read << r.cells[0] + "|" + r.cells[1] + "|" + r.cells[2];
    EXPECT_EQ(read,
              (QStringList{"|" + freereport::OpenMarker + "|",
                           "Darba apraksts|Vienāds|Tilts = O_ZURNALS",
                           "|" + freereport::OrMarker + "|",
                           "Cena|Vienāds|40",
                           "|" + freereport::CloseMarker + "|",
                           "||"}));
    EXPECT_EQ(runDates(*w), (QStringList{"01.03.2024", "01.05.2024"}));
}
