/*
 * Builds the journal window's entry panel on one grid: look-ups with their pickers in columns 0
 * and 1, the duration, invoiced duration and price boxes in columns 2 and 3, the two invoicing
 * checks under them, and the description over column 4. The constructor runs the build steps in
 * turn, and these share helpers that create a named widget and put it in a cell. The client box
 * keeps its full list in m_clientItems: setClientItems replaces that list and filterClients
 * narrows the box to it, both keeping the typed text. showPrices switches the widgets that
 * buildAmounts gathered in m_priceControls.
 */
#include "journal/entries/entrypanel.h"

#include "core/ui/toolwindow.h"
#include "journal/entries/journalrules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

EntryPanel::EntryPanel(bool hidesPrices, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlIeraksts"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    buildLookups(grid);
    buildAmounts(grid);
    buildChecks(grid, hidesPrices);
    buildDescription(grid);
    // An empty widget fills rows 6 and 7 of columns 0 and 1, beside the checks. Extra width then
    // goes to the look-up column and the description column, in the ratio 1 to 2.
    grid->addWidget(new QWidget(this), 6, 0, 2, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 2);
}

// Returned so a caller can keep the label, as the duration caption, or add it to the price
// controls.
QLabel *
EntryPanel::label(QGridLayout *grid, const QString &name, const QString &text, int row, int col)
{
    auto *l = new QLabel(text, this);
    l->setObjectName(name);
    grid->addWidget(l, row, col);
    return l;
}

// The box is not placed here; each caller puts it in its own cell. `rows` is how many items the
// open list shows.
QComboBox *EntryPanel::combo(const QString &name, int rows)
{
    auto *c = new QComboBox(this);
    c->setObjectName(name);
    c->setMaxVisibleItems(rows);
    return c;
}

// Every amount box goes to column 3, 80 pixels wide and right-aligned.
QLineEdit *EntryPanel::amount(QGridLayout *grid, const QString &name, int row)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    e->setFixedWidth(80);
    e->setAlignment(Qt::AlignRight);
    grid->addWidget(e, row, 3);
    return e;
}

// A picker takes column 0 in place of a label, with its caption as its text.
QToolButton *
EntryPanel::picker(QGridLayout *grid, const QString &name, const QString &caption, int row)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(80);
    grid->addWidget(b, row, 0);
    return b;
}

// Columns 0 and 1: the date, then service, employee and client each behind its picker, then
// contract and case.
void EntryPanel::buildLookups(QGridLayout *grid)
{
    label(grid, QStringLiteral("lbDatums"), QStringLiteral("Datums"), 0, 0);
    m_date = core::dateEdit(QStringLiteral("dtDatums"), this);
    grid->addWidget(m_date, 0, 1, Qt::AlignLeft);
    m_pickService = picker(grid, QStringLiteral("btPrIzvele"), QStringLiteral("Pakalp."), 1);
    m_service = combo(QStringLiteral("ISPRECE"), 20);
    grid->addWidget(m_service, 1, 1);
    m_pickAgent = picker(grid, QStringLiteral("btDarbinieks"), QStringLiteral("Darbinieks"), 2);
    m_agent = combo(QStringLiteral("ISAGENTS"), 20);
    grid->addWidget(m_agent, 2, 1);
    m_pickClient = picker(grid, QStringLiteral("btKlients"), QStringLiteral("Klients"), 3);
    m_client = combo(QStringLiteral("cmbKlients"), 20);
    // Typing in the client box adds no item and opens no completer; filterClients narrows the list
    // instead.
    m_client->setEditable(true);
    m_client->setInsertPolicy(QComboBox::NoInsert);
    m_client->setCompleter(nullptr);
    grid->addWidget(m_client, 3, 1);
    label(grid, QStringLiteral("lbLigums"), QStringLiteral("Līgums"), 4, 0);
    m_contract = combo(QStringLiteral("ISLIGUMS"), 20);
    grid->addWidget(m_contract, 4, 1);
    label(grid, QStringLiteral("lbLieta"), QStringLiteral("Lieta"), 5, 0);
    m_case = combo(QStringLiteral("ISLIETA"), 20);
    grid->addWidget(m_case, 5, 1);
    for (QComboBox *c : {m_service, m_agent, m_client, m_contract, m_case})
        c->setMinimumWidth(260);
}

