#include "payments/statements/importsnobankam.h"

#include "core/procs/sqlnames.h"
#include "core/session/mainformdati.h"
#include "core/session/rights.h"
#include "payments/statements/pzatlaseapmaksai.h"
#include "payments/statements/statementmatcher.h"
#include "payments/statements/statementwriter.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"
#include "platform/fb/database.h"
#include "platform/registry.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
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

TImportsNoBankam *ImportsNoBankam = nullptr;

namespace payments::statements {

namespace {

const QString settingsKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\ImportsNoBankam");

int keyOf(const QString &text)
{
    bool ok = false;
    const int key = text.trimmed().toInt(&ok);
    return ok ? key : 0;
}

// A combo of keyed names laid over a cell; the choice goes to the model as the key.
class KeyComboDelegate : public QStyledItemDelegate
{
public:
    KeyComboDelegate(const char *name,
                     std::function<QList<std::pair<int, QString>>()> items,
                     QObject *parent)
        : QStyledItemDelegate(parent)
        , m_name(name)
        , m_items(std::move(items))
    {}

    QWidget *
    createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *combo = core::named(new QComboBox(parent), m_name);
        for (const auto &[key, name] : m_items())
            combo->addItem(name, key);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        combo->setCurrentIndex(combo->findData(index.data(Qt::UserRole)));
    }
    void setModelData(QWidget *editor,
                      QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentData(), Qt::UserRole);
    }

private:
    const char *m_name;
    std::function<QList<std::pair<int, QString>>()> m_items;
};

QList<std::pair<int, QString>> keyedNames(TMainFormDati &session, const QString &sql)
{
    QList<std::pair<int, QString>> out;
    session.CORVANTIS_DB_TRAN.startIfNeeded();
    fb::Query q(session.CORVANTIS_DB_TRAN, sql);
    for (const fb::Query &row : q.rows())
        out.append({row.field(0).asInt(), row.field(1).asString()});
    return out;
}

const QString clientsSql = QStringLiteral("SELECT ISN, GNOS FROM N_KLIENTS ORDER BY GNOS");
const QString typesSql = QStringLiteral(
        "SELECT N_APMVEIDS.ISN, N_APMVEIDS.GNOS FROM N_APMVEIDS ORDER BY N_APMVEIDS.GNOS");

} // namespace

int StatementListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int StatementListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Veids + 1;
}

QString StatementListModel::candidateNames(const QString &isKlientLine) const
{
    QString out;
    QStringList keys = isKlientLine.split(QLatin1Char('|'));
    keys.removeLast(); // each key is the text before a "|"
    for (const QString &key : keys)
        out += (key.isEmpty() ? QString() : m_clients.value(keyOf(key))) + QLatin1Char(';');
    return out;
}

QVariant StatementListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const StatementLine &l = m_lines[std::size_t(index.row())];
    if (role == Qt::UserRole) {
        if (index.column() == WPKlients)
            return keyOf(FirstListKey(l.isKlientLine));
        if (index.column() == Veids)
            return l.isApmaksVeids;
        return {};
    }
    if (role == Qt::TextAlignmentRole && index.column() == Summa)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (Column(index.column())) {
    case Datums:
        return role == Qt::EditRole ? QVariant(l.datums)
                                    : QVariant(l.datums.toString(QStringLiteral("dd.MM.yyyy")));
    case Numurs:
        return l.numurs;
    case Summa:
        return role == Qt::EditRole ? QVariant(l.summa)
                                    : QVariant(QString::number(l.summa, 'f', 2));
    case Klients:
        return l.klients;
    case WPKlients:
        return candidateNames(l.isKlientLine);
    case IsRekini:
        return l.isRekini;
    case Pamats:
        return l.pamats;
    case Konts:
        return l.konts;
    case RegNr:
        return l.regnr;
    case Veids:
        return m_types.value(l.isApmaksVeids);
    }
    return {};
}

bool StatementListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    StatementLine &l = m_lines[std::size_t(index.row())];
    const QString text = value.toString();
    switch (Column(index.column())) {
    case Datums:
        if (!value.toDate().isValid())
            return false;
        l.datums = value.toDate();
        break;
    case Numurs:
        l.numurs = text.left(20);
        break;
    case Summa: {
        bool ok = false;
        const double summa
                = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            return false;
        l.summa = summa;
        break;
    }
    case Klients:
        l.klients = text.left(100);
        break;
    case WPKlients:
        if (role != Qt::UserRole)
            return false;
        l.isKlientLine = QString::number(value.toInt()) + QLatin1Char('|');
        break;
    case IsRekini:
        l.isRekini = text.left(200);
        break;
    case Pamats:
        l.pamats = text.left(200);
        break;
    case Konts:
        l.konts = text.left(30);
        break;
    case RegNr:
        l.regnr = text.left(30);
        break;
    case Veids:
        if (role != Qt::UserRole)
            return false;
        l.isApmaksVeids = value.toInt();
        break;
    }
    Q_EMIT dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(Veids));
    return true;
}

