#include "payments/sheetimport/sheetimport.h"

#include "core/procs/conversion.h"
#include "core/procs/dates.h"
#include "core/procs/importclaim.h"
#include "core/procs/indexstatistics.h"
#include "core/procs/money.h"
#include "core/procs/numberrules.h"
#include "core/procs/sheetrows.h"
#include "core/session/mainformdati.h"
#include "payments/sheetimport/cellrules.h"
#include "platform/dialogs.h"
#include "platform/fb/database.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <future>
#include <memory>

namespace payments {

const SheetListTexts &sheetListTexts(SheetList list)
{
    static const SheetListTexts texts[] = {
            {QStringLiteral("Kur atrodas darbinieku saraksta EXCEL fails ?"),
             QStringLiteral("Darbinieks : "),
             QStringLiteral("Darbinieki noimportēti")},
            {QStringLiteral("Kur atrodas klientu saraksta EXCEL fails ?"),
             QStringLiteral("Klients : "),
             QStringLiteral("Klienti noimportēti")},
            {QStringLiteral("Kur atrodas lietu saraksta EXCEL fails ?"),
             QStringLiteral("Lieta : "),
             QStringLiteral("Lietas noimportētas")},
            {QStringLiteral("Kur atrodas līgumu saraksta EXCEL fails ?"),
             QStringLiteral("Līgums : "),
             QStringLiteral("Līgumi noimportēti")},
            {QStringLiteral("Kur atrodas operāciju žurnāla EXCEL fails ?"),
             QStringLiteral("Darbību žurnāls : "),
             QStringLiteral("Darbību žurnāls noimportēts")},
    };
    return texts[int(list)];
}

namespace {

// One record of the sheet, its columns numbered as the layouts number them (from 1).
struct Row
{
    const core::SheetRows &sheet;
    int record;

