/*
 * Parses and edits the PAPILDKONTI text through one scanner, spans(), which splits the text into
 * entries and records where each one sits. Listing, removing and searching all work from its
 * result; only adding builds the text by hand.
 */
#include "core/procs/extraaccounts.h"

namespace core {

namespace {

// An entry together with the stretch of text it takes up, so that removeExtraAccount can cut it
// out whole.
struct Span
{
    ExtraAccount entry;
    qsizetype begin = 0; // the entry's leading "|"
    qsizetype end = 0;   // just after its closing "|"
};

QList<Span> spans(const QString &text)
{
    QList<Span> out;
    qsizetype at = 0;
    // Text after the last "|" starts no entry: "|5:A|xy" gives one entry, and "xy" is skipped.
    while (at < text.size() && text.indexOf(QLatin1Char('|'), at) >= 0) {
        Span s;
        s.begin = at;
        if (text.at(at) == QLatin1Char('|'))
            ++at;
        const qsizetype bar = text.indexOf(QLatin1Char('|'), at);
        const qsizetype stop = bar < 0 ? text.size() : bar;
        const QString body = text.mid(at, stop - at);
        const qsizetype colon = body.indexOf(QLatin1Char(':'));
        s.entry.bankKeyText = colon < 0 ? QString() : body.left(colon);
        bool ok = false;
        const int key = s.entry.bankKeyText.trimmed().toInt(&ok);
        s.entry.bankKey = ok ? key : 0;
        // Without a ":" the colon is -1, so the whole body becomes the account, the key text is
        // empty and the key is 0.
        s.entry.account = body.mid(colon + 1);
        // Consuming the closing bar makes the next entry begin on its own leading bar:
        // "|5:A||7:B|" gives spans 0–5 and 5–10.
        at = bar < 0 ? text.size() : bar + 1;
        s.end = at;
        out << s;
    }
    return out;
}

} // namespace

QList<ExtraAccount> extraAccountEntries(const QString &papildkonti)
{
    QList<ExtraAccount> out;
    for (const Span &s : spans(papildkonti))
        out << s.entry;
    return out;
}

bool isStorableExtraAccount(const QString &account)
{
    return !account.contains(QLatin1Char('|'));
}

QString addExtraAccount(const QString &papildkonti, int bankKey, const QString &account)
{
    if (!isStorableExtraAccount(account))
        return papildkonti;
    return papildkonti + QLatin1Char('|') + QString::number(bankKey) + QLatin1Char(':') + account
           + QLatin1Char('|');
}

QString removeExtraAccount(const QString &papildkonti, int index)
{
    const QList<Span> all = spans(papildkonti);
    if (index < 0 || index >= all.size())
        return papildkonti;
    const Span &s = all.at(index);
    // Both bars of the entry go with it, so the entries on either side stay whole.
    return papildkonti.left(s.begin) + papildkonti.mid(s.end);
}

bool holdsExtraAccount(const QString &papildkonti, const QString &account)
{
    for (const Span &s : spans(papildkonti))
        if (s.entry.account == account)
            return true;
    return false;
}

} // namespace core