// Columns 2 and 3: the duration with its quarters, the invoiced duration, then the price, VAT,
// discount and sum, which a user without the right to see prices does not see for a service.
void EntryPanel::buildAmounts(QGridLayout *grid)
{
    m_durationCaption = label(grid, QStringLiteral("shIlgumsTXT"), QStringLiteral("Ilgums"), 0, 2);
    m_duration = combo(QStringLiteral("cmbIlgums"), 15);
    m_duration->setEditable(true);
    m_duration->setInsertPolicy(QComboBox::NoInsert);
    m_duration->setCompleter(nullptr);
    // The offered durations run from 0.25 to 9.75 hours in quarter steps (quarter 1 gives 0.25,
    // quarter 39 gives 9.75).
    for (int quarter = 1; quarter <= 39; ++quarter)
        m_duration->addItem(journal::formatDuration(quarter / 4.0));
    m_duration->setEditText(QStringLiteral("1:00"));
    m_duration->setFixedWidth(80);
    grid->addWidget(m_duration, 0, 3);
    label(grid, QStringLiteral("lbIlgumsRekina"), QStringLiteral("Rēķinā"), 1, 2);
    m_invoicedDuration = amount(grid, QStringLiteral("edIlgumsRekina"), 1);
    // The price, VAT, discount and sum boxes and their labels are gathered so showPrices can hide
    // them together; the invoiced duration is not among them and stays visible.
    m_priceControls << label(grid, QStringLiteral("lbTakse"), QStringLiteral("Takse"), 2, 2);
    m_price = amount(grid, QStringLiteral("CENA"), 2);
    m_priceControls << m_price << label(grid, QStringLiteral("lbPVN"), QStringLiteral("PVN"), 3, 2);
    m_vat = amount(grid, QStringLiteral("NODOKLIS"), 3);
    m_priceControls << m_vat
                    << label(grid, QStringLiteral("lbATLAIDE"), QStringLiteral("Atlaide(%)"), 4, 2);
    m_discount = amount(grid, QStringLiteral("ATLAIDE"), 4);
    m_priceControls << m_discount
                    << label(grid, QStringLiteral("lbSUMMA"), QStringLiteral("Summa"), 5, 2);
    m_sum = amount(grid, QStringLiteral("shSumma"), 5);
    // The sum only shows a result and cannot be typed into or tabbed to.
    m_sum->setReadOnly(true);
    m_sum->setFocusPolicy(Qt::NoFocus);
    m_priceControls << m_sum;
}

void EntryPanel::buildChecks(QGridLayout *grid, bool hidesPrices)
{
    m_exclude = new QCheckBox(QStringLiteral("Neiekļaut rēķinā"), this);
    m_exclude->setObjectName(QStringLiteral("NEIEKLAUT_REKINA"));
    m_invoiced = new QCheckBox(QStringLiteral("Rēķins izrakstīts"), this);
    m_invoiced->setObjectName(QStringLiteral("REKINS_IZRAKSTITS"));
    // The invoiced check only shows the entry's state; it never takes input.
    m_invoiced->setEnabled(false);
    grid->addWidget(m_exclude, 6, 2, 1, 2);
    grid->addWidget(m_invoiced, 7, 2, 1, 2);
    m_exclude->setVisible(!hidesPrices);
    m_invoiced->setVisible(!hidesPrices);
}

void EntryPanel::buildDescription(QGridLayout *grid)
{
    auto *box = new QGroupBox(QStringLiteral("Darba apraksts"), this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    m_text = new QPlainTextEdit(box);
    m_text->setObjectName(QStringLiteral("TXT_REKINA"));
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_text);
    grid->addWidget(box, 0, 4, 8, 1);
}

void EntryPanel::setClientItems(const core::LookupItems &items)
{
    m_clientItems = items;
    // Signals are blocked so clearing and refilling the box does not fire its edit-text signal.
    // The text is read before clear() because clear() wipes it; index -1 then leaves no item
    // selected while the text is put back.
    const QSignalBlocker block(m_client);
    const QString text = m_client->currentText();
    m_client->clear();
    for (const core::LookupItem &item : std::as_const(m_clientItems))
        m_client->addItem(item.text, item.isn);
    m_client->setCurrentIndex(-1);
    m_client->setEditText(text);
}

void EntryPanel::filterClients(const QString &text)
{
    // Empty text only closes the popup and leaves the narrowed list as it was.
    if (text.isEmpty()) {
        m_client->hidePopup();
        return;
    }
    const QSignalBlocker block(m_client);
    m_client->clear();
    for (const core::LookupItem &item : std::as_const(m_clientItems))
        if (item.text.toUpper().contains(text.toUpper()))
            m_client->addItem(item.text, item.isn);
    m_client->setCurrentIndex(-1);
    // The drop-down is not opened here: its list would take the keys still being typed.
    m_client->setEditText(text);
    // The cursor goes back to the end of the typed text so the next key lands after it.
    m_client->lineEdit()->setCursorPosition(int(text.size()));
}

void EntryPanel::showPrices(bool show)
{
    for (QWidget *w : std::as_const(m_priceControls))
        w->setVisible(show);
}