    QString text(int column) const { return sheet.text(record, column); }
    // The cell's text, or no value (NULL) for a blank cell: an empty text would be taken for
    // a value, a REGNR above all.
    QVariant value(int column) const
    {
        const QString t = text(column);
        return t.trimmed().isEmpty() ? QVariant() : QVariant(t);
    }
    // The same, blanks trimmed on both sides.
    QVariant trimmedValue(int column) const
    {
        const QString t = text(column).trimmed();
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    sheets::Cell cell(int column) const { return sheet.cell(record, column); }
    // "T" when the cell says "Nē", else "F"; yesFlag the other way round.
    QString noFlag(int column) const
    {
        return isNo(text(column)) ? QStringLiteral("T") : QStringLiteral("F");
    }
    QString yesFlag(int column) const
    {
        return isNo(text(column)) ? QStringLiteral("F") : QStringLiteral("T");
    }
};

// Ends the run naming the row, the column's letter and the field.
[[noreturn]] void refuseCell(const Row &row, int column, const QString &message)
{
    core::refuseSheetCell(row.record, column, message);
}

// The database would read a price of 30 digits or "1e308" as it stands; no office means one.
void checkPrice(const Row &row, int column)
{
    const QString text = row.text(column);
    if (core::isOutOfRangeNumber(text))
        refuseCell(row,
                   column,
                   QStringLiteral("cena \"%1\" nav pieļaujama.\n").arg(text.trimmed().left(40))
                           + core::moneyRangeMessage());
}

// A text cell of a list and the column it is written into or looked up in ("TABLE.COLUMN"), or
// none for a person's names, looked up by their parts; trimmed when the list trims it.
struct TextCell
{
    int column;
    const char *field;
    bool trimmed = false;
};

QList<TextCell> textCells(SheetList list)
{
    switch (list) {
    case SheetList::Agents:
        return {{1, "N_AGENTS.VARDS"}, {2, "N_AGENTS.UZVARDS"}, {6, "N_AGENTS.AMATS"}};
    case SheetList::Clients:
        return {{2, "N_KLIENTS.IDKODS"},
                {3, "N_KLIENTS.GNOS"},
                {6, "N_KLIENTS.VALODA"},
                {7, "N_KLIENTS.REGNR", true},
                {8, "N_KLIENTS.PVNKODS"},
                {9, "N_KLIENTS.VALSTS"},
                {10, "N_KLIENTS.ADRESE"},
                {11, "N_KLIENTS.JURIDADRESE"},
                {14, nullptr},
                {18, "N_KLIENTS.BANKAS_KONTS"},
                {21, "N_KLIENTS.KONTAKTERSONA"},
                {22, "N_KLIENTS.MOB_TEL"},
                {23, "N_KLIENTS.TELEFONS"},
                {25, "N_KLIENTS.E_MAIL"},
                {26, "N_KLIENTS.WWW"},
                {27, "N_KLIENTS.KOMENTARS"}};
    case SheetList::Cases:
        return {{1, "N_KLIENTS.GNOS"},
                {4, "N_LIETA.NUMURS", true},
                {5, "N_LIETA.GNOS"},
                {7, nullptr}};
    case SheetList::Contracts:
        return {{2, "N_LIGUMS.NUMURS", true}, {3, "N_KLIENTS.GNOS"}, {4, "N_LIGUMS.GNOS"}};
    case SheetList::Journal:
        break;
    }
    return {{2, "N_PRGRUPA.GNOS"},
            {3, "N_PRECE.GNOS"},
            {4, nullptr},
            {5, "N_KLIENTS.GNOS"},
            {6, "N_LIGUMS.NUMURS", true},
            {7, "N_LIETA.GNOS"},
            {9, "O_ZURNALS.TXT_REKINA"}};
}

// A text the database would change is refused naming its cell, before the row is handled: one
// its code page cannot hold, or one longer than its column (never cut). `lengths` by
// "TABLE.COLUMN"; a column without one (a text blob, a person's names) any length.
void checkTexts(const Row &row, const QList<TextCell> &cells, const QHash<QString, int> &lengths)
{
    for (const TextCell &cell : cells) {
        const QString text = cell.trimmed ? row.text(cell.column).trimmed() : row.text(cell.column);
        const QString refusal = core::sheetTextRefusal(
                text, cell.field ? lengths.value(QLatin1String(cell.field)) : 0);
        if (!refusal.isEmpty())
            refuseCell(row, cell.column, refusal);
    }
}

// A cell's number of its kind within its bounds; NULL for an empty cell.
QVariant boundedNumber(const Row &row,
                       int column,
                       core::NumberKind kind,
                       const QString &text,
                       const QString &field)
{
    if (text.trimmed().isEmpty())
        return QVariant();
    const auto v = core::readTypedNumber(text);
    if (!v || !core::isWithinBounds(kind, *v))
        refuseCell(row, column, core::numberMessage(kind, field));
    return *v;
}

// An entry's day as the journal takes it: a date cell, or a text written as the office writes
// dates, not before the journal's first day (the journal windows refuse one as no date). A
// date-time cell gives its day: with its time the entry would fall out of its day's period.
QVariant entryDate(const Row &row, int column)
{
    const QString noDate = QStringLiteral("Nav ievadīts datums !!!");
    const QString text = row.text(column).trimmed();
    if (text.isEmpty())
        refuseCell(row, column, noDate);
    const QVariant date = cellDate(row.cell(column));
    if (!date.isValid())
        refuseCell(row,
                   column,
                   QStringLiteral("\"%1\" nav datums formā dd.mm.gggg !!!").arg(text.left(40)));
    const QDate first = core::firstEntryDay();
    if (date.toDate() < first)
        refuseCell(row,
                   column,
                   noDate
                           + QStringLiteral(" (%1 ir pirms %2)")
                                     .arg(text, first.toString(QStringLiteral("dd.MM.yyyy"))));
    return date.toDate();
}

double durationCell(const Row &row, int column, const QString &field)
{
    double hours = 0;
    try {
        hours = parseDurationCell(row.text(column));
    } catch (const core::ConversionError &) {
        refuseCell(row, column, core::numberMessage(core::NumberKind::Hours, field));
    }
    if (!core::isWithinBounds(core::NumberKind::Hours, hours))
        refuseCell(row, column, core::numberMessage(core::NumberKind::Hours, field));
    return hours;
}

// The rows the running import has written, for the statistics refreshes (an import runs on the
// window's one thread).
int writtenRows = 0;

class Statement;
// The running import's statements, prepared again on statistics refreshed while it writes.
QList<Statement *> runStatements;

// A statement prepared once for the whole run, and again after a refresh of the statistics.
class Statement : public fb::Query
{
public:
    Statement(fb::Transaction &tran, const fb::Sql &sql)
        : fb::Query(tran, sql)
    {
        prepare();
        runStatements << this;
    }
    ~Statement() { runStatements.removeOne(this); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void exec(const QVariantMap &values)
    {
        fb::Query::exec(values);
        writtenRows += int(rowsAffected());
    }

    // The first column of the first row as a key, 0 when there is none.
    int key(const QVariantMap &params)
    {
        setParams(params);
        open();
        const int found = eof() || field(0).isNull() ? 0 : field(0).asInt();
        close();
        return found;
    }

    // The first column's keys of all rows.
    QList<int> keys(const QVariantMap &params)
    {
        setParams(params);
        QList<int> found;
        for (const fb::Query &r : rows())
            found << r.field(0).asInt();
        close();
        return found;
    }

    // The same, each key found looked up once a run: the rows an import names (groups,
    // services, employees, contracts, cases) stay under it, and most rows name the same ones.
    int knownKey(const QVariantMap &params)
    {
        QString looked;
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            looked += it.value().toString() + QChar(0x1f);
        const auto known = m_found.constFind(looked);
        if (known != m_found.cend())
            return *known;
        const int found = key(params);
        if (found != 0)
            m_found.insert(looked, found);
        return found;
    }

private:
    QHash<QString, int> m_found;
};

void notFound(const QString &text)
{
    platform::dialogs().message(text);
}

// The number of column 17 that gives an hour to invoice when the duration to invoice is none.
double invoicedHoursNumber(const Row &row, int column)
{
    try {
        return cellNumber(row.cell(column));
    } catch (const core::ConversionError &) {
        refuseCell(row, column, core::noNumberMessage(QStringLiteral("Stundas rēķinā")));
    }
}

class ListRows
{
public:
    virtual ~ListRows() = default;
    // The row that ends the import (its end-marking cell is empty); it is not handled.
    virtual bool ends(const Row &row) const = 0;
    virtual void handle(const Row &row) = 0;
    // After the last row, before the run commits.
    virtual void finish() {}
    // Said once the run has committed; empty when there is nothing to say.
    virtual QString endMessage() const { return QString(); }
    // Said once the run has committed when `row` ended it with rows after it; empty: nothing.
    virtual QString stopMessage(const Row &) const { return QString(); }
};

class AgentLookup
{
public:
    explicit AgentLookup(fb::Transaction &tran)
        : m_find(tran,
                 "SELECT N_AGENTS.ISN FROM N_AGENTS WHERE "
                 "N_AGENTS.VARDS=:VARDS AND N_AGENTS.UZVARDS=:UZVARDS")
    {}
    int find(const QString &firstName, const QString &surname)
    {
        return m_find.knownKey(
                {{QStringLiteral("VARDS"), firstName}, {QStringLiteral("UZVARDS"), surname}});
    }
    // The responsible employee of a name cell; 0 after the not-found message.
    int responsible(const QString &cell)
    {
        const PersonName name = splitPerson(cell);
        const int isn = find(name.firstName, name.surname);
        if (isn == 0)
            notFound(QStringLiteral("Nav atrasts atbildīgais ") + name.firstName + QLatin1Char(' ')
                     + name.surname);
        return isn;
    }

private:
    Statement m_find;
};

// A row's client by its name. Namesakes are told apart by the contract (number) or the case
// (name) the row gives where it is one of theirs only; a row they are not told apart by is
// refused naming its client cell, never booked on the first of them.
class ClientLookup
{
public:
    explicit ClientLookup(fb::Transaction &tran)
        : m_find(tran, "SELECT N_KLIENTS.ISN FROM N_KLIENTS WHERE N_KLIENTS.GNOS=:GNOS")
        , m_byContract(tran,
                       "SELECT DISTINCT N_KLIENTS.ISN FROM N_KLIENTS JOIN N_LIGUMS ON "
                       "N_LIGUMS.ISKLIENTS=N_KLIENTS.ISN WHERE N_KLIENTS.GNOS=:GNOS AND "
                       "N_LIGUMS.NUMURS=:NUMURS")
        , m_byCase(tran,
                   "SELECT DISTINCT N_KLIENTS.ISN FROM N_KLIENTS JOIN N_LIETA ON "
                   "N_LIETA.ISKLIENTS=N_KLIENTS.ISN WHERE N_KLIENTS.GNOS=:GNOS AND "
                   "N_LIETA.GNOS=:LIETA")
    {}
    // 0 when no client has the name.
    int find(const Row &row, int column, const QString &contract, const QString &caseName)
    {
        const QString name = row.text(column);
        // Looked up once a run: the lists these rows go into add no clients.
        auto known = m_named.constFind(name);
        if (known == m_named.cend())
            known = m_named.insert(name, m_find.keys({{QStringLiteral("GNOS"), name}}));
        QList<int> clients = *known;
        if (clients.size() < 2)
            return clients.value(0);
        // A contract or case of none of them tells nothing; of other ones than the other cell's,
        // none.
        const auto narrow = [&clients](const QList<int> &owners) {
            if (owners.isEmpty())
                return;
            QList<int> kept;
            for (const int client : std::as_const(clients))
                if (owners.contains(client))
                    kept << client;
            clients = kept;
        };
        if (!contract.isEmpty())
            narrow(m_byContract.keys(
                    {{QStringLiteral("GNOS"), name}, {QStringLiteral("NUMURS"), contract}}));
        if (!caseName.isEmpty())
            narrow(m_byCase.keys(
                    {{QStringLiteral("GNOS"), name}, {QStringLiteral("LIETA"), caseName}}));
        if (clients.size() != 1)
            refuseCell(row,
                       column,
                       QStringLiteral("klienti ar nosaukumu \"%1\" ir vairāki; rindā "
                                      "norādiet līgumu vai lietu, kas ir tikai vienam no tiem")
                               .arg(name));
        return clients.first();
    }

private:
    Statement m_find;
    Statement m_byContract;
    Statement m_byCase;
    QHash<QString, QList<int>> m_named;
};

class AgentRows : public ListRows
{
public:
    explicit AgentRows(fb::Transaction &tran)
        : m_agents(tran)
        , m_insert(tran,
                   "insert into N_AGENTS (AMATS, BLOKETS, UZVARDS, VARDS) values "
                   "(:AMATS, :BLOKETS, :UZVARDS, :VARDS)")
    {}
    bool ends(const Row &row) const override
    {
        return row.text(1).isEmpty() && row.text(2).isEmpty();
    }
    void handle(const Row &row) override
    {
        if (m_agents.find(row.text(1), row.text(2)) != 0)
            return;
        m_insert.exec({{QStringLiteral("AMATS"), row.text(6)},
                       {QStringLiteral("BLOKETS"), row.noFlag(3)},
                       {QStringLiteral("UZVARDS"), row.text(2)},
                       {QStringLiteral("VARDS"), row.text(1)}});
    }

private:
    AgentLookup m_agents;
    Statement m_insert;
};

class ClientRows : public ListRows
{
public:
    explicit ClientRows(fb::Transaction &tran)
        : m_named(tran, "SELECT N_KLIENTS.REGNR FROM N_KLIENTS WHERE N_KLIENTS.GNOS=:GNOS")
        , m_agents(tran)
        , m_insert(tran,
                   "insert into N_KLIENTS (ADRESE, BANKAS_KONTS, E_MAIL, GNOS, IDKODS, "
                   "ISAGENTS, ISBANKA, ISKLGRUPA, JURIDADRESE, KOMENTARS, KONSIGN_DIENAS, "
                   "KONTAKTERSONA, MOB_TEL, NAVPVNNOD, NEAKTIVS, PILSETA, PVNKODS, REGNR, "
                   "TELEFONS, VALSTS, WWW, ZIP_NR, VALODA) values (:ADRESE, "
                   ":BANKAS_KONTS, :E_MAIL, :GNOS, :IDKODS, :ISAGENTS, 1, 1, "
                   ":JURIDADRESE, :KOMENTARS, :KONSIGN_DIENAS, :KONTAKTERSONA, :MOB_TEL, "
                   ":NAVPVNNOD, :NEAKTIVS, :PILSETA, :PVNKODS, :REGNR, :TELEFONS, "
                   ":VALSTS, :WWW, :ZIP_NR, :VALODA)")
    {}
    bool ends(const Row &row) const override { return row.text(3).isEmpty(); }
    void handle(const Row &row) override
    {
        if (there(row))
            return;
        const int agent = m_agents.responsible(row.text(14));
        if (agent == 0)
            return;
        m_insert.exec({{QStringLiteral("ADRESE"), row.value(10)},
                       {QStringLiteral("BANKAS_KONTS"), row.value(18)},
                       {QStringLiteral("E_MAIL"), row.value(25)},
                       {QStringLiteral("GNOS"), row.text(3)},
                       {QStringLiteral("IDKODS"), row.value(2)},
                       {QStringLiteral("ISAGENTS"), agent},
                       {QStringLiteral("JURIDADRESE"), row.value(11)},
                       {QStringLiteral("KOMENTARS"), row.value(27)},
                       {QStringLiteral("KONSIGN_DIENAS"),
                        boundedNumber(row,
                                      20,
                                      core::NumberKind::PaymentDays,
                                      row.text(20),
                                      QStringLiteral("Apmaksas dienas"))},
                       {QStringLiteral("KONTAKTERSONA"), row.value(21)},
                       {QStringLiteral("MOB_TEL"), row.value(22)},
                       {QStringLiteral("NAVPVNNOD"), row.noFlag(15)},
                       {QStringLiteral("NEAKTIVS"), row.noFlag(4)},
                       {QStringLiteral("PILSETA"), QVariant()},
                       {QStringLiteral("PVNKODS"), row.value(8)},
                       {QStringLiteral("REGNR"), row.trimmedValue(7)},
                       {QStringLiteral("TELEFONS"), row.value(23)},
                       {QStringLiteral("VALSTS"), row.value(9)},
                       {QStringLiteral("WWW"), row.value(26)},
                       {QStringLiteral("ZIP_NR"), QVariant()},
                       {QStringLiteral("VALODA"), row.value(6)}});
    }

private:
    Statement m_named;
    AgentLookup m_agents;
    Statement m_insert;

