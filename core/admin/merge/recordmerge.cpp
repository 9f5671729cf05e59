#include "core/admin/merge/recordmerge.h"

#include "core/procs/audit.h"
#include "core/procs/settingsstore.h"
#include "core/session/mainformdati.h"
#include "platform/error.h"
#include "platform/fb/database.h"

#include <QDateTime>
#include <QStringList>

namespace core {

namespace {

struct MergePlan
{
    QString action;
    QString table;
    QString sourceParam;
    QString targetParam;
    // The references, moved in this order; every table of the schema that points at the table.
    QList<fb::Sql> moves;
    fb::Sql deleteSql;
    QString noSource;
    QString noTarget;
    QString equal;
    // The merge window's controls a refusal names: the two pick buttons and the delete box.
    QString sourceField;
    QString targetField;
    QString deleteField;
};

const MergePlan &planOf(core::MergeKind kind)
{
    static const MergePlan goods{
            QStringLiteral("PRC.APV."),
            QStringLiteral("N_PRECE"),
            QStringLiteral("ISPRECENO"),
            QStringLiteral("ISPRECEUZ"),
            {"UPDATE O_PAVOUT_DT SET ISPRECE=:ISPRECEUZ WHERE ISPRECE=:ISPRECENO",
             "UPDATE O_ZURNALS SET ISPRECE=:ISPRECEUZ WHERE ISPRECE=:ISPRECENO",
             "UPDATE O_SPECCENAS SET ISPRECE=:ISPRECEUZ WHERE ISPRECE=:ISPRECENO"},
            "DELETE FROM N_PRECE WHERE ISN=:ISN",
            QStringLiteral("Nav izvēlēta prece no kuras mainīt !!!"),
            QStringLiteral("Nav izvēlēta prece uz kuru mainīt !!!"),
            QStringLiteral("Absas preces nedrīkst būt vienādas !!!"),
            QStringLiteral("btPreceNo"),
            QStringLiteral("btPreceUz"),
            QStringLiteral("cbDzestPreci")};
    static const MergePlan clients{
            QStringLiteral("KLIENT.APV"),
            QStringLiteral("N_KLIENTS"),
            QStringLiteral("ISKLIENTNO"),
            QStringLiteral("ISKLIENTUZ"),
            {"UPDATE O_APMAKS_HD SET ISKLIENTS=:ISKLIENTUZ WHERE ISKLIENTS=:ISKLIENTNO",
             "UPDATE O_PAVOUT_HD SET ISKLIENTS=:ISKLIENTUZ WHERE ISKLIENTS=:ISKLIENTNO",
             "UPDATE O_ZURNALS SET ISKLIENTS=:ISKLIENTUZ WHERE ISKLIENTS=:ISKLIENTNO",
             "UPDATE O_SPECCENAS SET ISKLIENTS=:ISKLIENTUZ WHERE ISKLIENTS=:ISKLIENTNO",
             "UPDATE N_LIETA SET ISKLIENTS=:ISKLIENTUZ WHERE ISKLIENTS=:ISKLIENTNO",
             "UPDATE N_LIGUMS SET ISKLIENTS=:ISKLIENTUZ WHERE ISKLIENTS=:ISKLIENTNO"},
            "DELETE FROM N_KLIENTS WHERE ISN=:ISN",
            QStringLiteral("Nav izvēlēts klients no kura mainīt !!!"),
            QStringLiteral("Nav izvēlēts klients uz kuru mainīt !!!"),
            QStringLiteral("Abi klienti nedrīkst būt vienādi !!!"),
            QStringLiteral("btKlientsNo"),
            QStringLiteral("btKlientsUz"),
            QStringLiteral("cbDzestKlientu")};
    static const MergePlan banks{
            QStringLiteral("BANKU APV"),
            QStringLiteral("N_BANKA"),
            QStringLiteral("ISBANKANO"),
            QStringLiteral("ISBANKAUZ"),
            {"UPDATE N_KLIENTS SET ISBANKA=:ISBANKAUZ WHERE ISBANKA=:ISBANKANO"},
            "DELETE FROM N_BANKA WHERE ISN=:ISN",
            QStringLiteral("Nav izvēlēta banka no kuras mainīt !!!"),
            QStringLiteral("Nav izvēlēta banka uz kuru mainīt !!!"),
            QStringLiteral("Abas bankas nedrīkst būt vienādas !!!"),
            QStringLiteral("btBankaNo"),
            QStringLiteral("btBankaUz"),
            QStringLiteral("cbDzestBanku")};
    switch (kind) {
    case core::MergeKind::Goods:
        return goods;
    case core::MergeKind::Clients:
        return clients;
    case core::MergeKind::Banks:
        break;
    }
    return banks;
}

// The placeholder row every reference table keeps.
constexpr int PlaceholderKey = 1;

int discountService(TMainFormDati &session)
{
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    return core::SettingsStore(tran).discountService();
}

void merge(TMainFormDati &session, core::MergeKind kind, int source, int target, bool deleteSource)
{
    if (const auto refusal = core::checkMerge(session, kind, source, target, deleteSource))
        throw platform::Error(refusal->message);
    const MergePlan &plan = planOf(kind);
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    fb::ChangeUnit unit(tran);
    core::LogOperation(session,
                       plan.action,
                       QString(),
                       plan.table,
                       nullptr,
                       core::mergeNote(kind, source, target, deleteSource),
                       0,
                       QDateTime(QDate::currentDate(), QTime(0, 0)));
    const QVariantMap keys{{plan.sourceParam, source}, {plan.targetParam, target}};
    for (const fb::Sql &sql : plan.moves) {
        fb::Query move(tran, sql);
        move.exec(keys);
    }
    if (deleteSource) {
        fb::Query del(tran, plan.deleteSql);
        del.exec({{QStringLiteral("ISN"), source}});
    }
    unit.commit();
}

} // namespace

std::optional<Refusal>
checkMerge(TMainFormDati &session, MergeKind kind, int source, int target, bool deleteSource)
{
    const MergePlan &plan = planOf(kind);
    if (source == 0)
        return Refusal{plan.noSource, plan.sourceField};
    if (target == 0)
        return Refusal{plan.noTarget, plan.targetField};
    if (source == target)
        return Refusal{plan.equal, plan.sourceField};
    if (deleteSource
        && (source == PlaceholderKey
            || (kind == MergeKind::Goods && source == discountService(session))))
        return Refusal{QStringLiteral("Šis ir sistēmas parametrs, dzēst nedrīkst !!!"),
                       plan.deleteField};
    return std::nullopt;
}

QString mergeNote(MergeKind kind, int source, int target, bool deleteSource)
{
    const MergePlan &plan = planOf(kind);
    return plan.sourceParam + QLatin1Char('=') + QString::number(source) + QLatin1Char(' ')
           + plan.targetParam + QLatin1Char('=') + QString::number(target)
           + QStringLiteral(" DZĒST=")
           + (deleteSource ? QStringLiteral("-1") : QStringLiteral("0"));
}

void MergeGoods(TMainFormDati &session, int source, int target, bool deleteSource)
{
    merge(session, core::MergeKind::Goods, source, target, deleteSource);
}

void mergeClients(TMainFormDati &session, int source, int target, bool deleteSource)
{
    merge(session, core::MergeKind::Clients, source, target, deleteSource);
}

void mergeBanks(TMainFormDati &session, int source, int target, bool deleteSource)
{
    merge(session, core::MergeKind::Banks, source, target, deleteSource);
}

} // namespace core
