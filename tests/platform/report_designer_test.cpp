/*
 * Drives the report layout code in three ways. The wizard is called directly to check which bands
 * and items it builds, and NewReportWizard is checked for the choice it returns. A shown
 * ReportDesigner is then driven with QTest mouse and key events on its canvas and through its
 * editor widgets, found by object name. DesignerTest builds the designer from Sample's table and
 * wizard choice. RecordingDialogs captures and scripts every message, question and file dialog, so
 * save prompts and refusals can be answered and checked. frameOnScreen is also checked on fixed
 * numbers, and then on a real designer window.
 */
#include "platform/report/canvas.h"
#include "platform/report/designer.h"
#include "platform/report/layoutfile.h"
#include "platform/report/newreportwizard.h"
#include "platform/report/preview.h"
#include "platform/windowplacement.h"

#include "tests/support/recordingdialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace report;

namespace {

// Three fields of different types and two rows. The SUMMA column adds up to 10.5 + 4.25 = 14.75,
// which the summary test expects.
struct Sample
{
    DataTable data{QStringLiteral("Dizainieris")};
    Sample()
    {
        data.addField(QStringLiteral("KLIENTS"), FieldType::Text);
        data.addField(QStringLiteral("SUMMA"), FieldType::Float);
        data.addField(QStringLiteral("SKAITS"), FieldType::Integer);
        data.appendRow({QStringLiteral("Ozols"), 10.5, 2});
        data.appendRow({QStringLiteral("Bērziņš"), 4.25, 1});
    }
    // All three fields in table order, a title, landscape pages, and a sum of SUMMA only.
    WizardChoice choice() const
    {
        return {{QStringLiteral("KLIENTS"), QStringLiteral("SUMMA"), QStringLiteral("SKAITS")},
                QStringLiteral("Klientu summas"),
                QPageLayout::Landscape,
                {QStringLiteral("SUMMA")}};
    }
};

// Gives each item as name=content, where the content is the field for data texts, the expression
// for expressions and the text otherwise. Expectations can then show what matters for each kind in
// one string.
QStringList itemsOf(const Band *band)
{
    QStringList out;
    for (const auto &i : band->items())
        out << i->name + u'='
                        + (i->kind == ItemKind::DbText       ? i->field
                           : i->kind == ItemKind::Expression ? i->expression
                                                             : i->text);
    return out;
}

// Members are built in declaration order, so s and dialogs exist before the designer, which takes
// s.data and may show dialogs.
struct DesignerTest : ::testing::Test
{
    Sample s;
    testsupport::RecordingDialogs dialogs;
    int hooked = 0;
    // The host hook only counts its calls, so tests can see when and how often the designer runs
    // it.
    ReportDesigner designer{s.data, [this](Report &) {
                                ++hooked;
                            }};
    DesignerTest()
    {
        designer.setReport(wizardReport(s.data, s.choice()), QString());
        designer.show();
        // Waiting for exposure makes the canvas geometry real, so pixel positions from itemRect
        // and bandRect hit the items they name.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&designer));
    }
    DesignerCanvas &canvas() { return *designer.canvas(); }
    Item &item(const char *name) { return *designer.report().findItem(QLatin1String(name)); }
    // Rounds to whole pixels for QTest events.
    QPoint at(QPointF p) { return p.toPoint(); }
    // Canvas pixels per millimetre. The tests multiply millimetre distances by it to get mouse
    // offsets.
    double ppm() { return canvas().pixelsPerMm(); }
};

} // namespace

