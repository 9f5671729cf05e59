#include "payments/received/apmaksfiltrs.h"

#include "core/session/mainformdati.h"
#include "core/ui/toolwindow.h"
#include "platform/fb/database.h"
#include "platform/registry.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

To_apmaksFiltrs *o_apmaksFiltrs = nullptr;

namespace {

const QString kKey = QStringLiteral("Software\\OSTRELM\\Corvantis\\o_apmaksFiltrs");

int keyOf(const QComboBox *box)
{
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

void fill(QComboBox *box, fb::Transaction &tran, const QString &sql)
{
    const int key = keyOf(box);
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(QString(), 0);
    fb::Query q(tran, sql);
    for (const fb::Query &row : q.rows())
        box->addItem(row.field(1).asString(), row.field(0).asInt());
    box->setCurrentIndex(qMax(0, box->findData(key)));
}

} // namespace

To_apmaksFiltrs::To_apmaksFiltrs(TMainFormDati &session, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint
                      | Qt::WindowMinimizeButtonHint)
    , m_session(session)
{
    setObjectName(QStringLiteral("o_apmaksFiltrs"));
    setWindowTitle(QStringLiteral("Apmaksu atlase"));
    auto *grid = new QGridLayout(this);
    m_from = core::dateEdit("dtDatumsNo", this);
    m_to = core::dateEdit("dtDatumsLidz", this);
    m_allDates = new QCheckBox(QStringLiteral("Visi datumi"), this);
    m_allDates->setObjectName(QStringLiteral("chkVisiDatumi"));
    auto *period = new QHBoxLayout;
    period->addWidget(m_from);
    period->addWidget(new QLabel(QStringLiteral("-"), this));
    period->addWidget(m_to);
    period->addWidget(m_allDates);
    grid->addWidget(new QLabel(QStringLiteral("Apmaksas dat."), this), 0, 0);
    grid->addLayout(period, 0, 1, 1, 2);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("edNrPavadz"));
    m_number->setMaxLength(20);
    grid->addWidget(new QLabel(QStringLiteral("Apmaksas Nr."), this), 1, 0);
    grid->addWidget(m_number, 1, 1, 1, 2);

    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("Parpalikums"));
    auto *radios = new QHBoxLayout(box);
    m_remainder = new QButtonGroup(box);
    const QStringList choices{QStringLiteral("Visas apmaksas"),
                              QStringLiteral("Tikai ar pārpalikumu")};
    for (int i = 0; i < choices.size(); ++i) {
        auto *r = new QRadioButton(choices[i], box);
        m_remainder->addButton(r, i);
        radios->addWidget(r);
    }
    m_remainder->button(0)->setChecked(true);
    grid->addWidget(box, 2, 0, 1, 3);

    int row = 3;
    auto lookup = [&](const QString &name, const QString &clearName, const QString &label) {
        auto *combo = new QComboBox(this);
        combo->setObjectName(name);
        combo->setMaxVisibleItems(30);
        combo->setMinimumWidth(280);
        auto *clear = new QToolButton(this);
        clear->setObjectName(clearName);
        clear->setText(QStringLiteral("X"));
        connect(clear, &QToolButton::clicked, combo, [combo] { combo->setCurrentIndex(0); });
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(combo, row, 1);
        grid->addWidget(clear, row, 2);
        ++row;
        return combo;
    };
    m_type = lookup(QStringLiteral("cmbN_APMVEIDS"),
                    QStringLiteral("btDelApmVeidi"),
                    QStringLiteral("Apmaksas veids :"));
    m_client = lookup(QStringLiteral("cmbN_KLIENTS"),
                      QStringLiteral("btDelKlients"),
                      QStringLiteral("Klients :"));
    auto *ok = new QPushButton(QStringLiteral("Atlasīt"), this);
    ok->setObjectName(QStringLiteral("btClose"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(ok, row, 1, 1, 2, Qt::AlignRight);

    m_from->setDate(QDate(1900, 1, 1));
    m_to->setDate(QDate(3000, 1, 1));
    readSettings();
    setModal(true);
}

To_apmaksFiltrs::~To_apmaksFiltrs()
{
    platform::Registry reg;
    if (reg.openKey(kKey, true)) {
        reg.writeDateTime(QStringLiteral("DatumsNo"), QDateTime(m_from->date(), QTime(0, 0)));
        reg.writeDateTime(QStringLiteral("DatumsLidz"), QDateTime(m_to->date(), QTime(0, 0)));
        reg.writeString(QStringLiteral("NrPavadz"), m_number->text());
        reg.writeInteger(QStringLiteral("Parpalik"), m_remainder->checkedId());
        reg.writeBool(QStringLiteral("VisiDatumi"), m_allDates->isChecked());
    }
    if (o_apmaksFiltrs == this)
        o_apmaksFiltrs = nullptr;
}

void To_apmaksFiltrs::readSettings()
{
    platform::Registry reg;
    if (!reg.openKey(kKey, false))
        return;
    if (const auto v = reg.readDateTime(QStringLiteral("DatumsNo")); v && v->date().isValid())
        m_from->setDate(v->date());
    if (const auto v = reg.readDateTime(QStringLiteral("DatumsLidz")); v && v->date().isValid())
        m_to->setDate(v->date());
    m_number->setText(reg.readString(QStringLiteral("NrPavadz")).value_or(QString()));
    const int remainder = reg.readInteger(QStringLiteral("Parpalik")).value_or(0);
    if (QAbstractButton *b = m_remainder->button(remainder == 1 ? 1 : 0))
        b->setChecked(true);
    if (const auto v = reg.readBool(QStringLiteral("VisiDatumi")))
        m_allDates->setChecked(*v);
}

payments::PaymentFilter To_apmaksFiltrs::filter() const
{
    payments::PaymentFilter f;
    f.from = m_from->date();
    f.to = m_to->date();
    f.allDates = m_allDates->isChecked();
    f.number = m_number->text();
    f.onlyWithRemainder = m_remainder->checkedId() == 1;
    f.type = keyOf(m_type);
    f.client = keyOf(m_client);
    return f;
}

void To_apmaksFiltrs::moveToDay(const QDate &day)
{
    m_allDates->setChecked(false);
    m_from->setDate(day);
    m_to->setDate(day);
    m_number->clear();
}

void To_apmaksFiltrs::reloadLookups()
{
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    fill(m_type,
         tran,
         QStringLiteral("SELECT N_APMVEIDS.ISN, N_APMVEIDS.GNOS FROM N_APMVEIDS ORDER BY "
                        "N_APMVEIDS.GNOS"));
    fill(m_client,
         tran,
         QStringLiteral("SELECT N_KLIENTS.ISN, N_KLIENTS.GNOS FROM N_KLIENTS WHERE "
                        "N_KLIENTS.ISN>1 ORDER BY N_KLIENTS.GNOS"));
}

void To_apmaksFiltrs::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    core::guarded([this] { reloadLookups(); });
}