    // A client of the row's name is the row's unless both have registration numbers and they
    // differ: a namesake of another number is another client.
    bool there(const Row &row)
    {
        const QString regNr = row.text(7).trimmed();
        m_named.setParams({{QStringLiteral("GNOS"), row.text(3)}});
        bool found = false;
        for (const fb::Query &r : m_named.rows()) {
            const QString held = r.field(0).isNull() ? QString() : r.field(0).asString().trimmed();
            if (regNr.isEmpty() || held.isEmpty() || held == regNr) {
                found = true;
                break;
            }
        }
        m_named.close();
        return found;
    }
};

class CaseRows : public ListRows
{
public:
    explicit CaseRows(fb::Transaction &tran)
        : m_clients(tran)
        , m_agents(tran)
        , m_find(tran,
                 "SELECT N_LIETA.ISN FROM N_LIETA WHERE "
                 "N_LIETA.ISKLIENTS=:ISKLIENTS AND GNOS=:GNOS")
        , m_insert(tran,
                   "insert into N_LIETA (GNOS, ISAGENTS, ISKLIENTS, NEAKTIVS, "
                   "NUMURS) values (:GNOS, :ISAGENTS, :ISKLIENTS, :NEAKTIVS, "
                   ":NUMURS)")
    {}
    bool ends(const Row &row) const override { return row.text(1).isEmpty(); }
    void handle(const Row &row) override
    {
        const int client = m_clients.find(row, 1, QString(), row.text(5));
        if (client == 0)
            return;
        const int agent = m_agents.responsible(row.text(7));
        if (agent == 0)
            return;
        if (m_find.key(
                    {{QStringLiteral("ISKLIENTS"), client}, {QStringLiteral("GNOS"), row.text(5)}})
            != 0)
            return;
        m_insert.exec({{QStringLiteral("GNOS"), row.text(5)},
                       {QStringLiteral("ISAGENTS"), agent},
                       {QStringLiteral("ISKLIENTS"), client},
                       {QStringLiteral("NEAKTIVS"), row.noFlag(2)},
                       {QStringLiteral("NUMURS"), numberText(row.text(4))}});
    }

private:
    ClientLookup m_clients;
    AgentLookup m_agents;
    Statement m_find;
    Statement m_insert;
};

class ContractRows : public ListRows
{
public:
    explicit ContractRows(fb::Transaction &tran)
        : m_clients(tran)
        , m_find(tran,
                 "SELECT N_LIGUMS.ISN FROM N_LIGUMS WHERE "
                 "N_LIGUMS.ISKLIENTS=:ISKLIENTS AND N_LIGUMS.NUMURS=:NUMURS")
        , m_insert(tran,
                   "insert into N_LIGUMS (DATUMS, GNOS, ISKLIENTS, NEAKTIVS, "
                   "NUMURS) values (:DATUMS, :GNOS, :ISKLIENTS, :NEAKTIVS, "
                   ":NUMURS)")
    {}
    bool ends(const Row &row) const override { return row.text(3).isEmpty(); }
    void handle(const Row &row) override
    {
        const QString number = numberText(row.text(2));
        const int client = m_clients.find(row, 3, number, QString());
        if (client == 0)
            return;
        if (m_find.key({{QStringLiteral("ISKLIENTS"), client}, {QStringLiteral("NUMURS"), number}})
            != 0)
            return;
        QVariant date;
        try {
            date = contractDate(row.cell(1));
        } catch (const core::ConversionError &e) {
            refuseCell(row, 1, e.message());
        }
        m_insert.exec({{QStringLiteral("DATUMS"), date},
                       {QStringLiteral("GNOS"), row.text(4)},
                       {QStringLiteral("ISKLIENTS"), client},
                       {QStringLiteral("NEAKTIVS"), row.noFlag(12)},
                       {QStringLiteral("NUMURS"), number}});
    }

private:
    ClientLookup m_clients;
    Statement m_find;
    Statement m_insert;
};

// A text as a journal row's key reads it: a change of form (blanks around or doubled) is the
// same row; the case stays, as the database compares names.
QString keyText(const QString &text)
{
    return text.simplified();
}

// A number as the key reads it; a cell that is none as its text (the row is refused further on).
QString keyNumber(const std::optional<double> &value, const QString &text)
{
    return value ? QString::number(*value, 'g', 17) : keyText(text);
}

QString keyDuration(const QString &text)
{
    try {
        return keyNumber(parseDurationCell(text), text);
    } catch (const core::ConversionError &) {
        return keyText(text);
    }
}

// What tells a journal row apart, in two parts: the work (the day, the service, who did it, for
// whom and the text) and its hours and amounts; each as the import reads it. The invoiced mark is
// in neither: an office turns it in its sheet when it invoices.
struct JournalRowIdentity
{
    QString work;
    QString amounts;
    QString whole() const { return work + QChar(0x1e) + amounts; }
};

// The hours, hours to invoice, price and VAT as the key reads them.
QString amountsText(const QStringList &amounts)
{
    return amounts.join(QChar(0x1f));
}

JournalRowIdentity journalRowIdentity(const Row &row)
{
    const QVariant day = cellDate(row.cell(1));
    QStringList work{day.isValid() ? day.toDate().toString(Qt::ISODate) : keyText(row.text(1))};
    for (const int column : {2, 3, 4, 5})
        work << keyText(row.text(column));
    work << keyText(numberText(row.text(6))) << keyText(row.text(7)) << keyText(row.text(9))
         << row.noFlag(19);

    QString invoiceHours = keyDuration(row.text(11));
    if (invoiceHours == QLatin1String("0")) {
        try {
            if (cellNumber(row.cell(17)) > 0)
                invoiceHours = QStringLiteral("1");
        } catch (const core::ConversionError &) {
            invoiceHours += QChar(0x1f) + keyText(row.text(17));
        }
    }
    const QString price = row.text(16);
    const QString vat = vatPercentText(row.text(18));
    return {work.join(QChar(0x1f)),
            amountsText({keyDuration(row.text(10)),
                         invoiceHours,
                         keyNumber(core::readTypedNumber(price), price),
                         keyNumber(core::readTypedNumber(vat), vat)})};
}

// The identity keys were made of before they were made of values: the cells' texts as they
// stand, all but the invoiced mark.
QString cellTextsIdentity(const Row &row)
{
    QStringList cells;
    for (const int column : {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 16, 17, 18, 19})
        cells << row.text(column);
    return cells.join(QChar(0x1f));
}

// A kept key's first 16 hex digits: 64 bits tell the rows of any journal apart, and a run holds
// those of all its entries.
using KeyPrefix = quint64;
KeyPrefix keyPrefix(QStringView key)
{
    return key.left(16).toULongLong(nullptr, 16);
}

// The rows the end message names at most; the rest are counted.
constexpr int NamedChangedRows = 20;

class JournalRows : public ListRows
{
public:
    explicit JournalRows(fb::Transaction &tran)
        : m_findGroup(tran, "SELECT N_PRGRUPA.ISN FROM N_PRGRUPA WHERE N_PRGRUPA.GNOS=:GNOS")
        , m_addGroup(tran, "INSERT INTO N_PRGRUPA (GNOS) VALUES (:GNOS) RETURNING ISN")
        , m_findService(tran,
                        "SELECT N_PRECE.ISN FROM N_PRECE WHERE "
                        "N_PRECE.ISPRGRUPA=:ISPRGRUPA AND N_PRECE.GNOS=:GNOS")
        , m_addService(tran,
                       "INSERT INTO N_PRECE (ISPRGRUPA, GNOS, NODOKLIS) VALUES "
                       "(:ISPRGRUPA, :GNOS, 21) RETURNING ISN")
        , m_findClient(tran)
        // The entries of the row's work (all it gives but its hours and amounts and the invoiced
        // mark, which invoicing sets), each with whether it holds the row's hours and amounts
        // too (price and VAT may be empty). Planned on the day's index alone: the day holds a few
        // entries, and another index (or an order) walks what the journal holds.
        , m_findEntry(tran,
                      "SELECT O_ZURNALS.ISN, CASE WHEN O_ZURNALS.ILGUMS=:ILGUMS AND "
                      "O_ZURNALS.ILGUMS_REKINA=:ILGUMS_REKINA AND "
                      "O_ZURNALS.CENA IS NOT DISTINCT FROM :CENA AND "
                      "O_ZURNALS.NODOKLIS IS NOT DISTINCT FROM :NODOKLIS THEN 1 ELSE 0 END "
                      "FROM O_ZURNALS WHERE "
                      "O_ZURNALS.DATUMS=:DATUMS AND O_ZURNALS.ISPRECE=:ISPRECE AND "
                      "O_ZURNALS.TXT_REKINA=:TXT_REKINA AND "
                      "O_ZURNALS.ISKLIENTS=:ISKLIENTS AND O_ZURNALS.ISAGENTS=:ISAGENTS AND "
                      "O_ZURNALS.ISLIGUMS=:ISLIGUMS AND O_ZURNALS.ISLIETA=:ISLIETA AND "
                      "O_ZURNALS.NEIEKLAUT_REKINA=:NEIEKLAUT_REKINA "
                      "PLAN (O_ZURNALS INDEX (IX_O_ZURNALS_DATUMS))")
        , m_agents(tran)
        , m_placeholderContract(tran, "SELECT N_LIGUMS.ISN FROM N_LIGUMS WHERE N_LIGUMS.ISN=1")
        , m_findContract(tran,
                         "SELECT N_LIGUMS.ISN FROM N_LIGUMS WHERE "
                         "N_LIGUMS.ISKLIENTS=:ISKLIENTS AND "
                         "N_LIGUMS.NUMURS=:NUMURS")
        , m_placeholderCase(tran, "SELECT N_LIETA.ISN FROM N_LIETA WHERE N_LIETA.ISN=1")
        , m_findCase(tran,
                     "SELECT N_LIETA.ISN FROM N_LIETA WHERE "
                     "N_LIETA.ISKLIENTS=:ISKLIENTS AND N_LIETA.GNOS=:GNOS")
        , m_insert(tran,
                   "insert into O_ZURNALS (ATLAIDE, CENA, DATUMS, ILGUMS, ILGUMS_REKINA, "
                   "ISAGENTS, ISKLIENTS, ISLIETA, ISLIGUMS, ISPRECE, NEIEKLAUT_REKINA, "
                   "NODOKLIS, PIEZIMES, REKINS_IZRAKSTITS, TXT_REKINA, VALUTA) values "
                   "(0, :CENA, :DATUMS, :ILGUMS, :ILGUMS_REKINA, :ISAGENTS, :ISKLIENTS, "
                   ":ISLIETA, :ISLIGUMS, :ISPRECE, :NEIEKLAUT_REKINA, :NODOKLIS, "
                   ":PIEZIMES, :REKINS_IZRAKSTITS, :TXT_REKINA, :VALUTA) RETURNING ISN")
        , m_keep(tran,
                 "INSERT INTO O_IMPORTA_RINDAS (ATSLEGA, DARBA_ATSLEGA, ISZURNALS) VALUES "
                 "(:ATSLEGA, :DARBA_ATSLEGA, :ISZURNALS)")
        , m_rekey(tran,
                  "UPDATE O_IMPORTA_RINDAS SET ATSLEGA=:ATSLEGA, DARBA_ATSLEGA=:DARBA_ATSLEGA "
                  "WHERE ISZURNALS=:ISZURNALS")
        , m_amounts(tran,
                    "SELECT ILGUMS, ILGUMS_REKINA, CENA, NODOKLIS FROM O_ZURNALS WHERE ISN=:ISN")
    {
        // Read once: after the claim, so that another workstation's rows are among them. A key
        // without its work's key was kept by the earlier version, of the cells' texts.
        fb::Query kept(tran,
                       "SELECT SUBSTRING(ATSLEGA FROM 1 FOR 16), SUBSTRING(DARBA_ATSLEGA FROM 1 "
                       "FOR 16), ISZURNALS FROM O_IMPORTA_RINDAS");
        for (const fb::Query &r : kept.rows()) {
            const int entry = r.field(2).asInt();
            const KeyPrefix key = keyPrefix(r.field(0).asString());
            if (r.field(1).isNull()) {
                m_cellKeys.insert(key, entry);
                m_earlierForm.insert(entry);
            } else {
                const KeyPrefix work = keyPrefix(r.field(1).asString());
                m_rowKeys.insert(key, entry);
                m_workKeys.insert(work, entry);
                m_workKeyOf.insert(entry, work);
            }
        }
    }
    bool ends(const Row &row) const override { return row.text(5).isEmpty(); }
    void handle(const Row &row) override
    {
        if (!m_paired) {
            pairRows(row.sheet);
            m_paired = true;
        }
        // A row imported before is passed over as it is, whatever became of its entry, its
        // service or its client since; one changed in its hours or amounts is named: its entry
        // is corrected in the journal, where it may have been invoiced, never added beside it.
        const RowPlan plan = m_plans.value(row.record);
        if (plan.kind == RowPlan::Known) {
            if (plan.rekey)
                rekey(plan.entry, plan.rowKey, plan.workKey);
            return;
        }
        if (plan.kind == RowPlan::Changed) {
            m_changed.insert(row.record, changedRow(row));
            return;
        }

        // Groups and services are made even for rows passed over further on.
        const QString groupName = row.text(2);
        int group = m_findGroup.knownKey({{QStringLiteral("GNOS"), groupName}});
        if (group == 0)
            group = m_addGroup.key({{QStringLiteral("GNOS"), groupName}});
        const QVariantMap service{{QStringLiteral("ISPRGRUPA"), group},
                                  {QStringLiteral("GNOS"), row.text(3)}};
        int prece = m_findService.knownKey(service);
        if (prece == 0)
            prece = m_addService.key(service);

        const QString clientName = row.text(5);
        const int client = m_findClient.find(row, 5, numberText(row.text(6)), row.text(7));
        if (client == 0) {
            notFound("Nav atrasts klients " + clientName);
            return;
        }
        const PersonName person = splitPerson(row.text(4));
        const int agent = m_agents.find(person.firstName, person.surname);
        if (agent == 0) {
            notFound("Nav atrasts darbinieks " + row.text(4));
            return;
        }
        const QString contractCell = row.text(6);
        const QString contractNumber = numberText(contractCell);
        const int contract
                = contractNumber.isEmpty()
                          ? m_placeholderContract.knownKey({})
                          : m_findContract.knownKey({{QStringLiteral("ISKLIENTS"), client},
                                                     {QStringLiteral("NUMURS"), contractNumber}});
        if (contract <= 0) {
            notFound("Nav atrasts līgums " + contractCell + "\nKLIENTAM : " + clientName);
            return;
        }
        const QString caseName = row.text(7);
        const int lieta = caseName.isEmpty()
                                  ? m_placeholderCase.knownKey({})
                                  : m_findCase.knownKey({{QStringLiteral("ISKLIENTS"), client},
                                                         {QStringLiteral("GNOS"), caseName}});
        if (lieta <= 0) {
            notFound("Nav atrasta lieta Nr " + caseName + "\nKLIENTAM : " + clientName);
            return;
        }

        const QVariant date = entryDate(row, 1);
        const double hours = durationCell(row, 10, "Ilgums");
        double invoiceHours = durationCell(row, 11, "Ilgums rēķinā");
        if (invoiceHours == 0 && invoicedHoursNumber(row, 17) > 0)
            invoiceHours = 1;
        checkPrice(row, 16);
        const QString priceText = row.text(16);
        const auto price = core::readTypedNumber(priceText);
        if (!price && !priceText.trimmed().isEmpty())
            refuseCell(row, 16, core::noNumberMessage("Cena"));
        const QVariant vat = boundedNumber(
                row, 18, core::NumberKind::VatRate, vatPercentText(row.text(18)), "PVN");
        const double net = price.value_or(0) * invoiceHours;
        if (!core::isDerivedSum(net) || !core::isDerivedSum(net * (1 + vat.toDouble() / 100)))
            refuseCell(row, 16, core::derivedSumMessage("Summa"));
        QVariantMap entry{{QStringLiteral("CENA"), price ? QVariant(*price) : QVariant()},
                          {QStringLiteral("DATUMS"), date},
                          {QStringLiteral("ILGUMS"), hours},
                          {QStringLiteral("ILGUMS_REKINA"), invoiceHours},
                          {QStringLiteral("ISAGENTS"), agent},
                          {QStringLiteral("ISKLIENTS"), client},
                          {QStringLiteral("ISLIETA"), lieta},
                          {QStringLiteral("ISLIGUMS"), contract},
                          {QStringLiteral("ISPRECE"), prece},
                          {QStringLiteral("NEIEKLAUT_REKINA"), row.noFlag(19)},
                          {QStringLiteral("NODOKLIS"), vat},
                          {QStringLiteral("TXT_REKINA"), row.text(9)}};

        // A row never imported is an entry there that holds all it gives, one typed in or one
        // the earlier version imported, each standing for one row only, the first found: a second
        // entry of that day with another employee, hours or price is real work, as is each of the
        // sheet's rows alike. An entry the earlier version imported with other hours or amounts
        // was changed since, unless a later row of its work holds them: decided at the end.
        int same = 0;
        QList<int> earlier;
        m_findEntry.setParams(entry);
        for (const fb::Query &r : m_findEntry.rows()) {
            const int found = r.field(0).asInt();
            if (m_taken.contains(found) || m_made.contains(found) || m_workKeyOf.contains(found))
                continue;
            if (r.field(1).asInt() == 1)
                same = same == 0 ? found : std::min(same, found);
            else if (m_earlierForm.contains(found))
                earlier << found;
        }
        m_findEntry.close();
        if (same != 0) {
            m_taken.insert(same);
            if (m_earlierForm.contains(same))
                rekey(same, plan.rowKey, plan.workKey);
            return;
        }
        entry[QStringLiteral("PIEZIMES")] = QVariant();
        entry[QStringLiteral("REKINS_IZRAKSTITS")] = row.yesFlag(20);
        entry[QStringLiteral("VALUTA")] = QVariant();
        if (!earlier.isEmpty()) {
            std::sort(earlier.begin(), earlier.end());
            m_waiting.append({row.record, changedRow(row), earlier, entry, plan});
            return;
        }
        add(row.record, entry, plan);
    }

