/*
 * Builds the report designer window: a tool bar, the canvas in a scroll area, a draggable list of
 * the data's field names and a stacked property panel with pages for an item, a band and the
 * report. Panel edits go through applyProperties and tool or canvas edits through changed(); both
 * mark the layout modified, snapshot it with remember() and relayout the canvas, and changed()
 * also refills the panel. Undo keeps up to 100 earlier layouts as XML and rebuilds the report from
 * the last one. Starting a new report, opening one and closing first ask whether to save unsaved
 * changes.
 */
#include "platform/report/designer.h"

#include "platform/dialogs.h"
#include "platform/report/canvas.h"
#include "platform/report/layoutfile.h"
#include "platform/report/newreportwizard.h"
#include "platform/report/preview.h"
#include "platform/windowplacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace report {

namespace {

const QString reportFilter = QStringLiteral("Reports|*.QR2");
const QString defaultExtension = QStringLiteral("QR2");

// Ties each band kind to its menu caption and to the stem used for unique band names and action
// object names.
struct BandName
{
    BandKind kind;
    const char *caption;
    const char *stem;
};

// This order is also the order of the band menu's entries.
const BandName bandNames[] = {
        {BandKind::PageHeader, "Lapas galva", "LapasGalva"},
        {BandKind::Title, "Virsraksts", "Virsraksts"},
        {BandKind::ColumnHeader, "Kolonnu galva", "KolonnuGalva"},
        {BandKind::Detail, "Detaļas", "Detalas"},
        {BandKind::GroupHeader, "Grupas galva", "GrupasGalva"},
        {BandKind::GroupFooter, "Grupas kājene", "GrupasKajene"},
        {BandKind::Summary, "Kopsavilkums", "Kopsavilkums"},
        {BandKind::Child, "Pakārtotā josla", "PakartotaJosla"},
        {BandKind::PageFooter, "Lapas kājene", "LapasKajene"},
};

const BandName &bandName(BandKind kind)
{
    for (const BandName &b : bandNames)
        if (b.kind == kind)
            return b;
    // A kind missing from the table falls back to the Detail entry at index 3, so callers always
    // get a caption and a stem.
    return bandNames[3];
}

// Drags its fields by name to the canvas.
class FieldList : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    QStringList mimeTypes() const override { return {fieldMimeType()}; }
    // Only the first dragged item's text is carried, as UTF-8, under the field MIME type.
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        // Returning null for no items means no drag starts.
        if (items.isEmpty())
            return nullptr;
        auto *data = new QMimeData;
        data->setData(fieldMimeType(), items.first()->text().toUtf8());
        return data;
    }
};

// Finds the group whose header or footer is this band; any other band gives null, which disables
// the group-expression editor.
Group *groupOf(const Report &report, const Band *band)
{
    for (const auto &g : report.groups())
        if (&g->header == band || g->footer() == band)
            return g.get();
    return nullptr;
}

} // namespace

QString bandCaption(BandKind kind)
{
    return QString::fromUtf8(bandName(kind).caption);
}

QString fieldMimeType()
{
    return QStringLiteral("application/x-corvantis-field");
}

// Starts with an empty Report so the canvas and panel always have a layout to show.
ReportDesigner::ReportDesigner(DataTable &data, ReportHook hook, QWidget *parent)
    : QDialog(parent, Qt::Window)
    , m_data(data)
    , m_hook(std::move(hook))
    , m_report(std::make_unique<Report>())
{
    setObjectName(QStringLiteral("ReportDesigner"));
    resize(1100, 750);

    QToolBar *tools = buildToolBar();
    // The zoom box goes onto the tool bar before the canvas exists; buildCanvas then wires it to
    // the canvas.
    QWidget *canvas = buildCanvas(addZoomBox(tools));
    buildFieldList();
    buildPanel();
    // layOut places m_fieldList and m_panel, so buildFieldList and buildPanel must run first.
    layOut(tools, canvas);
    updateTitle();
    platform::placeOnScreen(this, parent);
}

ReportDesigner::~ReportDesigner() = default;

// Sets the action's object name and connects its trigger with this dialog as context, so the slot
// is not called once the dialog is destroyed.
QAction *ReportDesigner::addToolAction(QToolBar *tools,
                                       const char *name,
                                       const QString &text,
                                       std::function<void()> slot)
{
    QAction *a = tools->addAction(text);
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, std::move(slot));
    return a;
}

