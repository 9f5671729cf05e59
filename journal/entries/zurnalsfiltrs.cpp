#include "journal/entries/zurnalsfiltrs.h"

#include "core/session/mainformdati.h"
#include "core/ui/toolwindow.h"
#include "platform/fb/database.h"
#include "platform/registry.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

To_zurnalsFiltrs *o_zurnalsFiltrs = nullptr;

namespace {

const QString kKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\o_zurnalsFiltrs");

int keyOf(const QComboBox *box)
{
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

QButtonGroup *radioGroup(const QString &name,
                         const QString &title,
                         const QStringList &items,
                         QWidget *parent,
                         QGroupBox **box)
{
    *box = new QGroupBox(title, parent);
    (*box)->setObjectName(name);
    auto *layout = new QVBoxLayout(*box);
    auto *group = new QButtonGroup(*box);
    for (int i = 0; i < items.size(); ++i) {
        auto *r = new QRadioButton(items[i], *box);
        group->addButton(r, i);
        layout->addWidget(r);
    }
    group->button(0)->setChecked(true);
    return group;
}

} // namespace

To_zurnalsFiltrs::To_zurnalsFiltrs(TMainFormDati &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_session(session)
{
    setObjectName(QStringLiteral("o_zurnalsFiltrs"));
    setWindowTitle(QStringLiteral("Atlase"));
    auto *grid = new QGridLayout(this);
    m_from = core::dateEdit("dtDatumsNo", this);
    m_to = core::dateEdit("dtDatumsLidz", this);
    auto *period = new QHBoxLayout;
    period->addWidget(m_from);
    period->addWidget(new QLabel(QStringLiteral("-"), this));
    period->addWidget(m_to);
    grid->addWidget(new QLabel(QStringLiteral("Datums"), this), 0, 0);
    grid->addLayout(period, 0, 1, 1, 2);

    int row = 1;
    auto lookup = [&](const QString &name, const QString &label) {
        auto *box = new QComboBox(this);
        box->setObjectName(QStringLiteral("cmb") + name);
        box->setMaxVisibleItems(30);
        box->setMinimumWidth(280);
        auto *clear = new QToolButton(this);
        clear->setObjectName(QStringLiteral("btDel") + name);
        clear->setText(QStringLiteral("X"));
        connect(clear, &QToolButton::clicked, box, [box] { box->setCurrentIndex(0); });
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(box, row, 1);
        grid->addWidget(clear, row, 2);
        ++row;
        return box;
    };
    m_agent = lookup(QStringLiteral("N_AGENTS"), QStringLiteral("Darbinieks"));
    m_client = lookup(QStringLiteral("N_KLIENTS"), QStringLiteral("Klients"));
    m_group = lookup(QStringLiteral("N_PRGRUPA"), QStringLiteral("Darbības tips"));
    m_responsible = lookup(QStringLiteral("N_ATBILDIGAIS"), QStringLiteral("Lietas atbildīgais"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("edDarbaApraksts"));
    grid->addWidget(new QLabel(QStringLiteral("Darba apraksts"), this), row, 0);
    grid->addWidget(m_text, row++, 1, 1, 2);
    QGroupBox *b1 = nullptr, *b2 = nullptr;
    m_invoiced = radioGroup(QStringLiteral("rdRekins"),
                            QStringLiteral("Rēķins"),
                            {QStringLiteral("Visi"),
                             QStringLiteral("Tikai bez rēķina"),
                             QStringLiteral("Tikai ar rēķinu")},
                            this,
                            &b1);
    m_excluded = radioGroup(QStringLiteral("rdNeieklautRekina"),
                            QStringLiteral("Neiekļauts rēķinā"),
                            {QStringLiteral("Visi"),
                             QStringLiteral("Tikai bez neiekļauts rēķinā"),
                             QStringLiteral("Tikai neiekļauts rēķinā")},
                            this,
                            &b2);
    auto *radios = new QHBoxLayout;
    radios->addWidget(b1);
    radios->addWidget(b2);
    grid->addLayout(radios, row++, 0, 1, 3);
    auto *ok = new QPushButton(QStringLiteral("Atlasīt"), this);
    ok->setObjectName(QStringLiteral("btAtlasit"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(ok, row, 2);

    setContextMenuPolicy(Qt::CustomContextMenu);
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("popQuicPeriods"));
    addQuickPeriods(popup);
    connect(this, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &at) {
        popup->popup(mapToGlobal(at));
    });

    QDate from(1900, 1, 1), to(3000, 1, 1);
    platform::Registry reg;
    if (reg.openKey(kKey, false)) {
        if (auto v = reg.readDateTime(QStringLiteral("DatumsNo")))
            from = v->date();
        if (auto v = reg.readDateTime(QStringLiteral("DatumsLidz")))
            to = v->date();
    }
    setPeriod(from, to);
}

To_zurnalsFiltrs::~To_zurnalsFiltrs()
{
    platform::Registry reg;
    if (reg.openKey(kKey, true)) {
        reg.writeDateTime(QStringLiteral("DatumsNo"), m_from->date().startOfDay());
        reg.writeDateTime(QStringLiteral("DatumsLidz"), m_to->date().startOfDay());
    }
    if (o_zurnalsFiltrs == this)
        o_zurnalsFiltrs = nullptr;
}

void To_zurnalsFiltrs::setPeriod(const QDate &from, const QDate &to)
{
    m_from->setDate(from);
    m_to->setDate(to);
}

void To_zurnalsFiltrs::addQuickPeriods(QMenu *menu, const std::function<void()> &after)
{
    const QStringList captions = journal::quickPeriodCaptions();
    for (int i = 0; i < captions.size(); ++i)
        menu->addAction(captions[i], this, [this, i, after] {
            const auto [from, to] = journal::quickPeriod(i, QDate::currentDate());
            setPeriod(from, to);
            if (after)
                after();
        });
}

journal::JournalFilter To_zurnalsFiltrs::filter() const
{
    journal::JournalFilter f;
    f.from = m_from->date();
    f.to = m_to->date();
    f.agent = keyOf(m_agent);
    f.client = keyOf(m_client);
    f.serviceGroup = keyOf(m_group);
    f.responsible = keyOf(m_responsible);
    f.invoiced = journal::JournalFilter::Choice(m_invoiced->checkedId());
    f.excluded = journal::JournalFilter::Choice(m_excluded->checkedId());
    f.description = m_text->text();
    return f;
}

void To_zurnalsFiltrs::reloadLookups()
{
    auto fill = [this](QComboBox *box, const QString &sql) {
        const int key = keyOf(box);
        box->clear();
        box->addItem(QString(), 0);
        fb::Query q(m_session.CORVANTIS_DB_TRAN, sql);
        for (const fb::Query &row : q.rows())
            box->addItem(row.field(1).asString(), row.field(0).asInt());
        box->setCurrentIndex(qMax(0, box->findData(key)));
    };
    const QString agents = QStringLiteral(
            "SELECT N_AGENTS.ISN, N_AGENTS.UZVARDS || ' ' || N_AGENTS.VARDS FROM N_AGENTS WHERE "
            "N_AGENTS.ISN>1 ORDER BY N_AGENTS.UZVARDS, N_AGENTS.VARDS");
    fill(m_agent, agents);
    fill(m_responsible, agents);
    fill(m_client,
         QStringLiteral("SELECT N_KLIENTS.ISN, N_KLIENTS.GNOS FROM N_KLIENTS WHERE "
                        "N_KLIENTS.ISN>1 ORDER BY N_KLIENTS.GNOS"));
    fill(m_group,
         QStringLiteral("SELECT N_PRGRUPA.ISN, N_PRGRUPA.GNOS FROM N_PRGRUPA WHERE "
                        "N_PRGRUPA.ISN>1 ORDER BY N_PRGRUPA.GNOS"));
}

void To_zurnalsFiltrs::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    core::guarded([this] { reloadLookups(); });
}
