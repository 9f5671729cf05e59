/*
 * Builds the system settings window over one SystemSettings row. Each line box, the discount combo
 * and the format radio group is bound to its column through m_binder in the order the builders
 * run. loadControls opens the row and fills the controls from it. btSaveClick moves the edits back
 * into the row and has SystemSettings save it. When the database refuses a stale row, the window
 * shows its message, reopens the row keeping the typed values and reloads the controls.
 */
#include "core/admin/settings/sistemasiestatijumi.h"

#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "core/ui/lookuplist.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "platform/dialogs.h"
#include "platform/fb/error.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace core {

TSistemasIestatijumi *SistemasIestatijumi = nullptr;

namespace {

const QString counterColumn = QStringLiteral("PAVNR_COUNTER");
const QString discountColumn = QStringLiteral("ISATLAIDE");
const QString formatColumn = QStringLiteral("FORMATS_QR2_DOC");

} // namespace

TSistemasIestatijumi::TSistemasIestatijumi(QWidget *owner)
    : TSistemasIestatijumi(core::sessionOf(), owner)
{}

TSistemasIestatijumi::TSistemasIestatijumi(TMainFormDati &session, QWidget *owner)
    : ToolWindow(
            owner, QStringLiteral("SistemasIestatijumi"), QStringLiteral("Sistēmas iestatījumi"))
    , m_settings(std::make_unique<SystemSettings>(session))
    , m_binder(m_settings->row())
{
    pgPages = new QTabWidget(this);
    pgPages->setObjectName(QStringLiteral("pgPages"));
    tabVispInfo = new QWidget;
    tabVispInfo->setObjectName(QStringLiteral("tabVispInfo"));
    pgPages->addTab(tabVispInfo, QStringLiteral("Organizācijas dati"));

    auto *page = new QVBoxLayout(tabVispInfo);
    page->addLayout(buildOfficeForm());
    page->addWidget(buildBankBox());
    page->addLayout(buildDiscountForm());
    page->addWidget(buildFormatBox());
    page->addStretch();

    buildButtons();
    // Save is enabled only when canSave() holds; this is checked once, at construction.
    btSave->setEnabled(m_settings->canSave());
    pgPages->setCurrentWidget(tabVispInfo);
    connectSignals();
}

// The object name is the column name, so each box can be found by its column.
QLineEdit *TSistemasIestatijumi::boundEdit(const QString &column, int minChars)
{
    auto *e = new QLineEdit(tabVispInfo);
    e->setObjectName(column);
    // The width is the average character width times minChars: at 7 pixels per character, 50
    // characters give 350 pixels.
    e->setMinimumWidth(e->fontMetrics().averageCharWidth() * minChars);
    m_binder.bind(e, column);
    return e;
}

QFormLayout *TSistemasIestatijumi::buildOfficeForm()
{
    auto *office = new QFormLayout;
    office->addRow(QStringLiteral("Iestādes nosaukums :"), boundEdit(QStringLiteral("ORGNOS"), 50));
    office->addRow(QStringLiteral("Reģistrācijas Nr."), boundEdit(QStringLiteral("REG_NR"), 20));
    office->addRow(QStringLiteral("PVN Reģistrācijas Nr."),
                   boundEdit(QStringLiteral("PVN_KODS"), 20));
    office->addRow(QStringLiteral("Adrese :"), boundEdit(QStringLiteral("ORGADR"), 50));
    office->addRow(QStringLiteral("Direktora vārds, uzv."),
                   boundEdit(QStringLiteral("DIREKT_FIO"), 30));
    office->addRow(QStringLiteral("Direktora telefons "),
                   boundEdit(QStringLiteral("DIREKT_TEL"), 20));
    office->addRow(QStringLiteral("Amats :"), boundEdit(QStringLiteral("DIREKTAMATS"), 30));
    office->addRow(QStringLiteral("Klienta līguma nr. prefiks"),
                   boundEdit(QStringLiteral("KL_LIGUMA_NR_PREFIX"), 12));
    office->addRow(QStringLiteral("Rēķina nr. prefiks"),
                   boundEdit(QStringLiteral("REKINA_PREFIX"), 12));
    // The counter's column is a named constant because SystemSettings::save treats it apart: it is
    // written only when changed.
    office->addRow(QStringLiteral("Rēķina auto nr."), boundEdit(counterColumn, 12));
    return office;
}

