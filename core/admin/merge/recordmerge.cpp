/*
 * Merges one record of N_PRECE, N_KLIENTS or N_BANKA into another. planOf gives one static
 * MergePlan for each kind, holding the statements that repoint the references, the delete
 * statement, the refusal texts and the names of the controls. merge checks first, logs the
 * operation, then runs every move in order inside one ChangeUnit with locked days allowed; for a
 * client that is deleted it carries over the bank accounts, then deletes the source and commits.
 * The report counts the rows of each step. The three wrappers each fix one kind, in the signature
 * that the merge window calls.
 */
#include "core/admin/merge/recordmerge.h"

#include "core/procs/audit.h"
#include "core/procs/extraaccounts.h"
#include "core/procs/lockeddays.h"
#include "core/procs/settingsstore.h"
#include "core/session/mainformdati.h"
#include "platform/error.h"
#include "platform/fb/database.h"

#include <QDateTime>
#include <QStringList>

namespace core {

namespace {

// One statement of a merge and what its rows are, as the report names them; a step that leaves
// rows out rather than moving them counts them apart.
struct MergeStep
{
    fb::Sql sql;
    QString what;
    // Set for a step that deletes rows; its count goes to pricesLeft instead of the moved list,
    // and its what is empty.
    bool leavesOut = false;
};

struct MergePlan
{
    // action is the operation code given to LogOperation; sourceParam and targetParam are the
    // parameter names the statements bind.
    QString action;
    QString table;
    QString sourceParam;
    QString targetParam;
    // The references, moved in this order; every table of the schema that points at the table.
    QList<MergeStep> moves;
    // Binds the source key as :ISN.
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
    // The DELETE has to come before the UPDATE: it drops the source's prices for clients that the
    // target already has a price for, so the update adds no second price for the same client.
    static const MergePlan goods{
            QStringLiteral("PRC.APV."),
            QStringLiteral("N_PRECE"),
            QStringLiteral("ISPRECENO"),
            QStringLiteral("ISPRECEUZ"),
            {{"UPDATE O_PAVOUT_DT SET ISPRECE=:ISPRECEUZ WHERE ISPRECE=:ISPRECENO",
              QStringLiteral("rēķinu rindas")},
             {"UPDATE O_ZURNALS SET ISPRECE=:ISPRECEUZ WHERE ISPRECE=:ISPRECENO",
              QStringLiteral("žurnāla ieraksti")},
             // The target's own price for a client stays.
             {"DELETE FROM O_SPECCENAS S WHERE S.ISPRECE=:ISPRECENO AND EXISTS (SELECT 1 FROM "
              "O_SPECCENAS T WHERE T.ISPRECE=:ISPRECEUZ AND T.ISKLIENTS=S.ISKLIENTS)",
              QString(),
              true},
             {"UPDATE O_SPECCENAS SET ISPRECE=:ISPRECEUZ WHERE ISPRECE=:ISPRECENO",
              QStringLiteral("speciālās cenas")}},
            "DELETE FROM N_PRECE WHERE ISN=:ISN",
            QStringLiteral("Nav izvēlēta prece no kuras mainīt !!!"),
            QStringLiteral("Nav izvēlēta prece uz kuru mainīt !!!"),
            QStringLiteral("Absas preces nedrīkst būt vienādas !!!"),
            QStringLiteral("btPreceNo"),
            QStringLiteral("btPreceUz"),
            QStringLiteral("cbDzestPreci")};
    // The same order holds for O_SPECCENAS here, with the roles of client and service swapped; the
    // DALAS step rewrites text rather than a key column.
    static const MergePlan clients{
            QStringLiteral("KLIENT.APV"),
            QStringLiteral("N_KLIENTS"),
            QStringLiteral("ISKLIENTNO"),
            QStringLiteral("ISKLIENTUZ"),
            {{"UPDATE O_APMAKS_HD SET ISKLIENTS=:ISKLIENTUZ WHERE ISKLIENTS=:ISKLIENTNO",
              QStringLiteral("apmaksas")},
             {"UPDATE O_PAVOUT_HD SET ISKLIENTS=:ISKLIENTUZ WHERE ISKLIENTS=:ISKLIENTNO",
              QStringLiteral("rēķini")},
             {"UPDATE O_ZURNALS SET ISKLIENTS=:ISKLIENTUZ WHERE ISKLIENTS=:ISKLIENTNO",
              QStringLiteral("žurnāla ieraksti")},
             // The target's own price for a service stays.
             {"DELETE FROM O_SPECCENAS S WHERE S.ISKLIENTS=:ISKLIENTNO AND EXISTS (SELECT 1 FROM "
              "O_SPECCENAS T WHERE T.ISKLIENTS=:ISKLIENTUZ AND T.ISPRECE=S.ISPRECE)",
              QString(),
              true},
             {"UPDATE O_SPECCENAS SET ISKLIENTS=:ISKLIENTUZ WHERE ISKLIENTS=:ISKLIENTNO",
              QStringLiteral("speciālās cenas")},
             {"UPDATE N_LIETA SET ISKLIENTS=:ISKLIENTUZ WHERE ISKLIENTS=:ISKLIENTNO",
              QStringLiteral("lietas")},
             {"UPDATE N_LIGUMS SET ISKLIENTS=:ISKLIENTUZ WHERE ISKLIENTS=:ISKLIENTNO",
              QStringLiteral("līgumi")},
             // The parts of the statement lines entered ("client:amount:invoices|" each), so
             // that a part deleted since is entered again for the target.
             {"UPDATE O_IZRAKSTA_RINDAS SET DALAS=SUBSTRING(REPLACE('|' || DALAS, CAST(:DALANO AS "
              "VARCHAR(20)), CAST(:DALAUZ AS VARCHAR(20))) FROM 2) WHERE POSITION(CAST(:DALANO AS "
              "VARCHAR(20)) IN '|' || DALAS)>0",
              QStringLiteral("bankas izrakstu rindas")}},
            "DELETE FROM N_KLIENTS WHERE ISN=:ISN",
            QStringLiteral("Nav izvēlēts klients no kura mainīt !!!"),
            QStringLiteral("Nav izvēlēts klients uz kuru mainīt !!!"),
            QStringLiteral("Abi klienti nedrīkst būt vienādi !!!"),
            QStringLiteral("btKlientsNo"),
            QStringLiteral("btKlientsUz"),
            QStringLiteral("cbDzestKlientu")};
    // Only the ISBANKA column of N_KLIENTS is repointed.
    static const MergePlan banks{
            QStringLiteral("BANKU APV"),
            QStringLiteral("N_BANKA"),
            QStringLiteral("ISBANKANO"),
            QStringLiteral("ISBANKAUZ"),
            {{"UPDATE N_KLIENTS SET ISBANKA=:ISBANKAUZ WHERE ISBANKA=:ISBANKANO",
              QStringLiteral("klienti")}},
            "DELETE FROM N_BANKA WHERE ISN=:ISN",
            QStringLiteral("Nav izvēlēta banka no kuras mainīt !!!"),
            QStringLiteral("Nav izvēlēta banka uz kuru mainīt !!!"),
            QStringLiteral("Abas bankas nedrīkst būt vienādas !!!"),
            QStringLiteral("btBankaNo"),
            QStringLiteral("btBankaUz"),
            QStringLiteral("cbDzestBanku")};
    // Banks, and any value the switch does not list, get the banks plan; each plan is a static, so
    // the reference stays valid.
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

// Starts the session transaction when needed before reading the discount service from the
// settings.
int discountService(TMainFormDati &session)
{
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    return core::SettingsStore(tran).discountService();
}

// The client's accounts: its main one (BANKAS_KONTS of the bank ISBANKA) and its extra ones.
struct Accounts
{
    QString main;
    QVariant bank;
    QString extra;
};

Accounts accountsOf(fb::Transaction &tran, int client)
{
    fb::Query q(tran, "SELECT BANKAS_KONTS, ISBANKA, PAPILDKONTI FROM N_KLIENTS WHERE ISN=:ISN");
    q.setParam(QStringLiteral("ISN"), client);
    q.open();
    // A client that does not exist gives empty accounts with a null bank.
    if (q.eof())
        return {};
    // The main account is trimmed; the text of the extra accounts is kept as it is.
    return {q.field(0).asString().trimmed(), q.field(1).value(), q.field(2).asString()};
}

// The source's accounts the target lacks, given to it; the accounts given.
QStringList carryAccounts(fb::Transaction &tran, int source, int target)
{
    const Accounts from = accountsOf(tran, source);
    Accounts to = accountsOf(tran, target);
    QStringList carried;
    // An account is carried only when it is non-empty, is not already the target's main account or
    // one of its extras, and isStorableExtraAccount accepts it.
    const auto lacks = [&](const QString &account) {
        return !account.isEmpty() && account != to.main && !holdsExtraAccount(to.extra, account)
               && isStorableExtraAccount(account);
    };
    // When the target has no main account, the source's main account and its bank take that place;
    // otherwise the account is added as an extra under the source's bank, or under PlaceholderKey
    // when that bank is null.
    if (lacks(from.main)) {
        if (to.main.isEmpty()) {
            to.main = from.main;
            to.bank = from.bank;
        } else {
            to.extra = addExtraAccount(
                    to.extra, from.bank.isNull() ? PlaceholderKey : from.bank.toInt(), from.main);
        }
        carried << from.main;
    }
    for (const ExtraAccount &e : extraAccountEntries(from.extra)) {
        const QString account = e.account.trimmed();
        if (!lacks(account))
            continue;
        // An extra entry with no positive bank key is stored under PlaceholderKey.
        to.extra = addExtraAccount(to.extra, e.bankKey > 0 ? e.bankKey : PlaceholderKey, account);
        carried << account;
    }
    // The row is written only when something was carried, and then all three columns of the target
    // are rewritten.
    if (!carried.isEmpty()) {
        fb::Query write(tran,
                        "UPDATE N_KLIENTS SET BANKAS_KONTS=:BANKAS_KONTS, ISBANKA=:ISBANKA, "
                        "PAPILDKONTI=:PAPILDKONTI WHERE ISN=:ISN");
        write.exec({{QStringLiteral("BANKAS_KONTS"), to.main},
                    {QStringLiteral("ISBANKA"), to.bank},
                    {QStringLiteral("PAPILDKONTI"), to.extra},
                    {QStringLiteral("ISN"), target}});
    }
    return carried;
}

MergeReport
merge(TMainFormDati &session, core::MergeKind kind, int source, int target, bool deleteSource)
{
    // The checks run again here, so a call that does not come from the window is refused too, with
    // the refusal text thrown as platform::Error.
    if (const auto refusal = core::checkMerge(session, kind, source, target, deleteSource))
        throw platform::Error(refusal->message);
    const MergePlan &plan = planOf(kind);
    fb::Transaction &tran = session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    // A merge moves the references of every day, locked ones too.
    const LockedDaysAllowed oldDays(tran);
    // Every step runs in this one unit, and commit comes only at the end, so an exception from any
    // step never reaches it.
    fb::ChangeUnit unit(tran);
    // The log entry is written inside the unit, dated today at midnight, with the mergeNote text.
    core::LogOperation(session,
                       plan.action,
                       QString(),
                       plan.table,
                       nullptr,
                       core::mergeNote(kind, source, target, deleteSource),
                       0,
                       QDateTime(QDate::currentDate(), QTime(0, 0)));
    // The same map of keys is passed to every step.
    QVariantMap keys{{plan.sourceParam, source}, {plan.targetParam, target}};
    if (kind == core::MergeKind::Clients) {
        // For source 5 and target 9, DALAS "5:10.00:1|7:2:3|" gets a leading "|", then "|5:"
        // becomes "|9:", and the text from the second character on, "9:10.00:1|7:2:3|", is stored;
        // the leading bar keeps "|5:" from matching inside "15:".
        keys.insert(QStringLiteral("DALANO"), QStringLiteral("|%1:").arg(source));
        keys.insert(QStringLiteral("DALAUZ"), QStringLiteral("|%1:").arg(target));
    }
    MergeReport report;
    for (const MergeStep &step : plan.moves) {
        fb::Query move(tran, step.sql);
        move.exec(keys);
        const int rows = int(move.rowsAffected());
        // The moved list keeps the order of the plan and holds only steps with rows.
        if (step.leavesOut)
            report.pricesLeft += rows;
        else if (rows > 0)
            report.moved.push_back({step.what, rows});
    }
    // Accounts are carried only when a client is deleted, and before the delete, while the source
    // row can still be read.
    if (kind == core::MergeKind::Clients && deleteSource)
        report.accounts = carryAccounts(tran, source, target);
    // The delete comes after all the moves.
    if (deleteSource) {
        fb::Query del(tran, plan.deleteSql);
        del.exec({{QStringLiteral("ISN"), source}});
    }
    unit.commit();
    return report;
}

} // namespace

std::optional<Refusal>
checkMerge(TMainFormDati &session, MergeKind kind, int source, int target, bool deleteSource)
{
    const MergePlan &plan = planOf(kind);
    // The checks run in order: no source, no target, both equal, then deletion of a system record;
    // with both keys 0 the refusal is noSource.
    if (source == 0)
        return Refusal{plan.noSource, plan.sourceField};
    if (target == 0)
        return Refusal{plan.noTarget, plan.targetField};
    if (source == target)
        return Refusal{plan.equal, plan.sourceField};
    // The discount service is looked up only for goods with deletion checked.
    if (deleteSource
        && (source == PlaceholderKey
            || (kind == MergeKind::Goods && source == discountService(session))))
        return Refusal{QStringLiteral("Šis ir sistēmas parametrs, dzēst nedrīkst !!!"),
                       plan.deleteField};
    return std::nullopt;
}

QString mergeNote(MergeKind kind, int source, int target, bool deleteSource)
{
    // For goods 5 into 9 with deletion checked, the note is "ISPRECENO=5 ISPRECEUZ=9 DZĒST=-1".
    const MergePlan &plan = planOf(kind);
    return plan.sourceParam + QLatin1Char('=') + QString::number(source) + QLatin1Char(' ')
           + plan.targetParam + QLatin1Char('=') + QString::number(target)
           + QStringLiteral(" DZĒST=")
           + (deleteSource ? QStringLiteral("-1") : QStringLiteral("0"));
}

QString mergeReportText(const MergeReport &report)
{
    // For moved {("rēķinu rindas", 3)} and pricesLeft 2, the text is "Pārnests:", then "rēķinu
    // rindas: 3", then the line for the 2 special prices left out; with no rows moved it starts
    // with "Nekas nebija jāpārnes.".
    QStringList lines;
    for (const auto &[what, rows] : report.moved)
        lines << QStringLiteral("%1: %2").arg(what).arg(rows);
    QString text = lines.isEmpty() ? QStringLiteral("Nekas nebija jāpārnes.")
                                   : QStringLiteral("Pārnests:\n") + lines.join(u'\n');
    if (!report.accounts.isEmpty())
        text += QStringLiteral("\nBankas konti: ") + report.accounts.join(QStringLiteral(", "));
    if (report.pricesLeft > 0)
        text += QStringLiteral("\nNepārnestas speciālās cenas: %1 (paliek tās, kas jau bija "
                               "ierakstam, uz kuru mainīts)")
                        .arg(report.pricesLeft);
    return text;
}

// Each wrapper has the signature runMerge takes as its function pointer.
MergeReport MergeGoods(TMainFormDati &session, int source, int target, bool deleteSource)
{
    return merge(session, core::MergeKind::Goods, source, target, deleteSource);
}

MergeReport mergeClients(TMainFormDati &session, int source, int target, bool deleteSource)
{
    return merge(session, core::MergeKind::Clients, source, target, deleteSource);
}

MergeReport mergeBanks(TMainFormDati &session, int source, int target, bool deleteSource)
{
    return merge(session, core::MergeKind::Banks, source, target, deleteSource);
}

} // namespace core
