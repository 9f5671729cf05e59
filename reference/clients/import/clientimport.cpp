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

// A REGNR as the database compares it: trailing blanks do not count.
QString comparable(const QString &regNr)
{
    qsizetype end = regNr.size();
    while (end > 0 && regNr.at(end - 1) == QLatin1Char(' '))
        --end;
    return regNr.left(end);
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
    QStringList headers;
    for (int c = 0; c < columns; ++c) {
        const QString h = sheet.title(c + 1).trimmed();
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
    core::ImportClaim claim(m_session, core::ImportedList::Clients, claimWaitSeconds);
    StatementCache statements(tran);
    // The stored REGNR, read once rather than a look-up per row; rows this run inserts join them.
    QSet<QString> stored;
    {
        fb::Query all(tran, "SELECT REGNR FROM N_KLIENTS WHERE REGNR IS NOT NULL");
        for (const fb::Query &client : all.rows())
            stored.insert(comparable(client.field(0).asString()));
    }

    int counter = 2;
    for (int row = 1; row <= sheet.recordCount(); ++row) {
        if (sheet.text(row, 1).isEmpty())
            break;
        ++m_rowsRead;
        QList<fb::Sql> names;
        QStringList values;
        QString regNr;
        QString unknown;
        for (int c = 0; c < columns; ++c) {
            QString name = headers.at(c);
            QString value = cellValue(sheet, row, c + 1);
            if (name == PaymentDays)
                value = paymentDays(value, row, c + 1);
            if (name == QLatin1String("REGNR"))
                regNr = value;
            if (name == QLatin1String("ISBANKA_KODS") && c + 1 < columns
                && headers.at(c + 1) == QLatin1String("ISBANKA")) {
                name = QStringLiteral("ISBANKA");
                if (!value.isEmpty())
                    ++c;
            }
            if (value.isEmpty())
                continue;
            // A header is never put into a statement: it picks a client column of the list.
            const std::optional<fb::Sql> column = fb::Sql::listed(name, known);
            if (!column) {
                if (unknown.isEmpty())
                    unknown = name;
                continue;
            }
            names << *column;
            values << value;
        }

        try {
            if (!unknown.isEmpty())
                throw platform::Error(QStringLiteral("Column unknown ") + unknown);
            if (stored.contains(comparable(regNr))) {
                if (!names.isEmpty() && !regNr.isEmpty()) {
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
                fb::Query &insert
                        = statements.get("INSERT INTO N_KLIENTS (" + fb::Sql::join(columns, ",")
                                         + ") values (" + fb::Sql::join(params, ",") + ") ");
                for (int i = 0; i < values.size(); ++i)
                    insert.setParam(QStringLiteral("P%1").arg(i), values.at(i));
                insert.exec();
                if (!regNr.isEmpty())
                    stored.insert(comparable(regNr));
            }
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
    if (tran.active()) {
        tran.commitRetaining();
        if (onCommit)
            onCommit(m_rowsRead);
    }
    claim.release();
    core::refreshAfterWrite(m_session, m_rowsRead - m_failed, {"N_KLIENTS"});
    if (claim.waited())
        platform::dialogs().message(
                QStringLiteral("Klientus tajā pašā laikā importēja cita darbstacija: klienti ar "
                               "tās jau ievadītu reģistrācijas numuru atjaunināti, nevis "
                               "pievienoti vēlreiz."));
}

} // namespace reference