QToolBar *ReportDesigner::buildToolBar()
{
    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("tbRiki"));
    addToolAction(tools, "actJauns", QStringLiteral("Jauns"), [this] {
        // A new report starts only once unsaved changes were saved or discarded; it gets no file
        // name and the wizard is offered.
        if (settleChanges())
            newReport(QString(), true);
    });
    addToolAction(tools, "actAtvert", QStringLiteral("Atvērt"), [this] { openAsking(); });
    addToolAction(tools, "actSaglabat", QStringLiteral("Saglabāt"), [this] { save(); });
    addToolAction(tools, "actSaglabatKa", QStringLiteral("Saglabāt kā"), [this] { saveAs(); });
    addToolAction(tools, "actPriekss", QStringLiteral("Priekšskatīt"), [this] { preview(); });
    tools->addSeparator();
    addItemActions(tools);
    addBandButton(tools);
    addToolAction(tools, "actDzest", QStringLiteral("Dzēst"), [this] { deleteSelection(); });
    addToolAction(tools, "actAtsaukt", QStringLiteral("Atsaukt"), [this] {
        undo();
    })->setShortcut(QKeySequence::Undo);
    tools->addSeparator();
    return tools;
}

void ReportDesigner::addItemActions(QToolBar *tools)
{
    addToolAction(
            tools, "actUzraksts", QStringLiteral("Uzraksts"), [this] { addItem(ItemKind::Label); });
    addToolAction(tools, "actDatuTeksts", QStringLiteral("Datu teksts"), [this] {
        QListWidgetItem *field = m_fieldList->currentItem();
        // Without a current field, the data text starts with an empty field name.
        addItem(ItemKind::DbText, field ? field->text() : QString());
    });
    addToolAction(tools, "actIzteiksme", QStringLiteral("Izteiksme"), [this] {
        addItem(ItemKind::Expression);
    });
    addToolAction(tools, "actSistemasDati", QStringLiteral("Sistēmas dati"), [this] {
        addItem(ItemKind::SysData);
    });
    addToolAction(
            tools, "actLinija", QStringLiteral("Līnija"), [this] { addItem(ItemKind::Shape); });
    addToolAction(tools, "actRamis", QStringLiteral("Rāmis"), [this] {
        // A frame is a shape item switched to a rectangle 10 mm high; changed() runs afterwards so
        // the snapshot, canvas and panel show the rectangle, not the default line.
        if (Item *i = addItem(ItemKind::Shape)) {
            i->shape = ShapeKind::Rectangle;
            i->rect.setHeight(10);
            changed();
        }
    });
}

// "Josla": a menu of the band kinds.
void ReportDesigner::addBandButton(QToolBar *tools)
{
    auto *bandButton = new QToolButton(tools);
    bandButton->setObjectName(QStringLiteral("btJoslas"));
    bandButton->setText(QStringLiteral("Josla"));
    bandButton->setPopupMode(QToolButton::InstantPopup);
    auto *bandMenu = new QMenu(bandButton);
    for (const BandName &b : bandNames) {
        QAction *a = bandMenu->addAction(QString::fromUtf8(b.caption));
        a->setObjectName(QStringLiteral("actJosla") + QLatin1String(b.stem));
        // The kind is captured by value, so each menu entry adds its own band kind.
        connect(a, &QAction::triggered, this, [this, kind = b.kind] { addBand(kind); });
    }
    bandButton->setMenu(bandMenu);
    tools->addWidget(bandButton);
}

QComboBox *ReportDesigner::addZoomBox(QToolBar *tools)
{
    auto *zoom = new QComboBox(tools);
    zoom->setObjectName(QStringLiteral("cbMerogs"));
    // Each entry stores its factor as item data: 125 becomes 1.25, which the canvas gets as its
    // zoom.
    for (int percent : {50, 75, 100, 125, 150, 200})
        zoom->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    // Index 2 is 100%, matching the canvas's starting zoom of 1.0; no signal is connected yet, so
    // this emits nothing to the canvas.
    zoom->setCurrentIndex(2);
    tools->addWidget(zoom);
    return zoom;
}

// The canvas at the zoom's scale, in its scroll area.
QWidget *ReportDesigner::buildCanvas(QComboBox *zoom)
{
    m_canvas = new DesignerCanvas(this);
    connect(zoom, &QComboBox::currentIndexChanged, this, [this, zoom] {
        m_canvas->setZoom(zoom->currentData().toDouble());
    });
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(m_canvas);
    scroll->setBackgroundRole(QPalette::Dark);
    return scroll;
}

