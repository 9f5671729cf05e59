/*
 * Reads a bank statement file (ISO camt or FidaVista XML), matches its lines to clients and
 * invoices, lets the user check and edit them in a grid, and saves them as payments. read() clears
 * the list, starts loading the matcher's clients and invoices while the file is parsed, runs the
 * matching and fills StatementListModel, giving each line the default payment type. Deleting a row
 * moves its line into the model's removed list, and the save receives those lines too. After a
 * save, only the refused lines stay in the grid. The recognition option, the direction option and
 * the default type are read from the registry at construction and written back in the destructor.
 */
#include "payments/statements/importsnobankam.h"

#include "core/procs/lookups.h"
#include "core/procs/money.h"
#include "core/procs/numberrules.h"
#include "core/procs/textutil.h"
#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "core/ui/lookuplist.h"
#include "core/ui/progress.h"
#include "payments/received/apmaksedit.h"
#include "payments/received/paymentstore.h"
#include "payments/statements/pzatlaseapmaksai.h"
#include "payments/statements/statementmatcher.h"
#include "payments/statements/statementreaders.h"
#include "platform/askingwindow.h"
#include "platform/busycursor.h"
#include "platform/codec.h"
#include "platform/dialogs.h"
#include "platform/fb/database.h"
#include "platform/registry.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

// Starts null; this file neither assigns nor reads it.
TImportsNoBankam *ImportsNoBankam = nullptr;

namespace payments::statements {

namespace {

// Registry key holding the three options between sessions; readSettings reads it and the
// destructor writes it.
const QString kKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\ImportsNoBankam");

// These are the grid's column indexes: headerData titles, data, setData and columnCount (10, which
// is Veids + 1) all follow this order.
enum Column { Datums, Numurs, Summa, Klients, WPKlients, IsRekini, Pamats, Konts, Regnr, Veids };

} // namespace

// The statement lines as the grid shows and edits them.
class StatementListModel : public QAbstractTableModel
{
public:
    // The session is kept for the client and payment-type name lookups that data() makes on every
    // paint.
    StatementListModel(core::TMainFormDati &session, QObject *parent)
        : QAbstractTableModel(parent)
        , m_session(session)
    {}

    // One entry per grid row at the same index; setData and the save results index into it
    // directly.
    std::vector<ImportLine> lines;
    // The lines of the file read that were removed from the list: they still stand for their
    // transfers when the rest is saved.
    std::vector<StatementLine> removed;

    // Views drop all their rows here. The removed list is left alone, so callers that load a new
    // file clear it themselves.
    void reset(std::vector<ImportLine> l)
    {
        beginResetModel();
        lines = std::move(l);
        endResetModel();
    }
    // The caller must pass a valid row. The line is moved into removed before it is erased, and
    // the rows below move up by one.
    void removeLine(int row)
    {
        beginRemoveRows({}, row, row);
        removed.push_back(std::move(lines[std::size_t(row)].line));
        lines.erase(lines.begin() + row);
        endRemoveRows();
    }

    // A flat table: no index has children.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(lines.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 10;
    }