    void finish() override
    {
        for (const Waiting &w : std::as_const(m_waiting)) {
            const auto left = std::find_if(w.earlier.cbegin(), w.earlier.cend(), [this](int e) {
                return !m_taken.contains(e);
            });
            if (left != w.earlier.cend()) {
                m_taken.insert(*left);
                m_changed.insert(w.record, w.named);
            } else {
                add(w.record, w.entry, w.plan);
            }
        }
        m_waiting.clear();
    }

    QString stopMessage(const Row &row) const override
    {
        bool blank = true;
        for (int column = 1; blank && column <= row.sheet.columnCount(); ++column)
            blank = row.text(column).trimmed().isEmpty();
        return QStringLiteral("Imports beidzās rindā %1, jo %2; tālākās rindas nav importētas.")
                .arg(row.record)
                .arg(blank ? QStringLiteral("tā ir tukša")
                           : QStringLiteral("tajā nav klienta (kolonna E)"));
    }

    QString endMessage() const override
    {
        if (m_changed.isEmpty())
            return QString();
        QStringList lines{QStringLiteral(
                "Šīs rindas jau ir importētas ar citām stundām vai summām un nav pievienotas "
                "otrreiz; izlabojiet to ierakstus žurnālā:")};
        lines << m_changed.values().mid(0, NamedChangedRows);
        if (m_changed.size() > NamedChangedRows)
            lines << QStringLiteral("... un vēl %1").arg(m_changed.size() - NamedChangedRows);
        return lines.join(QLatin1Char('\n'));
    }

private:
    // What the sheet's rows are, found before the first is handled: rows of one work are paired
    // with the entries imported of it as a whole, so that their order does not count.
    struct RowPlan
    {
        enum Kind { New, Known, Changed };
        Kind kind = New;
        int entry = 0;
        bool rekey = false; // the entry takes the row's keys
        QString rowKey;
        QString workKey;
        QString amounts;
    };
    // A new row that found only entries of its work the earlier version imported, with other
    // hours or amounts.
    struct Waiting
    {
        int record;
        QString named;
        QList<int> earlier;
        QVariantMap entry;
        RowPlan plan;
    };