// The data's fields by name; a double click places one, and they drag to the canvas.
void ReportDesigner::buildFieldList()
{
    m_fieldList = new FieldList(this);
    m_fieldList->setObjectName(QStringLiteral("lbLauki"));
    m_fieldList->setDragEnabled(true);
    QStringList names;
    for (const Field &f : m_data.fields())
        names << f.name;
    // Sorting ignores case, so the list order can differ from the table's field order.
    names.sort(Qt::CaseInsensitive);
    m_fieldList->addItems(names);
    connect(m_fieldList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        addItem(ItemKind::DbText, item->text());
    });
}

// The tool bar over the canvas, the fields and the properties beside it.
void ReportDesigner::layOut(QToolBar *tools, QWidget *canvas)
{
    auto *side = new QSplitter(Qt::Vertical, this);
    side->addWidget(m_fieldList);
    side->addWidget(m_panel);
    auto *split = new QSplitter(this);
    split->addWidget(canvas);
    split->addWidget(side);
    // Only the canvas side grows with the window; 800 and 300 are starting widths in pixels.
    split->setStretchFactor(0, 1);
    split->setSizes({800, 300});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools);
    layout->addWidget(split, 1);
}

void ReportDesigner::buildPanel()
{
    m_panel = new QStackedWidget(this);
    m_panel->setObjectName(QStringLiteral("Ipasibas"));
    // Pages are added in the order showProperties and applyProperties switch on: 0 item, 1 band, 2
    // report.
    m_panel->addWidget(buildItemPage());
    m_panel->addWidget(buildBandPage());
    m_panel->addWidget(buildReportPage());
}

// The panel's editors: each change applies the properties at once.
QDoubleSpinBox *ReportDesigner::panelSpin(const char *name, double max)
{
    auto *s = new QDoubleSpinBox(this);
    s->setObjectName(QLatin1String(name));
    s->setDecimals(1);
    // The range starts at 0, so negative positions, sizes or margins cannot be entered here.
    s->setRange(0, max);
    s->setSuffix(QStringLiteral(" mm"));
    connect(s, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyProperties);
    return s;
}

QLineEdit *ReportDesigner::panelEdit(const char *name)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    // textEdited fires only on user typing, so setText in showProperties does not write back
    // through applyProperties.
    connect(e, &QLineEdit::textEdited, this, &ReportDesigner::applyProperties);
    return e;
}

QCheckBox *ReportDesigner::panelCheck(const char *name, const QString &text)
{
    auto *c = new QCheckBox(text, this);
    c->setObjectName(QLatin1String(name));
    // toggled also fires when showProperties sets the box; the m_loadingPanel flag stops that from
    // applying.
    connect(c, &QCheckBox::toggled, this, &ReportDesigner::applyProperties);
    return c;
}