TEST(ReportWizard, ThreeFieldsGiveHeaderColumnsDetailAndSums)
{
    Sample s;
    auto r = wizardReport(s.data, s.choice());
    EXPECT_EQ(r->title, QStringLiteral("Klientu summas"));
    EXPECT_EQ(r->page.orientation, QPageLayout::Landscape);
    EXPECT_TRUE(r->printIfEmpty);
    std::vector<BandKind> kinds;
    for (Band *b : r->allBands())
        kinds.push_back(b->kind);
    EXPECT_EQ(kinds,
              (std::vector<BandKind>{BandKind::PageHeader,
                                     BandKind::ColumnHeader,
                                     BandKind::Detail,
                                     BandKind::Summary}));
    // Items are named with a kind prefix and a running number. Only the printed-time and
    // page-number items carry fixed leading text.
    EXPECT_EQ(itemsOf(r->band(BandKind::PageHeader)),
              (QStringList{QStringLiteral("Virsraksts1="),
                           QStringLiteral("Drukats1=Drukāts : "),
                           QStringLiteral("Lappuse1=Lappuse : ")}));
    EXPECT_EQ(itemsOf(r->band(BandKind::ColumnHeader)),
              (QStringList{QStringLiteral("Uzraksts1=KLIENTS"),
                           QStringLiteral("Uzraksts2=SUMMA"),
                           QStringLiteral("Uzraksts3=SKAITS")}));
    EXPECT_EQ(itemsOf(r->band(BandKind::Detail)),
              (QStringList{QStringLiteral("DatuTeksts1=KLIENTS"),
                           QStringLiteral("DatuTeksts2=SUMMA"),
                           QStringLiteral("DatuTeksts3=SKAITS")}));
    // Only SUMMA was chosen for a sum, so the summary band holds a single item. It is numbered 2,
    // like SUMMA's column items.
    EXPECT_EQ(itemsOf(r->band(BandKind::Summary)),
              QStringList{QStringLiteral("Summa2=SUM(SUMMA)")});
    EXPECT_EQ(r->findItem(QStringLiteral("Summa2"))->mask, QStringLiteral("#0.00"));

    r->setData(&s.data);
    // A fixed print time keeps the printed text the same on every run.
    r->setPrintTime(QDateTime(QDate(2026, 1, 2), QTime(9, 5)));
    const Document doc = r->prepare();
    EXPECT_EQ(doc.itemTexts(QStringLiteral("Summa2")), QStringList{QStringLiteral("14.75")});
    EXPECT_EQ(doc.itemTexts(QStringLiteral("Drukats1")),
              QStringList{QStringLiteral("Drukāts : 02.01.2026 09:05")});
    EXPECT_EQ(doc.itemTexts(QStringLiteral("Lappuse1")),
              QStringList{QStringLiteral("Lappuse : 1")});
}

TEST(ReportWizard, TheDialogGivesTheCheckedFieldsInOrder)
{
    Sample s;
    NewReportWizard w(s.data);
    // The fields are checked out of order, yet the choice lists them in the list's order, not in
    // the order they were checked.
    w.fieldList()->item(2)->setCheckState(Qt::Checked);
    w.fieldList()->item(0)->setCheckState(Qt::Checked);
    w.titleEdit()->setText(QStringLiteral("Virsraksts"));
    // Index 1 of the orientation box is landscape.
    w.orientationBox()->setCurrentIndex(1);
    const WizardChoice c = w.choice();
    EXPECT_EQ(c.fields, (QStringList{QStringLiteral("KLIENTS"), QStringLiteral("SKAITS")}));
    EXPECT_EQ(c.orientation, QPageLayout::Landscape);
    // No field was chosen for a sum, so sumFields stays empty.
    EXPECT_TRUE(c.sumFields.isEmpty());
}