QVariant StatementListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const titles[] = {"DATUMS",
                                         "NUMURS",
                                         "SUMMA",
                                         "KLIENTS",
                                         "Corvantis klienta nosaukums",
                                         "ISREKINI",
                                         "PAMATS",
                                         "KONTS",
                                         "Reģ.Nr",
                                         "Apmaksas veids"};
    return QString::fromUtf8(titles[section]);
}

Qt::ItemFlags StatementListModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

void StatementListModel::setLines(std::vector<StatementLine> lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

void StatementListModel::removeLine(int row)
{
    beginRemoveRows({}, row, row);
    m_lines.erase(m_lines.begin() + row);
    endRemoveRows();
}

void StatementListModel::setNames(QHash<int, QString> clients, QHash<int, QString> types)
{
    beginResetModel();
    m_clients = std::move(clients);
    m_types = std::move(types);
    endResetModel();
}

} // namespace payments::statements

using namespace payments::statements;

TImportsNoBankam::TImportsNoBankam(QWidget *owner)
    : core::ToolWindow(owner,
                       QStringLiteral("ImportsNoBankam"),
                       QStringLiteral("Apmaksu imports no banku failiem"))
    , rdKlientuPazit(new QButtonGroup(this))
    , rdApmAtlase(new QButtonGroup(this))
    , cmbApmVeidi(core::named(new QComboBox, "cmbApmVeidi"))
    , grdApmaksas(core::named(new QTableView, "grdApmaksas"))
    , m_session(core::sessionOf())
    , m_model(new StatementListModel)
{
    m_model->setParent(this);
    resize(1000, 600);
    const auto radios = [](QButtonGroup *group,
                           const char *name,
                           const QString &title,
                           const QStringList &items) {
        auto *box = core::named(new QGroupBox(title), name);
        auto *layout = new QVBoxLayout(box);
        for (int i = 0; i < items.size(); ++i) {
            auto *r = new QRadioButton(items[i]);
            group->addButton(r, i);
            layout->addWidget(r);
        }
        group->button(0)->setChecked(true);
        return box;
    };
    QGroupBox *pazit
            = radios(rdKlientuPazit,
                     "rdKlientuPazit",
                     QStringLiteral("Klientu pazīt pēc :"),
                     {QStringLiteral("Konta + Reģistr. nr"), QStringLiteral("Tikai reģistr. Nr")});
    QGroupBox *atlase = radios(rdApmAtlase,
                               "rdApmAtlase",
                               QStringLiteral("Apmaksu atlase :"),
                               {QStringLiteral("Ienākošās"),
                                QStringLiteral("Izejošās"),
                                QStringLiteral("Ienākošās un izejošās"),
                                QStringLiteral("Ienākošās, izejošās un bankas komisijas")});
    auto *btISO = core::named(new QPushButton(QStringLiteral("ISO - XML")), "btISO");
    auto *btFidaVista
            = core::named(new QPushButton(QStringLiteral("FidaVista XML")), "btFidaVista");
    auto *btDzest = core::named(new QPushButton(QStringLiteral("Dzēst")), "btDzest");
    auto *btApmaksat
            = core::named(new QPushButton(QStringLiteral("&Saglabāt apmaksas")), "btApmaksat");
    auto *btClose = core::named(new QPushButton(QStringLiteral("Ai&zvērt")), "btClose");

    grdApmaksas->setModel(m_model);
    grdApmaksas->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdApmaksas->setEditTriggers(QAbstractItemView::DoubleClicked
                                 | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);
    grdApmaksas->verticalHeader()->setDefaultSectionSize(22);
    grdApmaksas->setItemDelegateForColumn(
            StatementListModel::WPKlients,
            new KeyComboDelegate(
                    "cmbKlients", [this] { return keyedNames(m_session, clientsSql); }, this));
    grdApmaksas->setItemDelegateForColumn(
            StatementListModel::Veids,
            new KeyComboDelegate(
                    "cmbApmVeidi2", [this] { return keyedNames(m_session, typesSql); }, this));

    auto *settings = new QGridLayout;
    settings->addWidget(pazit, 0, 0, 2, 1);
    settings->addWidget(atlase, 0, 1, 2, 1);
    settings->addWidget(new QLabel(QStringLiteral("Noklusētais apmaksas veids :")), 0, 2);
    settings->addWidget(cmbApmVeidi, 1, 2, Qt::AlignTop);
    settings->setColumnStretch(3, 1);
    auto *readers = new QHBoxLayout;
    readers->addWidget(btISO);
    readers->addWidget(btFidaVista);
    readers->addStretch();
    readers->addWidget(btDzest);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btApmaksat);
    bottom->addWidget(btClose);

    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(settings);
    pageLayout->addLayout(readers);
    pageLayout->addWidget(grdApmaksas, 1);
    auto *tabs = new QTabWidget;
    tabs->addTab(page, QStringLiteral("Apmaksu imports"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(bottom);

    connect(btISO, &QPushButton::clicked, this, [this] {
        core::guarded([this] { readStatement(StatementKind::Camt); });
    });
    connect(btFidaVista, &QPushButton::clicked, this, [this] {
        core::guarded([this] { readStatement(StatementKind::FidaVista); });
    });
    connect(btDzest, &QPushButton::clicked, this, [this] {
        const int row = grdApmaksas->currentIndex().row();
        if (row >= 0
            && platform::dialogs().question(
                    QStringLiteral(" Vai tiešam velāties dzēst šo ierakstu ?"),
                    QStringLiteral("Corvantis")))
            m_model->removeLine(row);
    });
    btApmaksat->setEnabled(HasRight(m_session, QStringLiteral("10"), 2));
    connect(btApmaksat, &QPushButton::clicked, this, [this] { core::guarded([this] { save(); }); });
    connect(btClose, &QPushButton::clicked, this, &QWidget::hide);

    core::guarded([this] {
        for (const auto &[key, name] : keyedNames(m_session, typesSql))
            cmbApmVeidi->addItem(name, key);
        cmbApmVeidi->setCurrentIndex(-1);
        readSettings();
        loadNames();
    });
}

TImportsNoBankam::~TImportsNoBankam()
{
    writeSettings();
}

void TImportsNoBankam::readSettings()
{
    platform::Registry registry;
    if (!registry.openKey(settingsKey, false))
        return;
    if (QAbstractButton *b
        = rdKlientuPazit->button(registry.readInteger(QStringLiteral("KlientuPazit")).value_or(0)))
        b->setChecked(true);
    if (QAbstractButton *b
        = rdApmAtlase->button(registry.readInteger(QStringLiteral("ApmaksuAtlase")).value_or(0)))
        b->setChecked(true);
    if (const auto type = registry.readInteger(QStringLiteral("ApmaksVeids")))
        cmbApmVeidi->setCurrentIndex(cmbApmVeidi->findData(*type));
    registry.closeKey();
}

void TImportsNoBankam::writeSettings()
{
    platform::Registry registry;
    if (!registry.openKey(settingsKey, true))
        return;
    registry.writeInteger(QStringLiteral("KlientuPazit"), rdKlientuPazit->checkedId());
    registry.writeInteger(QStringLiteral("ApmaksuAtlase"), rdApmAtlase->checkedId());
    if (cmbApmVeidi->currentIndex() >= 0)
        registry.writeInteger(QStringLiteral("ApmaksVeids"), cmbApmVeidi->currentData().toInt());
    registry.closeKey();
}

void TImportsNoBankam::loadNames()
{
    QHash<int, QString> clients, types;
    for (const auto &[key, name] : keyedNames(m_session, clientsSql))
        clients.insert(key, name);
    for (const auto &[key, name] : keyedNames(m_session, typesSql))
        types.insert(key, name);
    m_model->setNames(std::move(clients), std::move(types));
}

void TImportsNoBankam::ClearStatementList()
{
    m_model->setLines({});
}

void TImportsNoBankam::ApplyDefaultPaymentType(StatementLine &line) const
{
    line.isApmaksVeids = cmbApmVeidi->currentIndex() < 0 ? 0 : cmbApmVeidi->currentData().toInt();
}

void TImportsNoBankam::readStatement(StatementKind kind)
{
    ClearStatementList();
    std::vector<StatementLine> lines;
    {
        platform::BusyCursor busy;
        lines = readStatementFile(
                kind, Direction(rdApmAtlase->checkedId()), [](const QString &proposed) {
                    const QString chosen = platform::dialogs().openFile(
                            {QStringLiteral("Kur atrodas ISO formāta xml fails ?"),
                             proposed,
                             QStringLiteral("XML faili|*.XML"),
                             QStringLiteral("XML")});
                    return chosen.isEmpty() ? proposed
                                            : chosen; // Cancel reads the proposed file again
                });
    }
    for (StatementLine &line : lines)
        ApplyDefaultPaymentType(line);
    loadNames();
    StatementMatcher matcher(m_session);
    matcher.match(lines, rdKlientuPazit->checkedId() == 1, [this](const PickRequest &request) {
        return PickInvoicesForLine(request, this);
    });
    m_model->setLines(std::move(lines));
}

void TImportsNoBankam::save()
{
    if (!HasRight(m_session, QStringLiteral("10"), 2))
        return;
    StatementWriter writer(m_session);
    writer.save(m_model->lines(), [](const QString &question) {
        return platform::dialogs().question(question, QString());
    });
    Q_EMIT paymentsSaved();
    hide();
}