// The chosen item's properties.
QWidget *ReportDesigner::buildItemPage()
{
    auto *itemPage = new QWidget(m_panel);
    auto *f = new QFormLayout(itemPage);
    m_name = panelEdit("edNosaukums");
    m_text = panelEdit("edTeksts");
    m_mask = panelEdit("edMaska");
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("cbVeids"));
    connect(m_kind, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyProperties);
    m_font = new QFontComboBox(this);
    m_font->setObjectName(QStringLiteral("cbFonts"));
    connect(m_font, &QFontComboBox::currentFontChanged, this, &ReportDesigner::applyProperties);
    m_fontSize = new QSpinBox(this);
    m_fontSize->setObjectName(QStringLiteral("seIzmers"));
    // Sizes are limited to 4..72 points; showProperties raises any smaller size to 4.
    m_fontSize->setRange(4, 72);
    connect(m_fontSize, &QSpinBox::valueChanged, this, &ReportDesigner::applyProperties);
    m_bold = panelCheck("cbTreknraksts", QStringLiteral("Treknraksts"));
    m_align = new QComboBox(this);
    m_align->setObjectName(QStringLiteral("cbLidzinajums"));
    // The data holds only horizontal flags; applyProperties merges them into the item's vertical
    // flags.
    m_align->addItem(QStringLiteral("Pa kreisi"), int(Qt::AlignLeft));
    m_align->addItem(QStringLiteral("Centrā"), int(Qt::AlignHCenter));
    m_align->addItem(QStringLiteral("Pa labi"), int(Qt::AlignRight));
    connect(m_align, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyProperties);
    m_frame = panelCheck("cbRamis", QStringLiteral("Rāmis visapkārt"));
    m_x = panelSpin("seX", 1000);
    m_y = panelSpin("seY", 1000);
    m_w = panelSpin("sePlatums", 1000);
    m_h = panelSpin("seAugstums", 1000);
    m_enabled = panelCheck("cbIeslegts", QStringLiteral("Ieslēgts"));
    // Kept as a member because showProperties relabels this row by item kind.
    m_textLabel = new QLabel(QStringLiteral("Teksts:"), this);
    f->addRow(QStringLiteral("Nosaukums:"), m_name);
    f->addRow(m_textLabel, m_text);
    f->addRow(QStringLiteral("Maska:"), m_mask);
    f->addRow(QStringLiteral("Veids:"), m_kind);
    f->addRow(QStringLiteral("Fonts:"), m_font);
    f->addRow(QStringLiteral("Izmērs:"), m_fontSize);
    f->addRow(QString(), m_bold);
    f->addRow(QStringLiteral("Līdzinājums:"), m_align);
    f->addRow(QString(), m_frame);
    f->addRow(QStringLiteral("X:"), m_x);
    f->addRow(QStringLiteral("Y:"), m_y);
    f->addRow(QStringLiteral("Platums:"), m_w);
    f->addRow(QStringLiteral("Augstums:"), m_h);
    f->addRow(QString(), m_enabled);

    return itemPage;
}

QWidget *ReportDesigner::buildBandPage()
{
    auto *bandPage = new QWidget(m_panel);
    auto *bf = new QFormLayout(bandPage);
    m_bandName = new QLabel(this);
    m_bandHeight = panelSpin("seJoslasAugstums", 500);
    m_groupExpression = panelEdit("edGrupasIzteiksme");
    bf->addRow(QStringLiteral("Josla:"), m_bandName);
    bf->addRow(QStringLiteral("Augstums:"), m_bandHeight);
    bf->addRow(QStringLiteral("Grupas izteiksme:"), m_groupExpression);

    return bandPage;
}

QWidget *ReportDesigner::buildReportPage()
{
    auto *reportPage = new QWidget(m_panel);
    auto *rf = new QFormLayout(reportPage);
    m_title = panelEdit("edAtskaitesVirsraksts");
    m_pageSize = new QComboBox(this);
    m_pageSize->setObjectName(QStringLiteral("cbLapa"));
    // Page sizes and orientations are stored as enum ints and found again with findData.
    m_pageSize->addItem(QStringLiteral("A4"), int(QPageSize::A4));
    m_pageSize->addItem(QStringLiteral("A5"), int(QPageSize::A5));
    m_pageSize->addItem(QStringLiteral("A3"), int(QPageSize::A3));
    m_pageSize->addItem(QStringLiteral("Letter"), int(QPageSize::Letter));
    connect(m_pageSize, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyProperties);
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(QStringLiteral("cbOrientacija"));
    m_orientation->addItem(QStringLiteral("Portrets"), int(QPageLayout::Portrait));
    m_orientation->addItem(QStringLiteral("Ainava"), int(QPageLayout::Landscape));
    connect(m_orientation, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyProperties);
    const char *marginNames[] = {"seMalaKreisa", "seMalaAugsa", "seMalaLaba", "seMalaApaksa"};
    const char *marginCaptions[]
            = {"Kreisā mala:", "Augšējā mala:", "Labā mala:", "Apakšējā mala:"};
    m_printIfEmpty = panelCheck("cbDrukatTuksu", QStringLiteral("Drukāt arī bez datiem"));
    rf->addRow(QStringLiteral("Virsraksts:"), m_title);
    rf->addRow(QStringLiteral("Lapa:"), m_pageSize);
    rf->addRow(QStringLiteral("Orientācija:"), m_orientation);
    // Names and captions run left, top, right, bottom, the same order as the QMarginsF built in
    // applyProperties.
    for (int i = 0; i < 4; ++i) {
        m_margin[i] = panelSpin(marginNames[i], 100);
        rf->addRow(QString::fromUtf8(marginCaptions[i]), m_margin[i]);
    }
    rf->addRow(QString(), m_printIfEmpty);

    return reportPage;
}

