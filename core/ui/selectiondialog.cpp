/*
 * Builds the parts the selection dialogs share and keeps the period and a dialog's own choices in
 * the registry. The constructor makes both date fields and sets a wide default period. A subclass
 * makes its look-ups with lookup() or clientLookup() and lays them out with placeLookup(). It then
 * calls restoreChoices(), which reads both dates and hands the same open key to readChoices();
 * keepChoices() mirrors this through writeChoices(). Each showing refills the look-ups through
 * reloadLookups() inside guarded().
 */
#include "core/ui/selectiondialog.h"

#include "core/session/mainformdati.h"
#include "core/ui/toolwindow.h"
#include "platform/registry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace core {

SelectionDialog::SelectionDialog(core::TMainFormDati &session,
                                 const QString &objectName,
                                 const QString &title,
                                 const QString &registryKey,
                                 QWidget *parent,
                                 Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_session(session)
    , m_key(registryKey)
    , m_from(dateEdit(QStringLiteral("dtDatumsNo"), this))
    , m_to(dateEdit(QStringLiteral("dtDatumsLidz"), this))
{
    setObjectName(objectName);
    setWindowTitle(title);
    // Both ends lie inside the range dateEdit() allows (01.01.1900 to 31.12.3000), so neither is
    // clamped.
    setPeriod(QDate(1900, 1, 1), QDate(3000, 1, 1));
}

QDate SelectionDialog::periodFrom() const
{
    return m_from->date();
}

QDate SelectionDialog::periodTo() const
{
    return m_to->date();
}

void SelectionDialog::setPeriod(const QDate &from, const QDate &to)
{
    m_from->setDate(from);
    m_to->setDate(to);
}

int SelectionDialog::client() const
{
    // m_client stays null until clientLookup() runs, so a dialog without a client box answers 0.
    return m_client ? selectedKey(m_client) : 0;
}

QHBoxLayout *SelectionDialog::periodRow()
{
    auto *row = new QHBoxLayout;
    row->addWidget(m_from);
    row->addWidget(new QLabel(QStringLiteral("-"), this));
    row->addWidget(m_to);
    return row;
}

SelectionDialog::Lookup
SelectionDialog::lookup(const QString &boxName, const QString &clearName, BlankItem blank)
{
    auto *box = new QComboBox(this);
    box->setObjectName(boxName);
    auto *clear = new QToolButton(this);
    clear->setObjectName(clearName);
    clear->setText(QStringLiteral("X"));
    // Index 0 is the leading empty entry when the list has one; -1 leaves the box with no current
    // item.
    const int cleared = blank == BlankItem::First ? 0 : -1;
    connect(clear, &QToolButton::clicked, box, [box, cleared] { box->setCurrentIndex(cleared); });
    return {box, clear};
}

SelectionDialog::Lookup
SelectionDialog::clientLookup(const QString &clearName, BlankItem blank, LoadItems clients)
{
    // The client box always gets this object name, and a second call replaces the box, blank mode
    // and reader the base refills.
    const Lookup l = lookup(QStringLiteral("cmbN_KLIENTS"), clearName, blank);
    m_client = l.box;
    m_clientBlank = blank;
    m_loadClients = std::move(clients);
    return l;
}

QComboBox *
SelectionDialog::placeLookup(QGridLayout *grid, int &row, const Lookup &l, const QString &label)
{
    l.box->setMaxVisibleItems(30);
    l.box->setMinimumWidth(280);
    grid->addWidget(new QLabel(label, this), row, 0);
    grid->addWidget(l.box, row, 1);
    grid->addWidget(l.clear, row, 2);
    ++row;
    return l.box;
}

void SelectionDialog::refill(QComboBox *box, const LookupItems &items, BlankItem blank)
{
    // The key is read before fillLookup() replaces the entries. If nothing is current afterwards
    // and the list leads with an empty entry, that entry is chosen.
    const int key = selectedKey(box);
    fillLookup(box, items, blank);
    selectKey(box, key);
    if (box->currentIndex() < 0 && blank == BlankItem::First)
        box->setCurrentIndex(0);
}

QPushButton *SelectionDialog::selectButton(const QString &objectName)
{
    auto *button = new QPushButton(QStringLiteral("Atlasīt"), this);
    button->setObjectName(objectName);
    // Closing goes through accept(), so the dialog ends with QDialog::Accepted.
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
    return button;
}

void SelectionDialog::setQuickPeriods(const QStringList &captions, QuickPeriod periodOf)
{
    m_quickCaptions = captions;
    m_quickPeriod = std::move(periodOf);
    // The menu is built once, from the captions given here. It pops up at the click point mapped
    // to screen coordinates.
    setContextMenuPolicy(Qt::CustomContextMenu);
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("popQuicPeriods"));
    addQuickPeriods(popup);
    connect(this, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &at) {
        popup->popup(mapToGlobal(at));
    });
}

void SelectionDialog::addQuickPeriods(QMenu *menu, const std::function<void()> &after)
{
    for (int i = 0; i < m_quickCaptions.size(); ++i)
        menu->addAction(m_quickCaptions[i], this, [this, i, after] {
            const auto [from, to] = m_quickPeriod(i, QDate::currentDate());
            setPeriod(from, to);
            if (after)
                after();
        });
}

void SelectionDialog::restoreChoices()
{
    platform::Registry reg;
    // A key that cannot be opened keeps the constructor's period and skips readChoices() as well.
    if (!reg.openKey(m_key, false))
        return;
    // An unreadable date leaves the field as it was (QDateEdit ignores an invalid one).
    if (const auto v = reg.readDateTime(QStringLiteral("DatumsNo")))
        m_from->setDate(v->date());
    if (const auto v = reg.readDateTime(QStringLiteral("DatumsLidz")))
        m_to->setDate(v->date());
    // Called after the dates, with the same open key, so a subclass reads its own values beside
    // them.
    readChoices(reg);
}

void SelectionDialog::keepChoices()
{
    platform::Registry reg;
    // If the key cannot be opened, nothing is written, the subclass's choices included.
    if (!reg.openKey(m_key, true))
        return;
    // Dates are stored as date-times at the start of the day, and restoreChoices() takes only
    // their date back.
    reg.writeDateTime(QStringLiteral("DatumsNo"), m_from->date().startOfDay());
    reg.writeDateTime(QStringLiteral("DatumsLidz"), m_to->date().startOfDay());
    writeChoices(reg);
}

// The base keeps nothing beyond the period; a dialog with choices of its own overrides both.
void SelectionDialog::readChoices(const platform::Registry &) {}

void SelectionDialog::writeChoices(platform::Registry &) const {}

void SelectionDialog::reloadLookups()
{
    // Needs both a client box and its reader. refill() keeps the current client while the new list
    // still holds it.
    if (m_client && m_loadClients)
        refill(m_client, m_loadClients(m_session), m_clientBlank);
}

void SelectionDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The base show runs first, then a loader's exception ends in the standard error box while the
    // dialog stays shown.
    guarded([this] { reloadLookups(); });
}

} // namespace core