TEST_F(DesignerTest, MouseAndKeysMoveAndResizeByWholeMillimetres)
{
    Item &field = item("DatuTeksts1");
    const QRectF start = field.rect;
    // Drag by about 5 mm right and 1 mm up, then 3 mm down: the 6 mm band keeps it inside.
    const QPoint from = at(canvas().itemRect(&field).center());
    // The drag of 5.2 mm right and 1.1 mm up lands on whole millimetres, +5 and -1. The three Down
    // presses that follow would come to +2 from the start, but the item stops at its starting top
    // inside the 6 mm band.
    const QPoint to = from + QPoint(qRound(5.2 * ppm()), qRound(-1.1 * ppm()));
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, from);
    QTest::mouseMove(&canvas(), to);
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, to);
    EXPECT_EQ(field.rect.topLeft(), start.topLeft() + QPointF(5, -1));
    QTest::keyClick(&canvas(), Qt::Key_Down);
    QTest::keyClick(&canvas(), Qt::Key_Down);
    QTest::keyClick(&canvas(), Qt::Key_Down);
    EXPECT_EQ(field.rect.top(), start.top());
    EXPECT_EQ(designer.selection(), QList<Item *>{&field});
    EXPECT_TRUE(designer.isModified());

    QTest::keyClick(&canvas(), Qt::Key_Left);
    // Each plain arrow press moves by 1 mm, so one Left press brings the +5 down to +4.
    EXPECT_EQ(field.rect.left(), start.left() + 4);
    // Shift with an arrow resizes instead of moving: Shift+Right widens by 1 mm.
    QTest::keyClick(&canvas(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(field.rect.width(), start.width() + 1);

    // The right middle handle resizes.
    const QPoint handle = at(canvas().handlePoint(&field, 3));
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, handle);
    QTest::mouseMove(&canvas(), handle + QPoint(qRound(10 * ppm()), 0));
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, handle + QPoint(qRound(10 * ppm()), 0));
    // The 1 mm from Shift+Right plus the 10 mm handle drag gives +11, and the left edge stays
    // where it was.
    EXPECT_EQ(field.rect.width(), start.width() + 11);
    EXPECT_EQ(field.rect.left(), start.left() + 4);

    // Shift+click adds; Delete removes both.
    Item &other = item("DatuTeksts2");
    // A Shift click adds the second item to the selection instead of replacing it.
    QTest::mouseClick(
            &canvas(), Qt::LeftButton, Qt::ShiftModifier, at(canvas().itemRect(&other).center()));
    EXPECT_EQ(designer.selection().size(), 2);
    QTest::keyClick(&canvas(), Qt::Key_Delete);
    EXPECT_EQ(designer.report().findItem(QStringLiteral("DatuTeksts1")), nullptr);
    EXPECT_EQ(designer.report().findItem(QStringLiteral("DatuTeksts2")), nullptr);
}

TEST_F(DesignerTest, ABandsLowerEdgeSetsItsHeight)
{
    Band *detail = designer.report().band(BandKind::Detail);
    const QRectF body = canvas().bandRect(detail);
    // The press lands 40 px inside the detail band, on its lower edge. Dragging 4 mm down takes
    // the band from 6 mm to 10 mm.
    const QPoint edge(int(body.left() + 40), int(std::round(body.bottom())));
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(&canvas(), edge + QPoint(0, qRound(4 * ppm())));
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, edge + QPoint(0, qRound(4 * ppm())));
    EXPECT_EQ(detail->height, 10);
}