// Fills the page for what is chosen: the last selected item, else the selected band, else the
// report itself.
void ReportDesigner::showProperties()
{
    // While set, the editors' change signals return early in applyProperties instead of writing
    // half-loaded values back.
    m_loadingPanel = true;
    const QList<Item *> items = selection();
    if (!items.isEmpty()) {
        const Item &i = *items.last();
        m_name->setText(i.name);
        // One editor serves three kinds: the field name for data texts, the expression for
        // expressions, the plain text for all others.
        switch (i.kind) {
        case ItemKind::DbText:
            m_textLabel->setText(QStringLiteral("Lauks:"));
            m_text->setText(i.field);
            break;
        case ItemKind::Expression:
            m_textLabel->setText(QStringLiteral("Izteiksme:"));
            m_text->setText(i.expression);
            break;
        default:
            m_textLabel->setText(QStringLiteral("Teksts:"));
            m_text->setText(i.text);
            break;
        }
        m_mask->setText(i.mask);
        // The kind list is rebuilt for each item and stays empty, and so disabled, for kinds other
        // than system data and shapes.
        m_kind->clear();
        if (i.kind == ItemKind::SysData) {
            for (const char *k : {"Datums un laiks",
                                  "Datums",
                                  "Laiks",
                                  "Lappuse",
                                  "Atskaites virsraksts",
                                  "Ieraksta numurs"})
                m_kind->addItem(QString::fromUtf8(k));
            // The enum value is used directly as the list index, so the captions follow
            // SysDataKind's order; shapes do the same with ShapeKind.
            m_kind->setCurrentIndex(int(i.sysData));
        } else if (i.kind == ItemKind::Shape) {
            for (const char *k : {"Horizontāla līnija", "Vertikāla līnija", "Rāmis"})
                m_kind->addItem(QString::fromUtf8(k));
            m_kind->setCurrentIndex(int(i.shape));
        }
        m_kind->setEnabled(m_kind->count() > 0);
        m_font->setCurrentFont(i.font);
        // The family the combo box ends up showing may be a substitute; applyProperties writes a
        // family back only when it differs from this one.
        m_shownFamily = m_font->currentFont().family();
        // A point size below 4, such as the -1 QFont gives for a pixel-sized font, shows as 4.
        m_fontSize->setValue(std::max(4, i.font.pointSize()));
        m_bold->setChecked(i.font.bold());
        const int align = int(i.alignment & Qt::AlignHorizontal_Mask);
        // An alignment not in the list, such as justify or no horizontal flag, makes findData
        // return -1, and the first entry is shown.
        m_align->setCurrentIndex(std::max(0, m_align->findData(align)));
        // Checked only when all four sides are on; a partial frame shows unchecked.
        m_frame->setChecked(i.frame.top && i.frame.bottom && i.frame.left && i.frame.right);
        m_x->setValue(i.rect.x());
        m_y->setValue(i.rect.y());
        m_w->setValue(i.rect.width());
        m_h->setValue(i.rect.height());
        m_enabled->setChecked(i.enabled);
        m_panel->setCurrentIndex(0);
    } else if (Band *b = m_canvas->selectedBand()) {
        m_bandName->setText(bandCaption(b->kind) + QStringLiteral(" (") + b->name
                            + QLatin1Char(')'));
        m_bandHeight->setValue(b->height);
        Group *g = groupOf(*m_report, b);
        // Only a group's header or footer has an editable group expression.
        m_groupExpression->setEnabled(g != nullptr);
        m_groupExpression->setText(g ? g->expression : QString());
        m_panel->setCurrentIndex(1);
    } else {
        const Report &r = *m_report;
        m_title->setText(r.title);
        m_pageSize->setCurrentIndex(std::max(0, m_pageSize->findData(int(r.page.size))));
        m_orientation->setCurrentIndex(
                std::max(0, m_orientation->findData(int(r.page.orientation))));
        m_margin[0]->setValue(r.page.margins.left());
        m_margin[1]->setValue(r.page.margins.top());
        m_margin[2]->setValue(r.page.margins.right());
        m_margin[3]->setValue(r.page.margins.bottom());
        m_printIfEmpty->setChecked(r.printIfEmpty);
        m_panel->setCurrentIndex(2);
    }
    m_loadingPanel = false;
}