    Statement m_findGroup;
    Statement m_addGroup;
    Statement m_findService;
    Statement m_addService;
    ClientLookup m_findClient;
    Statement m_findEntry;
    AgentLookup m_agents;
    Statement m_placeholderContract;
    Statement m_findContract;
    Statement m_placeholderCase;
    Statement m_findCase;
    Statement m_insert;
    Statement m_keep;
    Statement m_rekey;
    Statement m_amounts;
    QHash<KeyPrefix, int> m_rowKeys;       // the keys of the rows imported before, their entries
    QMultiHash<KeyPrefix, int> m_workKeys; // their works' keys
    QHash<int, KeyPrefix> m_workKeyOf;     // ... by entry
    QHash<KeyPrefix, int> m_cellKeys;      // keys the earlier version kept, of the cells' texts
    QSet<int> m_earlierForm;               // their entries
    bool m_paired = false;
    QHash<int, RowPlan> m_plans; // by record
    QSet<int> m_taken;           // entries a row of this run is
    QSet<int> m_made;            // entries this run added
    QList<Waiting> m_waiting;
    QMap<int, QString> m_changed; // rows changed in their hours or amounts, by record

    void rekey(int entry, const QString &rowKey, const QString &workKey)
    {
        m_rekey.exec({{QStringLiteral("ATSLEGA"), rowKey},
                      {QStringLiteral("DARBA_ATSLEGA"), workKey},
                      {QStringLiteral("ISZURNALS"), entry}});
    }