TEST_F(DesignerTest, ItemsMoveBetweenBandsAndBandsAreDeletedAndEveryChangeUndoes)
{
    Report &r = designer.report();
    Band *detail = r.band(BandKind::Detail);
    Band *summary = r.band(BandKind::Summary);
    Item &field = item("DatuTeksts1");
    const QRectF start = field.rect;

    // Let go over the summary band: the item goes into it, where it was let go.
    const QPoint from = at(canvas().itemRect(&field).center());
    // The release point is 2 mm below the top of the summary band, so the item's rectangle is set
    // relative to that band.
    const QPoint to = at(QPointF(from.x(), canvas().bandRect(summary).top() + 2 * ppm()));
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, from);
    QTest::mouseMove(&canvas(), to);
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, to);
    EXPECT_EQ(canvas().bandOf(&field), summary);
    // removeItem returning false shows the detail band no longer holds the item.
    EXPECT_FALSE(detail->removeItem(&field));
    // The moved rectangle lies within the summary band's height.
    EXPECT_GE(field.rect.top(), 0);
    EXPECT_LE(field.rect.bottom(), summary->height);

    // With no item selected, Delete removes the selected band and its items.
    Band *columns = r.band(BandKind::ColumnHeader);
    const int columnItems = int(columns->items().size());
    ASSERT_GT(columnItems, 0);
    designer.selectBand(columns);
    QTest::keyClick(&canvas(), Qt::Key_Delete);
    EXPECT_EQ(designer.report().band(BandKind::ColumnHeader), nullptr);

    // Undo: the band comes back, then the item goes back where it was.
    QTest::keyClick(&designer, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_NE(designer.report().band(BandKind::ColumnHeader), nullptr);
    EXPECT_EQ(int(designer.report().band(BandKind::ColumnHeader)->items().size()), columnItems);
    designer.undo();
    Item *back = designer.report().band(BandKind::Detail)->item(QStringLiteral("DatuTeksts1"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->rect, start);
    // Two undos empty the history, so the drag and the band deletion were its only steps, and the
    // layout set at construction is not one of them.
    EXPECT_FALSE(designer.canUndo());
    // A layout opened afresh starts a new history.
    designer.addItem(ItemKind::Label);
    EXPECT_TRUE(designer.canUndo());
    // Setting a new report clears the history.
    designer.setReport(wizardReport(s.data, s.choice()), QString());
    EXPECT_FALSE(designer.canUndo());
}

TEST_F(DesignerTest, PropertyEditsShowAndFieldsDropAsDataTexts)
{
    Item &label = item("Uzraksts1");
    designer.select(&label);
    // The editors are found by object name, so renaming those widgets breaks these lookups.
    auto *width = designer.findChild<QDoubleSpinBox *>(QStringLiteral("sePlatums"));
    auto *text = designer.findChild<QLineEdit *>(QStringLiteral("edTeksts"));
    ASSERT_TRUE(width && text);
    EXPECT_EQ(width->value(), label.rect.width());
    width->setValue(42);
    QTest::keyClicks(text, QStringLiteral("!"));
    EXPECT_EQ(label.rect.width(), 42);
    // The typed "!" goes after the existing text.
    EXPECT_EQ(label.text, QStringLiteral("KLIENTS!"));
    // The canvas shows the new width at once, at 42 mm times pixels per mm.
    EXPECT_EQ(canvas().itemRect(&label).width(), 42 * ppm());

    Band *summary = designer.report().band(BandKind::Summary);
    // The drop point is 20.4 mm right of and 2 mm below the summary band's corner. The new item
    // lands on whole millimetres at (20, 2), and it is selected.
    const QPointF drop = canvas().bandRect(summary).topLeft() + QPointF(20.4 * ppm(), 2 * ppm());
    Item *dropped = canvas().dropField(QStringLiteral("SKAITS"), drop);
    EXPECT_EQ(designer.selection(), QList<Item *>{dropped});
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->kind, ItemKind::DbText);
    EXPECT_EQ(dropped->field, QStringLiteral("SKAITS"));
    EXPECT_EQ(dropped->rect.topLeft(), QPointF(20, 2));
    EXPECT_EQ(canvas().bandOf(dropped), summary);
}