// Writes the visible panel page back into the model; the page index, not the selection alone,
// decides what is written.
void ReportDesigner::applyProperties()
{
    if (m_loadingPanel)
        return;
    const QList<Item *> items = selection();
    if (m_panel->currentIndex() == 0 && !items.isEmpty()) {
        Item &i = *items.last();
        // A blank name is ignored and the item keeps its old one.
        if (!m_name->text().trimmed().isEmpty())
            i.name = m_name->text().trimmed();
        switch (i.kind) {
        case ItemKind::DbText:
            i.field = m_text->text();
            break;
        case ItemKind::Expression:
            i.expression = m_text->text();
            break;
        default:
            i.text = m_text->text();
            break;
        }
        i.mask = m_mask->text();
        // currentIndex is -1 when the kind list is empty, which leaves sysData and shape as they
        // were.
        if (i.kind == ItemKind::SysData && m_kind->currentIndex() >= 0)
            i.sysData = SysDataKind(m_kind->currentIndex());
        else if (i.kind == ItemKind::Shape && m_kind->currentIndex() >= 0)
            i.shape = ShapeKind(m_kind->currentIndex());
        // A family this machine lacks stays in the layout unless the user picks another.
        if (m_font->currentFont().family() != m_shownFamily)
            i.font.setFamily(m_font->currentFont().family());
        i.font.setPointSize(m_fontSize->value());
        i.font.setBold(m_bold->isChecked());
        // Only horizontal bits are replaced: AlignRight|AlignVCenter with centre chosen becomes
        // AlignHCenter|AlignVCenter.
        i.alignment = (i.alignment & ~Qt::AlignHorizontal_Mask)
                      | Qt::Alignment(m_align->currentData().toInt());
        // One box drives all four sides, so a partial frame becomes full or none on the first
        // apply.
        i.frame.top = i.frame.bottom = i.frame.left = i.frame.right = m_frame->isChecked();
        // The whole rect is rebuilt from the four spin boxes on every apply.
        i.rect = QRectF(m_x->value(), m_y->value(), m_w->value(), m_h->value());
        i.enabled = m_enabled->isChecked();
    } else if (m_panel->currentIndex() == 1) {
        if (Band *b = m_canvas->selectedBand()) {
            // A band never goes under 1 mm, even when the spin box shows 0.
            b->height = std::max(1.0, m_bandHeight->value());
            if (Group *g = groupOf(*m_report, b))
                g->expression = m_groupExpression->text();
        }
    } else if (m_panel->currentIndex() == 2) {
        Report &r = *m_report;
        r.title = m_title->text();
        r.page.size = QPageSize::PageSizeId(m_pageSize->currentData().toInt());
        r.page.orientation = QPageLayout::Orientation(m_orientation->currentData().toInt());
        r.page.margins = QMarginsF(m_margin[0]->value(),
                                   m_margin[1]->value(),
                                   m_margin[2]->value(),
                                   m_margin[3]->value());
        r.printIfEmpty = m_printIfEmpty->isChecked();
    }
    // Unlike changed(), the panel is not refilled here, so the editors keep what the user is
    // typing.
    m_modified = true;
    remember();
    updateTitle();
    m_canvas->relayout();
}

// Used after tool and canvas edits; besides the steps applyProperties takes, it refills the panel
// from the model.
void ReportDesigner::changed()
{
    m_modified = true;
    remember();
    updateTitle();
    m_canvas->relayout();
    showProperties();
}

// Pushes the previous XML onto the undo stack only when the layout really differs, so an apply
// that changes nothing adds no step.
void ReportDesigner::remember()
{
    QByteArray now = layoutToXml(*m_report);
    if (now == m_state)
        return;
    constexpr std::size_t undoDepth = 100;
    m_undo.push_back(std::move(m_state));
    // Past 100 steps the oldest snapshot is dropped.
    if (m_undo.size() > undoDepth)
        m_undo.erase(m_undo.begin());
    m_state = std::move(now);
}

void ReportDesigner::undo()
{
    if (m_undo.empty())
        return;
    m_state = std::move(m_undo.back());
    m_undo.pop_back();
    // Parsing gives a new Report and the old one is destroyed, so every Item and Band pointer held
    // by the canvas is cleared next.
    m_report = layoutFromXml(m_state);
    // Counts as modified even when undo returns to the saved layout.
    m_modified = true;
    m_canvas->clearSelection();
    m_canvas->relayout();
    showProperties();
    updateTitle();
}