    void add(int record, const QVariantMap &entry, const RowPlan &plan)
    {
        int made = 0;
        try {
            made = m_insert.key(entry);
        } catch (const fb::DbError &refused) {
            // A row of a locked day ends the run at its day's cell; nothing of it is kept.
            if (!refused.lockedDayRefused().isValid())
                throw;
            core::refuseSheetCell(record, 1, refused.message());
        }
        m_made.insert(made);
        m_keep.exec({{QStringLiteral("ATSLEGA"), plan.rowKey},
                     {QStringLiteral("DARBA_ATSLEGA"), plan.workKey},
                     {QStringLiteral("ISZURNALS"), made}});
    }

    void known(RowPlan &plan, int entry, bool rekey)
    {
        plan.kind = RowPlan::Known;
        plan.entry = entry;
        plan.rekey = rekey;
        m_taken.insert(entry);
    }

    void pairRows(const core::SheetRows &sheet)
    {
        QHash<QString, int> alike, alikeWork, alikeCells;
        QHash<int, QString> cellKeys;
        QHash<QString, QList<int>> works;
        QStringList workOrder;
        for (int record = 1; record <= sheet.recordCount(); ++record) {
            const Row row{sheet, record};
            if (ends(row))
                break;
            const JournalRowIdentity identity = journalRowIdentity(row);
            const QString whole = identity.whole();
            RowPlan &plan = m_plans[record];
            plan.rowKey = core::sheetRowKey(whole, ++alike[whole]);
            plan.workKey = core::sheetRowKey(identity.work, ++alikeWork[identity.work]);
            plan.amounts = identity.amounts;
            if (!m_cellKeys.isEmpty()) {
                const QString cells = cellTextsIdentity(row);
                cellKeys.insert(record, core::sheetRowKey(cells, ++alikeCells[cells]));
            }
            QList<int> &rows = works[identity.work];
            if (rows.isEmpty())
                workOrder << identity.work;
            rows << record;
        }
        for (const QString &work : std::as_const(workOrder))
            pairWork(work, works.value(work), cellKeys);
    }

