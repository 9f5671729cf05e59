#include "core/admin/settings/sistemasiestatijumi.h"

#include "core/procs/sqlnames.h"
#include "core/session/rights.h"
#include "core/shell/windowids.h"
#include "core/shell/windowregistry.h"
#include "platform/dialogs.h"
#include "platform/fb/error.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

TSistemasIestatijumi *SistemasIestatijumi = nullptr;

namespace {

const QString counterColumn = QStringLiteral("PAVNR_COUNTER");
const QString discountColumn = QStringLiteral("ISATLAIDE");
const QString formatColumn = QStringLiteral("FORMATS_QR2_DOC");

QString valueText(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

TSistemasIestatijumi::TSistemasIestatijumi(QWidget *owner)
    : QWidget(owner, Qt::Window)
    , m_settings(std::make_unique<SystemSettings>(core::sessionOf()))
{
    setObjectName(QStringLiteral("SistemasIestatijumi"));
    setWindowTitle(QStringLiteral("Sistēmas iestatījumi"));

    pgPages = new QTabWidget(this);
    pgPages->setObjectName(QStringLiteral("pgPages"));
    tabVispInfo = new QWidget;
    tabVispInfo->setObjectName(QStringLiteral("tabVispInfo"));
    pgPages->addTab(tabVispInfo, QStringLiteral("Organizācijas dati"));

    auto edit = [this](const QString &column, int minChars) {
        auto *e = new QLineEdit(tabVispInfo);
        e->setObjectName(column);
        e->setMinimumWidth(e->fontMetrics().averageCharWidth() * minChars);
        m_edits.insert(column, e);
        return e;
    };
    auto *office = new QFormLayout;
    office->addRow(QStringLiteral("Iestādes nosaukums :"), edit(QStringLiteral("ORGNOS"), 50));
    office->addRow(QStringLiteral("Reģistrācijas Nr."), edit(QStringLiteral("REG_NR"), 20));
    office->addRow(QStringLiteral("PVN Reģistrācijas Nr."), edit(QStringLiteral("PVN_KODS"), 20));
    office->addRow(QStringLiteral("Adrese :"), edit(QStringLiteral("ORGADR"), 50));
    office->addRow(QStringLiteral("Direktora vārds, uzv."), edit(QStringLiteral("DIREKT_FIO"), 30));
    office->addRow(QStringLiteral("Direktora telefons "), edit(QStringLiteral("DIREKT_TEL"), 20));
    office->addRow(QStringLiteral("Amats :"), edit(QStringLiteral("DIREKTAMATS"), 30));
    office->addRow(QStringLiteral("Klienta līguma nr. prefiks"),
                   edit(QStringLiteral("KL_LIGUMA_NR_PREFIX"), 12));
    office->addRow(QStringLiteral("Rēķina nr. prefiks"), edit(QStringLiteral("REKINA_PREFIX"), 12));
    QLineEdit *counter = edit(counterColumn, 12);
    counter->setValidator(new QIntValidator(counter));
    office->addRow(QStringLiteral("Rēķina auto nr."), counter);

    auto *bank = new QGroupBox(QStringLiteral("Bankas rekvizīti"), tabVispInfo);
    auto *bankForm = new QFormLayout(bank);
    bankForm->addRow(QStringLiteral("Banka :"), edit(QStringLiteral("BANKNOS"), 40));
    bankForm->addRow(QStringLiteral("Bankas kods"), edit(QStringLiteral("BANKKODS"), 20));
    bankForm->addRow(QStringLiteral("Bankas konts"), edit(QStringLiteral("BANKKONTS"), 30));

    m_discount = new QComboBox(tabVispInfo);
    m_discount->setObjectName(discountColumn);
    m_discount->setMinimumWidth(m_discount->fontMetrics().averageCharWidth() * 40);
    auto *discountForm = new QFormLayout;
    discountForm->addRow(QStringLiteral("Summārās atlaides nosaukums :"), m_discount);

    auto *format = new QGroupBox(QStringLiteral("Rēķinu formāts :"), tabVispInfo);
    format->setObjectName(formatColumn);
    auto *formatRow = new QHBoxLayout(format);
    m_format = new QButtonGroup(format);
    const QStringList formats = {QStringLiteral("QR2"), QStringLiteral("DOC")};
    for (int i = 0; i < formats.size(); ++i) {
        auto *b = new QRadioButton(formats[i], format);
        b->setObjectName(formatColumn + QLatin1Char('_') + formats[i]);
        m_format->addButton(b, i);
        formatRow->addWidget(b);
    }

    auto *page = new QVBoxLayout(tabVispInfo);
    page->addLayout(office);
    page->addWidget(bank);
    page->addLayout(discountForm);
    page->addWidget(format);
    page->addStretch();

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
    layout->setSizeConstraint(QLayout::SetFixedSize);

    btSave->setEnabled(m_settings->canSave());
    pgPages->setCurrentWidget(tabVispInfo);

    connect(btSave, &QPushButton::clicked, this, &TSistemasIestatijumi::btSaveClick);
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
}

TSistemasIestatijumi::~TSistemasIestatijumi()
{
    if (SistemasIestatijumi == this)
        SistemasIestatijumi = nullptr;
}

void TSistemasIestatijumi::loadControls()
{
    SystemSettings &s = *m_settings;
    s.open();

    m_discount->clear();
    fb::DataSet &services = s.services();
    for (services.first(); !services.eof(); services.next())
        m_discount->addItem(services.field(QStringLiteral("GNOS")).asString(),
                            services.field(QStringLiteral("ISN")).asInt());

    const fb::Columns &columns = s.row().columns();
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        const int i = s.row().fieldIndex(it.key());
        // A text longer than the column would fail at the save.
        if (i >= 0 && columns[size_t(i)].isText())
            it.value()->setMaxLength(int(columns[size_t(i)].length));
        it.value()->setText(valueText(s.value(it.key())));
    }

    const QVariant discount = s.value(discountColumn);
    m_discount->setCurrentIndex(discount.isNull() ? -1 : m_discount->findData(discount.toInt()));

    const QVariant format = s.value(formatColumn);
    m_format->setExclusive(false);
    for (QAbstractButton *b : m_format->buttons())
        b->setChecked(!format.isNull() && m_format->id(b) == format.toInt());
    m_format->setExclusive(true);
}

void TSistemasIestatijumi::storeControls()
{
    SystemSettings &s = *m_settings;
    // Only what the user changed is set, so an untouched value keeps its stored form.
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        const QString text = it.value()->text();
        if (text == valueText(s.value(it.key())))
            continue;
        if (text.isEmpty())
            s.setValue(it.key(), QVariant());
        else if (it.key() == counterColumn)
            s.setValue(it.key(), text.toInt());
        else
            s.setValue(it.key(), text);
    }
    if (m_discount->currentIndex() >= 0) {
        const int isn = m_discount->currentData().toInt();
        if (s.value(discountColumn).isNull() || s.value(discountColumn).toInt() != isn)
            s.setValue(discountColumn, isn);
    }
    const int format = m_format->checkedId();
    if (format >= 0 && (s.value(formatColumn).isNull() || s.value(formatColumn).toInt() != format))
        s.setValue(formatColumn, format);
}

void TSistemasIestatijumi::showEvent(QShowEvent *e)
{
    try {
        loadControls();
    } catch (const std::exception &ex) {
        platform::showError(ex);
    }
    if (!m_centred) {
        m_centred = true;
        adjustSize();
        if (const QScreen *s = screen()) {
            QRect r = frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
    }
    QWidget::showEvent(e);
}

void TSistemasIestatijumi::btSaveClick()
{
    try {
        if (m_settings->row().state() != fb::DataSet::State::Edit)
            return;
        storeControls();
        if (m_settings->save())
            close();
    } catch (const std::exception &e) {
        platform::showError(e);
    }
}

void ShowSystemSettings(QWidget *owner)
{
    if (!HasRight(QStringLiteral("12"), 0))
        return;
    // The window registry keeps the one instance (registered in RegisterMainMenuWindows).
    core::windowRegistry().show(core::windows::SistemasIestatijumi, owner);
}