void ReportDesigner::updateTitle()
{
    const QString name = m_fileName.isEmpty() ? QStringLiteral("Jauna atskaite") : m_fileName;
    setWindowTitle(QStringLiteral("Atskaišu dizainers - ") + name
                   + (m_modified ? QStringLiteral(" *") : QString()));
}

void ReportDesigner::newReport(const QString &fileName, bool wizard)
{
    std::unique_ptr<Report> report;
    if (wizard) {
        NewReportWizard w(m_data, this);
        if (w.exec() == QDialog::Accepted)
            report = wizardReport(m_data, w.choice());
    }
    // What the wizard made exists nowhere else until it is saved.
    const bool made = report != nullptr;
    // A cancelled or skipped wizard leaves a blank report with one 6 mm detail band that prints
    // even without data.
    if (!report) {
        report = std::make_unique<Report>();
        report->printIfEmpty = true;
        report->addBand(BandKind::Detail, QStringLiteral("Detalas1"), 6);
    }
    setReport(std::move(report), fileName);
    // setReport cleared the flag, so it is set again: a wizard report counts as unsaved, a blank
    // one does not.
    m_modified = made;
    updateTitle();
}

// Replaces the layout wholesale: the undo stack is emptied and the new XML becomes the base
// snapshot for the next remember().
void ReportDesigner::setReport(std::unique_ptr<Report> report, const QString &fileName)
{
    m_report = std::move(report);
    m_fileName = fileName;
    m_modified = false;
    m_undo.clear();
    m_state = layoutToXml(*m_report);
    m_canvas->clearSelection();
    m_canvas->relayout();
    showProperties();
    updateTitle();
}

bool ReportDesigner::openFile(const QString &path)
{
    try {
        // loadLayout runs before setReport, so a load error leaves the current report and file
        // name unchanged.
        setReport(loadLayout(path), path);
        return true;
    } catch (const std::exception &e) {
        platform::dialogs().message(QString::fromUtf8(e.what()), {}, platform::DialogIcon::Error);
        return false;
    }
}

bool ReportDesigner::saveFile(const QString &path)
{
    try {
        saveLayout(*m_report, path);
    } catch (const std::exception &e) {
        platform::dialogs().message(QString::fromUtf8(e.what()), {}, platform::DialogIcon::Error);
        return false;
    }
    // The file name changes only after a successful write, so a failed Save As keeps the old name.
    m_fileName = path;
    m_modified = false;
    updateTitle();
    return true;
}

bool ReportDesigner::save()
{
    // Without a file name, saving first asks for one.
    return m_fileName.isEmpty() ? saveAs() : saveFile(m_fileName);
}

bool ReportDesigner::saveAs()
{
    const QString path = platform::dialogs().saveFile(
            {QStringLiteral("Saglabāt atskaiti"), m_fileName, reportFilter, defaultExtension});
    // An empty path means the dialog was cancelled, and false makes callers such as settleChanges
    // stop.
    return !path.isEmpty() && saveFile(path);
}

// Returns true when the caller may drop the layout: nothing changed, the user saved and it worked,
// or the user declined; Cancel or a failed save gives false.
bool ReportDesigner::settleChanges()
{
    if (!isModified())
        return true;
    switch (platform::dialogs().questionYesNoCancel(QStringLiteral("Saglabāt izmaiņas?"))) {
    case platform::Answer::Yes:
        return save();
    case platform::Answer::No:
        return true;
    case platform::Answer::Cancel:
        break;
    }
    return false;
}

void ReportDesigner::openAsking()
{
    if (!settleChanges())
        return;
    const QString path = platform::dialogs().openFile(
            {QStringLiteral("Atvērt atskaiti"), m_fileName, reportFilter, defaultExtension});
    if (!path.isEmpty())
        openFile(path);
}

Document ReportDesigner::prepareCopy() const
{
    // A copy, so the host's hook may change captions without touching the layout.
    std::unique_ptr<Report> copy = layoutFromXml(layoutToXml(*m_report));
    // The copy reads the designer's own data table through its address.
    copy->setData(&m_data);
    if (m_hook)
        m_hook(*copy);
    return copy->prepare();
}