    // Only horizontal display headers come from here. titles.value returns an empty string for a
    // section beyond the tenth.
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, o, role);
        static const QStringList titles{QStringLiteral("DATUMS"),
                                        QStringLiteral("NUMURS"),
                                        QStringLiteral("SUMMA"),
                                        QStringLiteral("KLIENTS"),
                                        QStringLiteral("Corvantis klienta nosaukums"),
                                        QStringLiteral("ISREKINI"),
                                        QStringLiteral("PAMATS"),
                                        QStringLiteral("KONTS"),
                                        QStringLiteral("Reģ.Nr"),
                                        QStringLiteral("Apmaksas veids")};
        return titles.value(section);
    }

    // Every cell is editable. setData decides whether a typed value is taken or refused.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }

    // For the client and type columns, EditRole returns a key for the lookup editor while
    // DisplayRole returns names. For example, isKlientLine "5|7|" edits as 5 and shows both
    // clients' names. An empty list gives key 0.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || size_t(index.row()) >= lines.size())
            return {};
        const ImportLine &item = lines[size_t(index.row())];
        const StatementLine &l = item.line;
        if (role == Qt::TextAlignmentRole && index.column() == Summa)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::EditRole && index.column() == WPKlients)
            return l.isKlientLine.section(QLatin1Char('|'), 0, 0).toInt();
        if (role == Qt::EditRole && index.column() == Veids)
            return item.type;
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        switch (index.column()) {
        case Datums:
            return l.datums.toString(QStringLiteral("dd.MM.yyyy"));
        case Numurs:
            return l.numurs;
        case Summa:
            // Editing gets the plain number so it can be read back; display shows it rounded to
            // two decimals.
            return role == Qt::EditRole ? QString::number(l.summa)
                                        : core::formatDecimal(l.summa, 2);
        case Klients:
            return l.klients;
        // Each key in the list is shown by its name, and every name is followed by ';', so a
        // single client still ends with one. An empty list shows nothing.
        case WPKlients: {
            QString names;
            for (const QString &key : l.isKlientLine.split(QLatin1Char('|'), Qt::SkipEmptyParts))
                names += core::LookupText(m_session,
                                          QStringLiteral("N_KLIENTS"),
                                          key.toInt(),
                                          QStringLiteral("GNOS"))
                         + QLatin1Char(';');
            return names;
        }
        case IsRekini:
            return l.isRekini;
        case Pamats:
            return l.pamats;
        case Konts:
            return l.konts;
        case Regnr:
            return l.regnr;
        case Veids:
            return core::LookupText(
                    m_session, QStringLiteral("N_APMVEIDS"), item.type, QStringLiteral("GNOS"));
        }
        return {};
    }

    // Returns false, leaving the line as it was, when the role is wrong or the value is refused.
    // The text columns return through setText, which signals the change itself.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        ImportLine &item = lines[size_t(index.row())];
        StatementLine &l = item.line;
        const QString text = value.toString();
        switch (index.column()) {
        // Only text in the exact two-digit day, month and four-digit year form with dots is taken;
        // anything else keeps the old date.
        case Datums: {
            const QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
            if (!d.isValid())
                return false;
            l.datums = d;
            break;
        }
        // A number holding characters the code page check refuses is rejected with its message
        // before anything is stored.
        case Numurs:
            // The payment's number, stored as typed; a payer's name is kept readable instead.
            if (const auto refusal = core::codePageRefusal(title(index), text, QString())) {
                platform::dialogs().message(refusal->message);
                return false;
            }
            return setText(index, text, l.numurs, 20);
        case Summa: {
            // Refused here, named, rather than by the database at the save.
            const auto v = core::readTypedNumber(text);
            // Text that is not a number and not out of range gets the no-number message. An
            // out-of-range text, or a number that is no money amount, gets the amount message.
            if (!v || !core::isMoneyAmount(*v)) {
                platform::dialogs().message(!v && !core::isOutOfRangeNumber(text)
                                                    ? core::noNumberMessage(QStringLiteral("SUMMA"))
                                                    : core::amountMessage(QStringLiteral("SUMMA")));
                return false;
            }
            l.summa = *v;
            l.summaText.reset(); // the file's text no longer stands for it
            break;
        }
        case Klients:
            return setText(index, text, l.klients, 100);
        // The editor's one chosen key replaces the whole candidate list. For example, "5|7|" with
        // 7 chosen becomes "7|".
        case WPKlients:
            l.isKlientLine = QString::number(value.toInt()) + QLatin1Char('|');
            break;
        case IsRekini:
            return setText(index, text, l.isRekini, 200);
        case Pamats:
            return setText(index, text, l.pamats, 200);
        case Konts:
            return setText(index, text, l.konts, 30);
        case Regnr:
            return setText(index, text, l.regnr, 30);
        case Veids:
            item.type = value.toInt();
            break;
        }
        // Reached only by the date, amount, client and type columns; the text columns have already
        // returned.
        changed(index);
        return true;
    }

private:
    // The whole row is repainted because a change, such as a new client key, can alter more than
    // the edited cell.
    void changed(const QModelIndex &index)
    {
        Q_EMIT dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(Veids));
    }

    // The column's header text, used to name the field in messages.
    QString title(const QModelIndex &index) const
    {
        return headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
    }

    // A typed text cell, composed as it is stored, cut to its field's length with a word, never
    // in silence.
    bool setText(const QModelIndex &index, const QString &typed, QString &field, int length)
    {
        const QString text = platform::composed(typed);
        // The limit counts characters of the composed text. For example, 25 characters typed into
        // NUMURS keep the first 20, and the message shows what remains.
        field = text.left(length);
        if (text.size() > length)
            platform::dialogs().message(QStringLiteral("Laukā \"%1\" ietilpst %2 rakstzīmes, tāpēc "
                                                       "teksts saīsināts: %3 !!!")
                                                .arg(title(index))
                                                .arg(length)
                                                .arg(field));
        changed(index);
        return true;
    }

    // A reference: the session must outlive the model.
    core::TMainFormDati &m_session;
};