QGroupBox *TSistemasIestatijumi::buildBankBox()
{
    auto *bank = new QGroupBox(QStringLiteral("Bankas rekvizīti"), tabVispInfo);
    auto *bankForm = new QFormLayout(bank);
    bankForm->addRow(QStringLiteral("Banka :"), boundEdit(QStringLiteral("BANKNOS"), 40));
    bankForm->addRow(QStringLiteral("Bankas kods"), boundEdit(QStringLiteral("BANKKODS"), 20));
    bankForm->addRow(QStringLiteral("Bankas konts"), boundEdit(QStringLiteral("BANKKONTS"), 30));
    return bank;
}

QFormLayout *TSistemasIestatijumi::buildDiscountForm()
{
    m_discount = new QComboBox(tabVispInfo);
    m_discount->setObjectName(discountColumn);
    // Wide enough for about 40 characters, measured the same way as boundEdit.
    m_discount->setMinimumWidth(m_discount->fontMetrics().averageCharWidth() * 40);
    m_binder.bind(m_discount, discountColumn);
    auto *discountForm = new QFormLayout;
    discountForm->addRow(QStringLiteral("Summārās atlaides nosaukums :"), m_discount);
    return discountForm;
}

QGroupBox *TSistemasIestatijumi::buildFormatBox()
{
    auto *format = new QGroupBox(QStringLiteral("Rēķinu formāts :"), tabVispInfo);
    format->setObjectName(formatColumn);
    auto *formatRow = new QHBoxLayout(format);
    m_format = new QButtonGroup(format);
    // The button ids are the list index, QR2 0 and DOC 1; reordering the list changes the id each
    // format gets.
    const QStringList formats = {QStringLiteral("QR2"), QStringLiteral("DOC")};
    for (int i = 0; i < formats.size(); ++i) {
        auto *b = new QRadioButton(formats[i], format);
        // The names look like FORMATS_QR2_DOC_QR2, the column followed by the format.
        b->setObjectName(formatColumn + QLatin1Char('_') + formats[i]);
        m_format->addButton(b, i);
        formatRow->addWidget(b);
    }
    // Bound only after both buttons are in the group.
    m_binder.bind(m_format, formatColumn);
    return format;
}

void TSistemasIestatijumi::buildButtons()
{
    btSave = new QPushButton(QStringLiteral("Saglabāt"), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btClose = new QPushButton(QStringLiteral("Aizvērt"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSave);
    buttons->addWidget(btClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pgPages);
    layout->addLayout(buttons);
    // With SetFixedSize the window takes the layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TSistemasIestatijumi::connectSignals()
{
    connect(btSave, &QPushButton::clicked, this, &TSistemasIestatijumi::btSaveClick);
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
}

TSistemasIestatijumi::~TSistemasIestatijumi() = default;

void TSistemasIestatijumi::loadControls()
{
    SystemSettings &s = *m_settings;
    // The row is opened and put in edit before anything is read from it.
    s.open();

    // The combo's items are filled before m_binder.load(), so the loaded value has its item to
    // select.
    core::fillLookup(m_discount, s.services());
    m_binder.load();
}

void TSistemasIestatijumi::reload()
{
    // Reloading reads the row and the service list from the database again.
    loadControls();
}

void TSistemasIestatijumi::btSaveClick()
{
    bool saved = false;
    core::guarded([this, &saved] {
        // A row that is not in edit state saves nothing, and the window stays open.
        if (m_settings->row().state() != fb::DataSet::State::Edit)
            return;
        // When a bound value fails its check nothing is stored or saved, and the window stays
        // open.
        if (!m_binder.checkInput())
            return;
        // Only what the user changed is set, so an untouched value keeps its stored form.
        m_binder.store();
        try {
            // save() returns false without writing when the user lacks the edit right.
            saved = m_settings->save();
        } catch (const fb::StaleRowError &e) {
            platform::dialogs().message(e.message());
            // The row is read again with the user's typed values put back where the row still
            // exists; saved stays false, so the window stays open for another try.
            m_settings->openAfresh(e);
            m_binder.load();
        }
    });
    if (saved)
        close();
}

void showSystemSettings(QWidget *owner)
{
    // The registry keeps the one instance and checks right "12" (registerMainMenuWindows).
    core::windowRegistry().show(core::windows::SistemasIestatijumi, owner);
}

} // namespace core