// Each band kind a layout holds one of, from the "Josla" menu into a layout without bands: the
// band comes once, shown and selected, and asked for again it stays the one band.
TEST_F(DesignerTest, TheBandMenuAddsEachSingleBandOnce)
{
    // An empty Report starts with no bands, so each menu command adds the first band of its kind.
    designer.setReport(std::make_unique<Report>(), QString());
    auto *button = designer.findChild<QToolButton *>(QStringLiteral("btJoslas"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->menu(), nullptr);
    // Finds a menu command by its caption, so the captions below must match the menu text exactly.
    const auto command = [button](const char *caption) -> QAction * {
        for (QAction *a : button->menu()->actions())
            if (a->text() == QString::fromUtf8(caption))
                return a;
        return nullptr;
    };
    const auto held = [this](BandKind kind) {
        const auto &bands = designer.report().bands();
        return std::count_if(
                bands.begin(), bands.end(), [kind](const auto &b) { return b->kind == kind; });
    };
    const std::pair<BandKind, const char *> kinds[] = {{BandKind::Title, "Virsraksts"},
                                                       {BandKind::PageHeader, "Lapas galva"},
                                                       {BandKind::ColumnHeader, "Kolonnu galva"},
                                                       {BandKind::Detail, "Detaļas"},
                                                       {BandKind::Summary, "Kopsavilkums"},
                                                       {BandKind::PageFooter, "Lapas kājene"}};
    std::size_t added = 0;
    for (const auto &[kind, caption] : kinds) {
        SCOPED_TRACE(caption);
        QAction *add = command(caption);
        ASSERT_NE(add, nullptr);
        add->trigger();
        ++added;
        EXPECT_EQ(held(kind), 1);
        // The band count grows by exactly one for each kind.
        EXPECT_EQ(designer.report().bands().size(), added) << "no other band came or went";
        Band *band = designer.report().band(kind);
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(canvas().selectedBand(), band);
        EXPECT_FALSE(canvas().bandRect(band).isEmpty());
        EXPECT_TRUE(designer.isModified());

        // Asking for a kind the layout already holds adds nothing and keeps that band selected.
        add->trigger();
        EXPECT_EQ(held(kind), 1);
        EXPECT_EQ(designer.report().bands().size(), added);
        EXPECT_EQ(canvas().selectedBand(), band);
    }
    // No command along the way showed a dialog.
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join('\n').toStdString();
}

TEST_F(DesignerTest, SavedLayoutsReopenAsTheSameXmlAndPrintTheSame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Klienti.QR2"));
    designer.addBand(BandKind::GroupHeader);
    designer.addItem(ItemKind::Expression, QStringLiteral("SUMMA * 2"));
    // The save dialog is answered with this path. The XML is taken after the save, for comparison
    // with the reopened layout.
    dialogs.answerFile(path);
    ASSERT_TRUE(designer.save());
    EXPECT_FALSE(designer.isModified());
    const QByteArray saved = layoutToXml(designer.report());

    // The reopened designer has no hook, so hooked counts only the first designer's calls.
    ReportDesigner reopened(s.data, {});
    ASSERT_TRUE(reopened.openFile(path));
    EXPECT_EQ(layoutToXml(reopened.report()), saved);
    // Each print goes through an XML copy with the same data and a fixed time, so the two plain
    // texts can differ only if the layouts differ.
    const auto print = [&](const Report &r) {
        auto copy = layoutFromXml(layoutToXml(r));
        copy->setData(&s.data);
        copy->setPrintTime(QDateTime(QDate(2026, 1, 2), QTime(9, 5)));
        return copy->prepare().plainText();
    };
    EXPECT_EQ(print(reopened.report()), print(designer.report()));
    EXPECT_TRUE(print(designer.report()).contains(QStringLiteral("Bērziņš")));

    // The preview runs the host's hook on its own copy.
    delete designer.preview();
    EXPECT_EQ(hooked, 1);
}

// Each of a layout's four margins stands in its own box, and a layout whose page is edited and
// put back as it was saves as it was opened.
TEST_F(DesignerTest, FourMarginsShowInTheirOwnBoxesAndSaveBackUnchanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Malas.QR2"));
    std::unique_ptr<Report> layout = wizardReport(s.data, s.choice());
    // The four margins all differ, so each box must show its own side.
    layout->page.margins = QMarginsF(5, 12.5, 20, 31); // left, top, right, bottom
    // The bytes saveLayout writes are the baseline that the designer's save must reproduce.
    saveLayout(*layout, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray opened = file.readAll();
    file.close();

    ASSERT_TRUE(designer.openFile(path));
    const std::pair<const char *, double> boxes[] = {
            {"seMalaKreisa", 5}, {"seMalaAugsa", 12.5}, {"seMalaLaba", 20}, {"seMalaApaksa", 31}};
    for (const auto &[name, margin] : boxes) {
        auto *box = designer.findChild<QDoubleSpinBox *>(QLatin1String(name));
        ASSERT_NE(box, nullptr) << name;
        EXPECT_TRUE(box->isVisible()) << name;
        EXPECT_EQ(box->value(), margin) << name;
    }

    // The page's boxes are read back whole on any edit of the page.
    auto *title = designer.findChild<QLineEdit *>(QStringLiteral("edAtskaitesVirsraksts"));
    ASSERT_NE(title, nullptr);
    // Typing a character and erasing it leaves the title as it was but marks the layout modified.
    // The save then needs no file dialog, because openFile set the path, and it must write the
    // same bytes.
    QTest::keyClicks(title, QStringLiteral("x"));
    QTest::keyClick(title, Qt::Key_Backspace);
    EXPECT_TRUE(designer.isModified());
    ASSERT_TRUE(designer.save());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), opened);
}

TEST_F(DesignerTest, ABadFileIsRefusedAndUnsavedChangesAreAsked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Slikts.QR2"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds well-formed XML with an unexpected root, so it is not a layout.
    f.write("<nav-izkartojums/>");
    f.close();
    const QByteArray before = layoutToXml(designer.report());
    EXPECT_FALSE(designer.openFile(path));
    // The refusal shows exactly one message and leaves the open layout unchanged.
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(layoutToXml(designer.report()), before);

    // The added label leaves unsaved changes, so reject asks to save. The scripted No closes the
    // window without saving.
    designer.addItem(ItemKind::Label);
    dialogs.answerNo();
    designer.reject();
    EXPECT_EQ(dialogs.questions(), QStringList{QStringLiteral("Saglabāt izmaiņas?")});
    EXPECT_FALSE(designer.isVisible());
}

