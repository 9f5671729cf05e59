/*
 * Turns statement lines into the texts and digests they are stored and compared by. A line's
 * fields are joined with the 0x1f separator into an identity, which is hashed with the line's
 * place among identical lines to give its key. Other helpers gather the bank's references a line
 * carries and fold accounts and payers' names, so that two spellings of one payer compare equal.
 * Name digests first fold away marks, case and blanks, then hash with SHA-256 into 64 hex
 * characters.
 */
#include "payments/statements/lineidentity.h"

#include "platform/codec.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>

namespace payments::statements {

namespace {

QString amountText(double amount)
{
    // Two fixed decimals, so 12.5 always joins as "12.50" and the identity does not depend on how
    // a double prints.
    return QString::number(amount, 'f', 2);
}

QString dayText(const QDate &day)
{
    // An invalid day joins as an empty field, so the identity keeps the same number of fields.
    return day.isValid() ? day.toString(Qt::ISODate) : QString();
}

QString direction(const BankEntry &e)
{
    return e.debit ? QStringLiteral("D") : QStringLiteral("C");
}

} // namespace

// The texts are those the keys of lines entered before were made of: a line keeps its key.
QString lineIdentity(const StatementLine &line)
{
    const BankEntry &e = line.entry;
    // Only a line read from a file with a bank reference takes the "R" form; the "L" form depends
    // on every field of the line.
    if (e.read && !e.reference.isEmpty())
        return QStringList{QStringLiteral("R"),
                           e.account,
                           e.reference,
                           e.part,
                           dayText(e.day),
                           direction(e),
                           amountText(line.summa)}
                .join(QChar(0x1f));
    // For a typed line the line's own date and number stand in for the entry's, and the direction
    // field stays empty.
    return QStringList{QStringLiteral("L"),
                       dayText(e.read ? e.day : line.datums),
                       e.read ? e.other : line.numurs,
                       amountText(line.summa),
                       line.konts,
                       line.klients,
                       line.pamats,
                       e.read ? direction(e) : QString()}
            .join(QChar(0x1f));
}

QString lineKey(const QString &identity, int place)
{
    const QByteArray whole = (identity + QChar(0x1f) + QString::number(place)).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(whole, QCryptographicHash::Sha256).toHex());
}

std::vector<QString> lineKeys(const std::vector<StatementLine> &lines)
{
    QHash<QString, int> seen;
    std::vector<QString> keys;
    keys.reserve(lines.size());
    for (const StatementLine &l : lines) {
        const QString identity = lineIdentity(l);
        // QHash default-inserts 0, so the first of three identical lines gets place 1, the next 2
        // and the last 3, giving three different keys.
        keys.push_back(lineKey(identity, ++seen[identity]));
    }
    return keys;
}

QStringList bankReferences(const BankEntry &entry)
{
    QStringList refs;
    for (const QString &ref : {entry.reference, entry.other}) {
        // A batch part follows a slash: reference "A1" with part "3" gives "A1/3".
        const QString whole = entry.part.isEmpty() ? ref : ref + QLatin1Char('/') + entry.part;
        // An empty field is skipped, and a reference repeated in both fields is listed once.
        if (!ref.isEmpty() && !refs.contains(whole))
            refs << whole;
    }
    for (const QString &ref : entry.transaction)
        if (!refs.contains(ref))
            refs << ref;
    return refs;
}

QString accountKey(const QString &account)
{
    QString out;
    out.reserve(account.size());
    // "lv12 ab cd" becomes "LV12ABCD".
    for (QChar c : account)
        if (!c.isSpace())
            out += c.toUpper();
    return out;
}

QString payerName(const QString &name)
{
    constexpr qsizetype Width = 100;
    return platform::readableInWin1257(name).left(Width);
}

namespace {

// The name's letters without their marks and in one case; compatibility forms (a no-break
// space, a ligature) as their plain letters.
QString folded(const QString &name)
{
    const bool plain
            = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
    // KD decomposition splits "ā" into "a" plus a combining mark, which the loop below drops.
    const QString whole = plain ? name : name.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(whole.size());
    for (QChar c : whole)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out.toCaseFolded();
}

QString digest(const QString &text)
{
    // No name gives an empty key, so callers can tell it from any real name.
    if (text.isEmpty())
        return {};
    return QString::fromLatin1(
            QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

QString bankName(const StatementLine &line)
{
    return line.entry.name.isEmpty() ? line.klients : line.entry.name;
}

QString nameKey(const QString &name)
{
    QString out;
    for (QChar c : folded(name))
        if (!c.isSpace())
            out += c;
    return digest(out);
}

QString nameLikeness(const QString &name)
{
    QStringList words;
    QString word;
    // The trailing blank flushes the last word. Sorting turns "OZOLS SIA." into "ozols sia", the
    // same as "SIA «Ozols»".
    for (QChar c : folded(name) + QLatin1Char(' ')) {
        if (c.isLetterOrNumber()) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    words.sort();
    return digest(words.join(QLatin1Char(' ')));
}

} // namespace payments::statements
