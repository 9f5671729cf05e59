#include "reference/clients/import/clientimport.h"

#include "core/procs/importclaim.h"
#include "core/procs/indexstatistics.h"
#include "core/procs/numberrules.h"
#include "core/procs/sheetrows.h"
#include "core/procs/textutil.h"
#include "core/session/mainformdati.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/fb/database.h"

#include <QHash>
#include <QSet>

#include <unordered_map>

#include <memory>

namespace reference {

const QList<fb::Sql> &clientImportColumns()
{
    static const QList<fb::Sql> columns = {"GNOS",
                                           "IDKODS",
                                           "REGNR",
                                           "PVNKODS",
                                           "VALSTS",
                                           "PILSETA",
                                           "ZIP_NR",
                                           "ADRESE",
                                           "JURIDADRESE",
                                           "NAVPVNNOD",
                                           "KONSIGN_DIENAS",
                                           "KONTAKTERSONA",
                                           "BANKAS_KONTS",
                                           "TELEFONS",
                                           "E_MAIL",
                                           "WWW",
                                           "MOB_TEL",
                                           "KOMENTARS",
                                           "ATLAUTIELIETOTAJI",
                                           "PAPILDKONTI",
                                           "ISKLGRUPA",
                                           "ISAGENTS",
                                           "ISBANKA",
                                           "NEAKTIVS",
                                           "VALODA",
                                           "IEVDAT_NEW",
                                           "IEVDAT_EDIT",
                                           "ISUSER_NEW",
                                           "ISUSER_EDIT"};
    return columns;
}

namespace {

const QString Failed = QStringLiteral("Neizdevās pievienot !!! ");
const QString PaymentDays = QStringLiteral("KONSIGN_DIENAS");

// A cell as the import writes it: every ' and " a blank.
QString cellValue(const core::SheetRows &sheet, int row, int column)
{
    return core::TranslateChars(
            sheet.text(row, column), QStringLiteral("'\""), QStringLiteral("  "));
}

// Payment days as the column keeps them, a whole number ("30,0" is 30); a value out of their
// bounds ends the run naming its cell, a blank one is none.
QString paymentDays(const QString &value, int row, int column)
{
    if (value.trimmed().isEmpty())
        return QString();
    if (const auto refusal = core::checkTypedNumber(
                core::NumberKind::PaymentDays, QStringLiteral("Apmaksas dienas"), value, QString()))
        core::refuseSheetCell(row, column, refusal->message);
    return QString::number(qint64(*core::readTypedNumber(value)));
}

bool isBlank(const QString &value)
{
    return value.trimmed().isEmpty();
}

// A REGNR as the database compares it: trailing blanks do not count.
QString comparable(const QString &regNr)
{
    qsizetype end = regNr.size();
    while (end > 0 && regNr.at(end - 1) == QLatin1Char(' '))
        --end;
    return regNr.left(end);
}

// What tells a row apart: the values the import read from it, by their columns, in any order.
QString rowIdentity(const QList<fb::Sql> &names, const QStringList &values)
{
    QStringList cells;
    for (int i = 0; i < names.size(); ++i)
        cells << names.at(i).text() + QLatin1Char('=') + values.at(i);
    cells.sort();
    return cells.join(QChar(0x1f));
}

// Statements differ only by which columns a row fills: each text is prepared once.
class StatementCache
{
public:
    explicit StatementCache(fb::Transaction &t)
        : m_tran(t)
    {}
    fb::Query &get(const fb::Sql &sql)
    {
        std::unique_ptr<fb::Query> &q = m_queries[sql.text()];
        if (!q) {
            q = std::make_unique<fb::Query>(m_tran, sql);
            q->prepare();
        }
        return *q;
    }

private:
    fb::Transaction &m_tran;
    std::unordered_map<QString, std::unique_ptr<fb::Query>> m_queries;
};

// Removes the kept rows of these clients, a batch of keys to a statement.
void forgetKept(fb::Transaction &tran, const QList<int> &clients)
{
    constexpr int Batch = 100;
    QList<fb::Sql> params;
    for (int i = 0; i < Batch; ++i)
        params << ":K" + fb::Sql::number(i);
    fb::Query forget(tran,
                     "DELETE FROM O_IMPORTA_KLIENTI WHERE ISKLIENTS IN ("
                             + fb::Sql::join(params, ",") + ")");
    forget.prepare();
    for (qsizetype at = 0; at < clients.size(); at += Batch) {
        // The last batch's empty places repeat its first key.
        for (int i = 0; i < Batch; ++i)
            forget.setParam(QStringLiteral("K%1").arg(i),
                            clients.at(at + i < clients.size() ? at + i : at));
        forget.exec();
    }
}

} // namespace

ClientSheetImport::ClientSheetImport(core::TMainFormDati &session)
    : m_session(session)
{}

void ClientSheetImport::run(const QString &path)
{
    m_rowsRead = 0;
    m_failed = 0;
    const core::SheetRows sheet(path);

    const int columns = sheet.columnCount();
    QStringList titles, headers;
    for (int c = 0; c < columns; ++c) {
        const QString h = sheet.title(c + 1).trimmed();
        titles << h;
        // An unnamed column is called as the old provider called it.
        headers << (h.isEmpty() ? QStringLiteral("F%1").arg(c + 1) : h.toUpper());
    }
    const QList<fb::Sql> &known = clientImportColumns();

    // Checked before anything is written: the rows are committed as they go.
    for (int row = 1; row <= sheet.recordCount() && !sheet.text(row, 1).isEmpty(); ++row)
        for (int c = 0; c < columns; ++c)
            if (headers.at(c) == PaymentDays)
                paymentDays(cellValue(sheet, row, c + 1), row, c + 1);

    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    // Held to the end, across the commits on the way: another workstation's import of clients
    // is waited for, and the clients it wrote are then found by their REGNR.
    core::ImportClaim claim(m_session, core::ImportedList::Clients, claimWaitSeconds, onWait);
    StatementCache statements(tran);
    // The stored REGNR, read once rather than a look-up per row; rows this run inserts join them.
    QSet<QString> stored;
    {
        fb::Query all(tran, "SELECT REGNR FROM N_KLIENTS WHERE REGNR IS NOT NULL");
        for (const fb::Query &client : all.rows())
            stored.insert(comparable(client.field(0).asString()));
    }
    const QHash<QString, int> lengths
            = core::textColumnLengths(tran, {QStringLiteral("N_KLIENTS")});
    // The rows of a run that died before its end: their clients are there, committed with the
    // run's last commit; each is known by its row and passed over.
    QHash<QString, int> unfinished;
    {
        fb::Query kept(tran, "SELECT ATSLEGA, ISKLIENTS FROM O_IMPORTA_KLIENTI");
        for (const fb::Query &r : kept.rows())
            unfinished.insert(r.field(0).asString(), r.field(1).asInt());
    }
    // The kept rows that are this list's: those it finds and those it adds. Another list's, of a
    // run that died, stay for that list.
    QList<int> own;
    fb::Query &keep = statements.get(
            "INSERT INTO O_IMPORTA_KLIENTI (ATSLEGA, ISKLIENTS) VALUES (:ATSLEGA, :ISKLIENTS)");
    QHash<QString, int> alike;
    int knownRows = 0;

    int counter = 2;
    for (int row = 1; row <= sheet.recordCount(); ++row) {
        if (sheet.text(row, 1).isEmpty())
            break;
        ++m_rowsRead;
        QList<fb::Sql> names;
        QStringList values;
        QString regNr;
        QString refusal;
        for (int c = 0; c < columns; ++c) {
            const int column = c + 1;
            QString name = headers.at(c);
            QString value = cellValue(sheet, row, column);
            // A blank cell is no value: the client keeps none there (NULL), as a new one does.
            if (isBlank(value))
                value.clear();
            if (name == PaymentDays)
                value = paymentDays(value, row, column);
            // A blank before the number makes it no other number than the blank after it does.
            if (name == QLatin1String("REGNR"))
                regNr = value = value.trimmed();
            if (name == QLatin1String("ISBANKA_KODS") && c + 1 < columns
                && headers.at(c + 1) == QLatin1String("ISBANKA")) {
                name = QStringLiteral("ISBANKA");
                if (!value.isEmpty())
                    ++c;
            }
            if (value.isEmpty() || !refusal.isEmpty())
                continue;
            // A header is never put into a statement: it picks a client column of the list.
            const std::optional<fb::Sql> field = fb::Sql::listed(name, known);
            const QString place = core::sheetCellPlace(row, column, titles.at(c));
            if (!field) {
                refusal = place
                          + (titles.at(c).isEmpty()
                                     ? QStringLiteral(": kolonnai nav virsraksta")
                                     : QStringLiteral(": klientiem nav tādas kolonnas"));
                continue;
            }
            // Said here, by the cell, rather than by the database's parameter; never cut.
            const QString unfit = core::sheetTextRefusal(
                    value, lengths.value(QStringLiteral("N_KLIENTS.") + name));
            if (!unfit.isEmpty()) {
                refusal = place + QStringLiteral(": ") + unfit;
                continue;
            }
            names << *field;
            values << value;
        }

        const QString identity = rowIdentity(names, values);
        const QString key = core::sheetRowKey(identity, ++alike[identity]);
        const auto keptBefore = unfinished.constFind(key);
        if (keptBefore != unfinished.cend())
            own << *keptBefore;
        try {
            if (!refusal.isEmpty())
                throw platform::Error(refusal);
            // A blank REGNR is no client's: the row is a new client each time.
            if (!regNr.isEmpty() && stored.contains(comparable(regNr))) {
                if (!names.isEmpty()) {
                    QList<fb::Sql> assignments;
                    for (int i = 0; i < names.size(); ++i)
                        assignments << names.at(i) + "=:P" + fb::Sql::number(i);
                    fb::Query &update = statements.get("UPDATE N_KLIENTS SET "
                                                       + fb::Sql::join(assignments, ",")
                                                       + " WHERE REGNR=:RegNr");
                    for (int i = 0; i < values.size(); ++i)
                        update.setParam(QStringLiteral("P%1").arg(i), values.at(i));
                    update.setParam(QStringLiteral("RegNr"), regNr);
                    update.exec();
                }
            } else if (!names.isEmpty() && keptBefore != unfinished.cend()) {
                ++knownRows;
            } else if (!names.isEmpty()) {
                if (!names.contains(fb::Sql("ISKLGRUPA"))) {
                    names << "ISKLGRUPA";
                    values << QStringLiteral("1");
                }
                QList<fb::Sql> columns, params;
                for (int i = 0; i < names.size(); ++i) {
                    columns << names.at(i);
                    params << ":P" + fb::Sql::number(i);
                }
                fb::Query &insert = statements.get(
                        "INSERT INTO N_KLIENTS (" + fb::Sql::join(columns, ",") + ") values ("
                        + fb::Sql::join(params, ",") + ") RETURNING ISN");
                for (int i = 0; i < values.size(); ++i)
                    insert.setParam(QStringLiteral("P%1").arg(i), values.at(i));
                insert.exec();
                own << insert.field(0).asInt();
                keep.exec({{QStringLiteral("ATSLEGA"), key},
                           {QStringLiteral("ISKLIENTS"), own.last()}});
                if (!regNr.isEmpty())
                    stored.insert(comparable(regNr));
            }
        } catch (const fb::DbError &e) {
            // The database names no cell: the row at least.
            platform::dialogs().message(Failed + QStringLiteral("Rinda %1: ").arg(row)
                                        + e.message());
            ++m_failed;
        } catch (const std::exception &e) {
            platform::dialogs().message(Failed + platform::errorMessage(e));
            ++m_failed;
        }

        if (onProgress)
            onProgress(row, sheet.recordCount());
        ++counter;
        if (counter % 500 == 0 && tran.active()) {
            tran.commitRetaining();
            if (onCommit)
                onCommit(m_rowsRead);
        }
    }

    if (m_failed > 0)
        platform::dialogs().message(QStringLiteral("Nepievienoti : ") + QString::number(m_failed));
    // Ended: its clients need no keys, and a later run adds a row without a REGNR again.
    tran.startIfNeeded();
    forgetKept(tran, own);
    if (tran.active()) {
        tran.commitRetaining();
        if (onCommit)
            onCommit(m_rowsRead);
    }
    claim.release();
    core::refreshAfterWrite(m_session, m_rowsRead - m_failed, {"N_KLIENTS"});
    if (knownRows > 0)
        platform::dialogs().message(
                QStringLiteral("Iepriekšējais klientu imports netika pabeigts: %1 tā ievadīti "
                               "klienti atpazīti pēc to rindām un nav pievienoti vēlreiz.")
                        .arg(knownRows));
    if (claim.waited())
        platform::dialogs().message(
                QStringLiteral("Klientus tajā pašā laikā importēja cita darbstacija: klienti ar "
                               "tās jau ievadītu reģistrācijas numuru atjaunināti, nevis "
                               "pievienoti vēlreiz."));
}

} // namespace reference