    // The rows of one work and the entries imported of it, one to one: by their keys first, then
    // by the hours and amounts the entries hold. A row left over while an entry is was changed in
    // them since; one left over beside none is new.
    void
    pairWork(const QString &work, const QList<int> &records, const QHash<int, QString> &cellKeys)
    {
        QList<int> open;
        for (const int record : records) {
            RowPlan &plan = m_plans[record];
            const int imported = m_rowKeys.value(keyPrefix(plan.rowKey));
            const auto cellKey = cellKeys.constFind(record);
            const int earlier
                    = cellKey == cellKeys.cend() ? 0 : m_cellKeys.value(keyPrefix(*cellKey));
            if (imported != 0 && !m_taken.contains(imported))
                known(plan, imported, m_workKeyOf.value(imported) != keyPrefix(plan.workKey));
            else if (earlier != 0 && !m_taken.contains(earlier))
                known(plan, earlier, true);
            else
                open << record;
        }
        if (open.isEmpty())
            return;
        // The work's entries, in any place among its rows: the places beyond the sheet's rows
        // of it as long as there are some.
        QList<int> entries;
        for (int place = 1;; ++place) {
            const QList<int> found = m_workKeys.values(keyPrefix(core::sheetRowKey(work, place)));
            if (found.isEmpty() && place > records.size())
                break;
            for (const int e : found)
                if (!m_taken.contains(e) && !entries.contains(e))
                    entries << e;
        }
        if (entries.isEmpty())
            return;
        std::sort(entries.begin(), entries.end());
        QHash<int, QString> held;
        for (const int e : std::as_const(entries))
            held.insert(e, heldAmounts(e));
        QList<int> changed;
        for (const int record : std::as_const(open)) {
            RowPlan &plan = m_plans[record];
            const auto holding = std::find_if(entries.cbegin(), entries.cend(), [&](int e) {
                return !m_taken.contains(e) && held.value(e) == plan.amounts;
            });
            if (holding != entries.cend())
                known(plan, *holding, true);
            else
                changed << record;
        }
        for (const int record : std::as_const(changed)) {
            const auto left = std::find_if(entries.cbegin(), entries.cend(), [this](int e) {
                return !m_taken.contains(e);
            });
            if (left == entries.cend())
                return;
            m_plans[record].kind = RowPlan::Changed;
            m_taken.insert(*left);
        }
    }