TEST(DesignerWindow, ANewLayoutIsAskedForOnCloseAndCanBeKeptSavedOrDropped)
{
    Sample s;
    testsupport::RecordingDialogs dialogs;
    QTemporaryDir dir;
    enum class Reply { Stay, Drop, Save };
    struct Case
    {
        Reply reply;
        bool stillOpen;
        bool saved;
    };
    const Case cases[]
            = {{Reply::Stay, true, false}, {Reply::Drop, false, false}, {Reply::Save, false, true}};
    for (const Case &c : cases) {
        // Each reply gets its own file, numbered by the enum value.
        const QString path = dir.filePath(QStringLiteral("Jauna%1.QR2").arg(int(c.reply)));
        ReportDesigner designer(s.data, {});
        // The zero-delay timer fires inside the wizard's modal event loop. It checks the first
        // field and accepts, so newReport can return.
        QTimer::singleShot(0, [] {
            auto *wizard = qobject_cast<NewReportWizard *>(QApplication::activeModalWidget());
            ASSERT_NE(wizard, nullptr);
            wizard->fieldList()->item(0)->setCheckState(Qt::Checked);
            wizard->accept();
        });
        designer.newReport(QString(), true);
        // A new layout from the wizard counts as modified, so closing the window asks.
        ASSERT_TRUE(designer.isModified());
        designer.show();
        dialogs.clear();
        switch (c.reply) {
        case Reply::Stay:
            dialogs.answerCancel();
            break;
        case Reply::Drop:
            dialogs.answerNo();
            break;
        case Reply::Save:
            dialogs.answerYes();
            dialogs.answerFile(path);
            break;
        }
        // The window's close button.
        designer.close();
        EXPECT_EQ(dialogs.questions(), QStringList{QStringLiteral("Saglabāt izmaiņas?")});
        // The question offers Cancel, which keeps the window open.
        EXPECT_TRUE(dialogs.shown().first().withCancel);
        EXPECT_EQ(designer.isVisible(), c.stillOpen) << int(c.reply);
        EXPECT_EQ(QFile::exists(path), c.saved) << int(c.reply);
        // Every scripted answer was used, including the file path in the save case.
        EXPECT_EQ(dialogs.pendingAnswers(), 0);
        // A window kept open is closed with No, so the next case starts without it.
        if (designer.isVisible()) {
            dialogs.answerNo();
            designer.close();
        }
    }
}

TEST(DesignerWindow, FrameIsPlacedInsideTheWorkArea)
{
    // The work area starts below a 30 px strip at the top, and the frame adds 8 px at each side
    // and below and 31 px above. For example, a 400x300 client becomes a 416x339 frame.
    const QRect work(0, 30, 1366, 738);
    const QMargins frame(8, 31, 8, 8);
    struct Case
    {
        QSize client;
        QPoint centre;
        QRect expected;
    };
    const Case cases[] = {
            // Centred over a strip at the top: the title bar stays on the screen.
            {{1100, 600}, {683, 80}, {126, 30, 1116, 639}},
            // Taller and wider than the screen: the work area, no more.
            {{1400, 750}, {683, 400}, work},
            // Near the lower right corner: moved in.
            {{400, 300}, {1300, 740}, {950, 429, 416, 339}},
            // Room enough: centred.
            {{400, 300}, {683, 400}, {476, 231, 416, 339}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::frameOnScreen(work, c.client, c.centre, frame), c.expected)
                << c.client.width() << "x" << c.client.height();

    // The designer, bigger than this screen, opens with its frame on it.
    Sample s;
    ReportDesigner designer(s.data, {});
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The checked rectangle pairs the window's position with its size, and it must lie within the
    // primary screen's available area.
    EXPECT_TRUE(available.contains(QRect(designer.pos(), designer.size())))
            << designer.x() << "," << designer.y();
    EXPECT_GE(designer.y(), available.top());
}