namespace {

// The grid's client and payment-type editors: a list of keys and names, read at each opening.
class LookupDelegate : public QStyledItemDelegate
{
public:
    using Load = std::function<core::LookupItems()>;

    // The load function is called at every editor opening, so clients or types added since the
    // last opening are offered.
    LookupDelegate(Load load, QString name, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_load(std::move(load))
        , m_name(std::move(name))
    {}

    QWidget *
    createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->setObjectName(m_name);
        core::fillLookup(box, m_load());
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The editor starts on the key that data() returns for EditRole.
        core::selectKey(static_cast<QComboBox *>(editor), index.data(Qt::EditRole).toInt());
    }
    void setModelData(QWidget *editor,
                      QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        // With nothing selected (index -1), the cell keeps its value.
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentData(), Qt::EditRole);
    }

private:
    Load m_load;
    QString m_name;
};

// Button ids are positions from 0, which is what the registry values and the Direction cast in
// read() rely on. The first button starts checked, so items must not be empty.
QButtonGroup *radios(QGroupBox *box, const QStringList &items)
{
    auto *layout = new QVBoxLayout(box);
    auto *group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *r = new QRadioButton(items[i], box);
        group->addButton(r, i);
        layout->addWidget(r);
    }
    group->button(0)->setChecked(true);
    return group;
}

} // namespace

} // namespace payments::statements

using namespace payments::statements;

// Uses the session returned by core::sessionOf().
TImportsNoBankam::TImportsNoBankam(QWidget *owner)
    : TImportsNoBankam(core::sessionOf(), owner)
{}

// m_type must be filled before readSettings selects the saved key, and the radio groups are built
// in buildOptions before both.
TImportsNoBankam::TImportsNoBankam(core::TMainFormDati &session, QWidget *owner)
    : ToolWindow(owner,
                 QStringLiteral("ImportsNoBankam"),
                 QStringLiteral("Apmaksu imports no banku failiem"))
    , m_session(session)
    , m_model(new StatementListModel(session, this))
{
    auto *outer = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("Apmaksu imports"));
    outer->addWidget(tabs);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(buildOptions(page));
    layout->addLayout(buildButtons(page));
    layout->addWidget(buildGrid(page), 1);
    // Filled after buildOptions has created m_type, with a blank item first.
    core::fillLookup(
            m_type, payments::paymentTypeItems(session.CORVANTIS_DB_TRAN), core::BlankItem::First);
    readSettings();
    resize(1000, 560);
}

// How clients are recognised, which lines are read and the payment type they start with.
QHBoxLayout *TImportsNoBankam::buildOptions(QWidget *page)
{
    auto *top = new QHBoxLayout;
    auto *recognise = new QGroupBox(QStringLiteral("Klientu pazīt pēc :"), page);
    recognise->setObjectName(QStringLiteral("rdKlientuPazit"));
    // Id 1, the second button, is passed to the matcher as its recognition flag in read().
    m_recognise
            = radios(recognise,
                     {QStringLiteral("Konta + Reģistr. nr"), QStringLiteral("Tikai reģistr. Nr")});
    auto *choice = new QGroupBox(QStringLiteral("Apmaksu atlase :"), page);
    choice->setObjectName(QStringLiteral("rdApmAtlase"));
    // The checked id is cast to Direction when a file is read, so the button order must match that
    // enum.
    m_choice = radios(choice,
                      {QStringLiteral("Ienākošās"),
                       QStringLiteral("Izejošās"),
                       QStringLiteral("Ienākošās un izejošās"),
                       QStringLiteral("Ienākošās, izejošās un bankas komisijas")});
    auto *typeBox = new QVBoxLayout;
    typeBox->addWidget(new QLabel(QStringLiteral("Noklusētais apmaksas veids :"), page));
    m_type = new QComboBox(page);
    m_type->setObjectName(QStringLiteral("cmbApmVeidi"));
    m_type->setMinimumWidth(200);
    typeBox->addWidget(m_type);
    typeBox->addStretch();
    top->addWidget(recognise);
    top->addWidget(choice);
    top->addLayout(typeBox);
    top->addStretch();
    return top;
}