    // The hours and amounts the entry holds, as amountsText() gives a row's.
    QString heldAmounts(int entry)
    {
        m_amounts.setParams({{QStringLiteral("ISN"), entry}});
        m_amounts.open();
        QStringList held;
        for (int i = 0; !m_amounts.eof() && i < 4; ++i) {
            const fb::FieldValue f = m_amounts.field(i);
            held << keyNumber(f.isNull() ? std::nullopt : std::optional(f.asDouble()), QString());
        }
        m_amounts.close();
        return held.size() == 4 ? amountsText(held) : QString();
    }

    static QString changedRow(const Row &row)
    {
        const QVariant day = cellDate(row.cell(1));
        return QStringLiteral("Rinda %1: %2, %3, %4")
                .arg(row.record)
                .arg(day.isValid() ? day.toDate().toString(QStringLiteral("dd.MM.yyyy"))
                                   : row.text(1).trimmed(),
                     row.text(5).trimmed(),
                     row.text(9).simplified().left(60));
    }
};

core::ImportedList claimedList(SheetList list)
{
    switch (list) {
    case SheetList::Agents:
        return core::ImportedList::Agents;
    case SheetList::Clients:
        return core::ImportedList::Clients;
    case SheetList::Cases:
        return core::ImportedList::Cases;
    case SheetList::Contracts:
        return core::ImportedList::Contracts;
    case SheetList::Journal:
        break;
    }
    return core::ImportedList::Journal;
}

// The tables whose statistics an import of many rows refreshes.
QList<fb::Sql> writtenTables(SheetList list)
{
    switch (list) {
    case SheetList::Agents:
        return {"N_AGENTS"};
    case SheetList::Clients:
        return {"N_KLIENTS"};
    case SheetList::Cases:
        return {"N_LIETA"};
    case SheetList::Contracts:
        return {"N_LIGUMS"};
    case SheetList::Journal:
        break;
    }
    return {"O_ZURNALS", "O_IMPORTA_RINDAS"};
}

// Whether a row after `record` holds anything: the import stopped short of it.
bool anyRowAfter(const core::SheetRows &sheet, int record)
{
    for (int r = record + 1; r <= sheet.recordCount(); ++r)
        for (int column = 1; column <= sheet.columnCount(); ++column)
            if (!sheet.text(r, column).trimmed().isEmpty())
                return true;
    return false;
}

std::unique_ptr<ListRows> rowsOf(SheetList list, fb::Transaction &tran)
{
    switch (list) {
    case SheetList::Agents:
        return std::make_unique<AgentRows>(tran);
    case SheetList::Clients:
        return std::make_unique<ClientRows>(tran);
    case SheetList::Cases:
        return std::make_unique<CaseRows>(tran);
    case SheetList::Contracts:
        return std::make_unique<ContractRows>(tran);
    case SheetList::Journal:
        return std::make_unique<JournalRows>(tran);
    }
    return nullptr;
}

} // namespace

SheetListImport::SheetListImport(core::TMainFormDati &session)
    : m_session(session)
{}

void SheetListImport::status(const QString &text)
{
    if (onStatus)
        onStatus(text);
}

void SheetListImport::run(SheetList list, const QString &path)
{
    m_row = 0;
    writtenRows = 0;
    const SheetListTexts &texts = sheetListTexts(list);
    // The workbook is read by a process of its own; meanwhile the list is claimed and what its
    // rows are compared with is read, which on a grown journal takes about as long. A bad file
    // is still told before any row is written, and rather than waiting for another workstation.
    const std::shared_future<std::shared_ptr<const core::SheetRows>> reading
            = std::async(std::launch::async, [path] {
                  return std::make_shared<const core::SheetRows>(path);
              }).share();
    fb::Transaction &tran = m_session.CORVANTIS_DB_TRAN;
    tran.startIfNeeded();
    // Taken before any row is looked at: an import of this list on another workstation is
    // waited for, and its rows are then found here as already there.
    core::ImportClaim claim(m_session, claimedList(list), claimWaitSeconds, [this, &reading] {
        reading.get();
        status(core::waitingForImportText());
        if (onWait)
            onWait();
    });
    QString endMessage, stopMessage;
    {
        fb::ChangeUnit unit(tran);
        const std::unique_ptr<ListRows> rows = rowsOf(list, tran);
        int refreshedAt = 0; // the rows written at the last refresh
        const QList<TextCell> cells = textCells(list);
        const QHash<QString, int> lengths = core::textColumnLengths(tran,
                                                                    {QStringLiteral("N_AGENTS"),
                                                                     QStringLiteral("N_KLIENTS"),
                                                                     QStringLiteral("N_LIETA"),
                                                                     QStringLiteral("N_LIGUMS"),
                                                                     QStringLiteral("N_PRGRUPA"),
                                                                     QStringLiteral("N_PRECE"),
                                                                     QStringLiteral("O_ZURNALS")});
        const core::SheetRows &sheet = *reading.get();
        for (int record = 1; record <= sheet.recordCount(); ++record) {
            const Row row{sheet, record};
            if (rows->ends(row)) {
                if (anyRowAfter(sheet, record))
                    stopMessage = rows->stopMessage(row);
                break;
            }
            m_row = record;
            status(texts.rowStatus + QString::number(record));
            checkTexts(row, cells, lengths);
            rows->handle(row);
            // On a new database the statistics are those of empty tables, and a look-up planned
            // on them walks an index that grows with every row: they are computed again (its own
            // uncommitted rows counted) whenever the rows written have doubled since, and the
            // statements planned anew. The journal's look-up is planned on the day's index
            // whatever they say.
            if (list != SheetList::Journal
                && writtenRows >= std::max(core::ManyWrittenRows, 2 * refreshedAt)) {
                refreshedAt = writtenRows;
                if (core::refreshIndexStatistics(m_session.CORVANTIS_DB, writtenTables(list)))
                    for (Statement *statement : std::as_const(runStatements))
                        statement->prepare();
            }
            if (onProgress)
                onProgress(record, sheet.recordCount());
        }
        rows->finish();
        unit.commit();
        endMessage = rows->endMessage();
    }
    claim.release();
    core::refreshAfterWrite(m_session, writtenRows, writtenTables(list));
    status(texts.finished);
    if (claim.waited())
        platform::dialogs().message(
                QStringLiteral("Šo sarakstu tajā pašā laikā importēja cita darbstacija: rindas, "
                               "ko tā jau bija ievadījusi, izlaistas."));
    if (!stopMessage.isEmpty())
        platform::dialogs().message(stopMessage);
    if (!endMessage.isEmpty())
        platform::dialogs().message(endMessage);
}

} // namespace payments