ReportPreview *ReportDesigner::preview()
{
    try {
        // Preparation errors are shown in a message box and no preview opens.
        return ReportPreview::showNonModal(prepareCopy(), ReportPreview::Zoom::FitPage, this);
    } catch (const std::exception &e) {
        platform::dialogs().message(QString::fromUtf8(e.what()), {}, platform::DialogIcon::Error);
        return nullptr;
    }
}

// Counts up from 1 until stem plus number names neither an item nor a band: with Detalas1 taken,
// Detalas2 is returned.
QString ReportDesigner::uniqueName(const QString &stem) const
{
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n);
        if (!m_report->findItem(name) && !m_report->findBand(name))
            return name;
    }
}

Item *ReportDesigner::addItem(ItemKind kind, const QString &fieldOrText)
{
    // Chooses the target band: the selected band, else the band of the last selected item, else
    // the report's detail band, else a new 6 mm detail band; the item goes at 2 mm, 1 mm.
    Band *band = m_canvas->selectedBand();
    if (!band && !selection().isEmpty())
        band = m_canvas->bandOf(selection().last());
    if (!band)
        band = m_report->band(BandKind::Detail);
    if (!band)
        band = &m_report->addBand(BandKind::Detail, uniqueName(QStringLiteral("Detalas")), 6);
    return m_canvas->addItemAt(band, kind, fieldOrText, QPointF(2, 1));
}

Band *ReportDesigner::addBand(BandKind kind)
{
    Report &r = *m_report;
    const QString name = uniqueName(QLatin1String(bandName(kind).stem));
    Band *band = nullptr;
    Band *selected = m_canvas->selectedBand();
    switch (kind) {
    case BandKind::GroupHeader: {
        const QString expression
                = m_data.fields().isEmpty() ? QString() : m_data.fields().first().name;
        // Each group header starts a new 7 mm group on the data's first field, or on an empty
        // expression when there are no fields.
        band = &r.addGroup(name, expression, 7).header;
        break;
    }
    case BandKind::GroupFooter: {
        // A footer goes to the selected band's group, else to the last group; a group that already
        // has one keeps it, and that footer is selected.
        Group *g = selected ? groupOf(r, selected) : nullptr;
        if (!g && !r.groups().empty())
            g = r.groups().back().get();
        if (!g) {
            platform::dialogs().message(QStringLiteral("Vispirms pievienojiet grupas galvu."));
            return nullptr;
        }
        band = g->footer() ? g->footer() : &g->addFooter(name, 7);
        break;
    }
    case BandKind::Child: {
        Band *parent = selected ? selected : r.band(BandKind::Detail);
        if (!parent) {
            platform::dialogs().message(QStringLiteral("Vispirms izvēlieties joslu."));
            return nullptr;
        }
        // Children chain: the new band goes under the last child of the parent.
        while (parent->child())
            parent = parent->child();
        band = &parent->addChild(name, 6);
        break;
    }
    default:
        // Any other kind is added only when the report has none; otherwise the existing band of
        // that kind is selected.
        band = r.band(kind) ? r.band(kind) : &r.addBand(kind, name, 10);
        break;
    }
    // Selecting before changed() makes the refilled panel show the band page.
    m_canvas->selectBand(band);
    changed();
    return band;
}

void ReportDesigner::deleteSelection()
{
    const QList<Item *> items = selection();
    if (items.isEmpty()) {
        if (Band *band = m_canvas->selectedBand()) {
            // With no items selected, Delete removes the selected band; clearing first leaves the
            // canvas without a pointer into the removed band.
            m_canvas->clearSelection();
            m_report->removeBand(band);
            changed();
        }
        return;
    }
    // The selection is cleared before removal, so the canvas keeps no pointers to removed items.
    m_canvas->clearSelection();
    // Items that belong to no band are skipped.
    for (Item *i : items)
        if (Band *b = m_canvas->bandOf(i))
            b->removeItem(i);
    changed();
}

QList<Item *> ReportDesigner::selection() const
{
    return m_canvas->selection();
}

void ReportDesigner::select(Item *item, bool add)
{
    m_canvas->select(item, add);
    showProperties();
}

void ReportDesigner::selectBand(Band *band)
{
    m_canvas->selectBand(band);
    showProperties();
}

void ReportDesigner::reject()
{
    // Escape and the window's close button both come here.
    if (!settleChanges())
        return;
    // The changes were saved or discarded, so the flag is cleared before the dialog closes.
    m_modified = false;
    QDialog::reject();
}

} // namespace report