QHBoxLayout *TImportsNoBankam::buildButtons(QWidget *page)
{
    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, page);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton *iso = button("btISO", QStringLiteral("ISO - XML"));
    QPushButton *fida = button("btFidaVista", QStringLiteral("FidaVista XML"));
    QPushButton *remove = button("btDzest", QStringLiteral("Dzēst"));
    QPushButton *save = button("btApmaksat", QStringLiteral("&Saglabāt apmaksas"));
    buttons->addStretch();
    QPushButton *close = button("btClose", QStringLiteral("Ai&zvērt"));
    // The save writes payments.
    save->setEnabled(core::HasRight(m_session, QString::fromLatin1(core::rights::Apmaksas), 2));
    core::connectGuarded(iso, &QPushButton::clicked, this, [this] { btISOClick(); });
    core::connectGuarded(fida, &QPushButton::clicked, this, [this] { btFidaVistaClick(); });
    core::connectGuarded(remove, &QPushButton::clicked, this, [this] { btDzestClick(); });
    core::connectGuarded(save, &QPushButton::clicked, this, [this] { btApmaksatClick(); });
    // Closing only hides the window; the list and options stay until it is destroyed, and only
    // then are the settings written.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    return buttons;
}

QTableView *TImportsNoBankam::buildGrid(QWidget *page)
{
    m_grid = new QTableView(page);
    m_grid->setObjectName(QStringLiteral("grdApmaksas"));
    m_grid->setModel(m_model);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The delegates capture this reference, so the session's transaction must outlive the grid.
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    m_grid->setItemDelegateForColumn(
            WPKlients,
            new LookupDelegate([&tran] { return payments::clientItems(tran); },
                               QStringLiteral("cmbKlients"),
                               m_grid));
    m_grid->setItemDelegateForColumn(
            Veids,
            new LookupDelegate([&tran] { return payments::paymentTypeItems(tran); },
                               QStringLiteral("cmbApmVeidi2"),
                               m_grid));
    m_grid->setColumnWidth(WPKlients, 200);
    m_grid->setColumnWidth(Pamats, 240);
    m_grid->setColumnWidth(Konts, 190);
    m_grid->setColumnWidth(Veids, 120);
    return m_grid;
}

// If the earlier choice no longer appears among the reloaded types, the selection falls back to
// the first item, the blank one.
void TImportsNoBankam::activated()
{
    // A payment type added while the window was open is offered too; the choice stays.
    const int chosen = defaultType();
    core::fillLookup(m_type,
                     payments::paymentTypeItems(m_session.CORVANTIS_DB_TRAN),
                     core::BlankItem::First);
    core::selectKey(m_type, chosen);
    if (m_type->currentIndex() < 0)
        m_type->setCurrentIndex(0);
}

// When the key cannot be opened, the defaults stand: the first radio buttons and whatever m_type
// already shows. A missing value reads as 0, and an id with no button leaves the choice unchanged.
void TImportsNoBankam::readSettings()
{
    platform::Registry reg;
    if (!reg.openKey(kKey, false))
        return;
    if (QAbstractButton *b
        = m_recognise->button(reg.readInteger(QStringLiteral("KlientuPazit")).value_or(0)))
        b->setChecked(true);
    if (QAbstractButton *b
        = m_choice->button(reg.readInteger(QStringLiteral("ApmaksuAtlase")).value_or(0)))
        b->setChecked(true);
    core::selectKey(m_type, reg.readInteger(QStringLiteral("ApmaksVeids")).value_or(0));
    if (m_type->currentIndex() < 0)
        m_type->setCurrentIndex(0);
}

// The type is written only when it is positive, so closing with the blank item selected keeps the
// type stored before.
TImportsNoBankam::~TImportsNoBankam()
{
    platform::Registry reg;
    if (reg.openKey(kKey, true)) {
        reg.writeInteger(QStringLiteral("KlientuPazit"), m_recognise->checkedId());
        reg.writeInteger(QStringLiteral("ApmaksuAtlase"), m_choice->checkedId());
        if (defaultType() > 0)
            reg.writeInteger(QStringLiteral("ApmaksVeids"), defaultType());
    }
}

// The key of the selected type; the destructor counts only a positive key as a choice.
int TImportsNoBankam::defaultType() const
{
    return core::selectedKey(m_type);
}

const std::vector<ImportLine> &TImportsNoBankam::lines() const
{
    return m_model->lines;
}

// Clearing removed as well means lines deleted from an earlier file no longer reach the save.
void TImportsNoBankam::ClearStatementList()
{
    m_model->reset({});
    m_model->removed.clear();
}

// Every line starts with the default type selected at this moment, and lines removed before are
// forgotten.
void TImportsNoBankam::setLines(std::vector<StatementLine> lines)
{
    std::vector<ImportLine> items;
    items.reserve(lines.size());
    for (StatementLine &l : lines)
        items.push_back({std::move(l), defaultType()});
    m_model->reset(std::move(items));
    m_model->removed.clear();
}

void TImportsNoBankam::read(StatementKind kind)
{
    ClearStatementList();
    // qMax turns an id of -1, when no button is checked, into 0.
    const auto choice = static_cast<Direction>(qMax(0, m_choice->checkedId()));
    const StatementFile file = chooseStatementFile([](const QString &proposed) {
        const QString chosen = platform::dialogs().openFile(
                {QStringLiteral("Kur atrodas ISO formāta xml fails ?"),
                 proposed,
                 QStringLiteral("XML faili|*.XML"),
                 QStringLiteral("XML")});
        // A cancelled dialog still holds the proposed name.
        return chosen.isEmpty() ? proposed : chosen;
    });
    platform::BusyCursor busy;
    // The clients and invoices are read from the database while the file is read.
    std::future<StatementMatcher> loading = loadStatementMatcher(m_session);
    std::vector<StatementLine> lines = readStatement(kind, choice, file);
    const StatementMatcher matcher = loading.get();
    // Unclear lines keep what the matching found; the user corrects them in the grid.
    matcher.match(lines, m_recognise->checkedId() == 1, [this](const PickRequest &request) {
        return pickInvoicesForLine(m_session, request, this);
    });
    // Lines are placed only after matching, so the grid shows matched clients from the start.
    setLines(std::move(lines));
}

void TImportsNoBankam::btISOClick()
{
    read(StatementKind::Camt);
}

void TImportsNoBankam::btFidaVistaClick()
{
    read(StatementKind::FidaVista);
}

void TImportsNoBankam::btDzestClick()
{
    // The row of the current cell is taken, not the whole selection, so one line is deleted per
    // click.
    const int row = m_grid->currentIndex().row();
    if (row < 0 || row >= m_model->rowCount()) {
        platform::dialogs().message(QStringLiteral("Nav datu, ko dzēst !!!"));
        return;
    }
    if (platform::dialogs().question(QStringLiteral(" Vai tiešam velāties dzēst šo ierakstu ?"),
                                     QStringLiteral("Corvantis")))
        m_model->removeLine(row);
}

void TImportsNoBankam::btApmaksatClick()
{
    // Its question and its message open above this window, whichever holds the focus.
    const platform::AskingWindow asking(this);
    SaveResult result;
    {
        platform::BusyCursor busy;
        core::RunProgress progress(this, QStringLiteral("Saglabātas apmaksas: %1 no %2"));
        result = saveStatementList(m_session,
                                   m_model->lines,
                                   progress.counter(),
                                   progress.waitingForImport(),
                                   m_model->removed);
    }
    // A stopped save leaves the list as it was and shows no summary.
    if (result.stopped)
        return;
    // Built before the model is reset, because result.lines pairs with m_model->lines by index.
    const QString summary = saveSummary(result, m_model->lines);
    // The refused lines stay to be mended and saved again; a save without any keeps the list.
    const bool refused = result.count(LineResult::Refused) > 0;
    if (refused) {
        std::vector<ImportLine> kept;
        // result.lines holds one result per grid line, in the same order.
        for (std::size_t i = 0; i < result.lines.size(); ++i)
            if (result.lines[i] == LineResult::Refused)
                kept.push_back(m_model->lines[i]);
        m_model->reset(std::move(kept));
    }
    // An open payment list is refreshed to show the new payments.
    if (o_apmaksEdit)
        o_apmaksEdit->RefreshPaymentList(0, true);
    platform::dialogs().message(summary);
    // The window closes only when no line was refused; otherwise the refused lines stay for
    // correction.
    if (!refused)
        hide();
}
