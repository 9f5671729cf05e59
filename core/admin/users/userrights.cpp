/*
 * Reads and edits a user's rights string. A fixed catalogue maps each caption shown in the rights
 * lists to a right code. An entry in the string is found by searching for its code followed by the
 * separator, with a four-character flag field right after it. rightFlagsOf, storeRight and
 * removeRight all rely on that layout, so the flags given to storeRight should be the four
 * characters flagsText builds. splitCatalogue tests each catalogue entry against the string and
 * sorts both halves by Latvian collation. The last two functions turn a list of agent keys to and
 * from comma-joined text.
 */
#include "core/admin/users/userrights.h"

#include "core/session/rights.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace core {

namespace {

// Sits between a code and its four flags; every search below looks for the code plus this
// character.
const QLatin1Char separator('_');

void sortCaptions(QStringList &captions)
{
    // Latvian collation orders letters such as "Ā" and "Š" by that language's rules rather than by
    // code point; stable_sort keeps catalogue order among captions the collator ranks equal.
    QCollator collator{QLocale(QLocale::Latvian, QLocale::Latvia)};
    std::stable_sort(captions.begin(), captions.end(), [&](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
}

} // namespace

const QList<RightEntry> &RightsCatalogue()
{
    // Built once on the first call and then shared. Captions are looked up by exact text, so
    // editing one changes what rightCodeOf finds for the old text.
    static const QList<RightEntry> catalogue{
            {QStringLiteral("Sar.-Pakalpojumi"), QString::fromLatin1(rights::Pakalpojumi)},
            {QStringLiteral("Sar.-Klienti"), QString::fromLatin1(rights::Klienti)},
            {QStringLiteral("Sar.-Klientu grupas"), QString::fromLatin1(rights::KlientuGrupas)},
            {QStringLiteral("Sar.-Partneri/darbinieki"), QString::fromLatin1(rights::Partneri)},
            {QStringLiteral("Sar.-Bankas"), QString::fromLatin1(rights::Bankas)},
            {QStringLiteral("Sar.-Apmaksu veidi"), QString::fromLatin1(rights::ApmaksuVeidi)},
            {QStringLiteral("Sar.-Lietotāju grupas"), QString::fromLatin1(rights::LietotajuGrupas)},
            {QStringLiteral("Dati-Darbību žurnāls"), QString::fromLatin1(rights::Zurnals)},
            {QStringLiteral("Dati-Rēķini"), QString::fromLatin1(rights::Rekini)},
            {QStringLiteral("Dati-Apmaksas"), QString::fromLatin1(rights::Apmaksas)},
            {QStringLiteral("Atskaites-Atskaites no datiem"),
             QString::fromLatin1(rights::Atskaites)},
            {QStringLiteral("Brīvās f.-Žurnā atskaites"),
             QString::fromLatin1(rights::ZurnalaAtskaites)},
            {QStringLiteral("Brīvās f.-Rēķinu atskaites"),
             QString::fromLatin1(rights::RekinuAtskaites)},
            {QStringLiteral("Brīvās f.-Apmaksu atskaites"),
             QString::fromLatin1(rights::ApmaksuAtskaites)},
            {QStringLiteral("Brīvās f.-Līgumu atskaites"),
             QString::fromLatin1(rights::LigumuAtskaites)},
            {QStringLiteral("Brīvās f.-Lietu atskaites"),
             QString::fromLatin1(rights::LietuAtskaites)},
            {QStringLiteral("Serviss-Sistēmas iestatīšana"),
             QString::fromLatin1(rights::SistemasIestatisana)},
            {QStringLiteral("Serviss-Lietotāju tiesības"),
             QString::fromLatin1(rights::LietotajuTiesibas)},
            {QStringLiteral("Serviss-Datu arhīva faila veidošana"),
             QString::fromLatin1(rights::Arhivesana)},
            {QStringLiteral("Serviss-Periodu bloķēšana"),
             QString::fromLatin1(rights::PerioduBlokesana)},
            {QStringLiteral("Serviss-Imports no XLS failiem"),
             QString::fromLatin1(rights::ImportsNoXLS)},
            {QStringLiteral("Serviss-Rēķinu formu redaktors"),
             QString::fromLatin1(rights::RekinuFormuRedaktors)},
            {QStringLiteral("Serviss-Preču/pakalpojumu un klientu maiņa"),
             QString::fromLatin1(rights::PreceKlientMaina)},
            {QStringLiteral("Serviss-Datu kopēšana ar attīrīšanu"),
             QString::fromLatin1(rights::DatuAttirisana)},
            {QStringLiteral("Nerādīt cenas"), QString::fromLatin1(rights::NeraditCenas)},
    };
    return catalogue;
}

QString rightCodeOf(const QString &caption)
{
    // Linear search in catalogue order, so a caption always resolves to the first entry with that
    // text.
    for (const RightEntry &entry : RightsCatalogue()) {
        if (entry.caption == caption)
            return entry.code;
    }
    // An unknown caption gives an empty code.
    return {};
}

QString flagsText(bool view, bool edit, bool add, bool remove)
{
    QString flags;
    // The order is fixed as view, edit, add, remove; for example view and add only gives "TFTF".
    for (bool on : {view, edit, add, remove})
        flags += on ? QLatin1Char('T') : QLatin1Char('F');
    return flags;
}

QString rightFlagsOf(const QString &rights, const QString &code)
{
    // Only the first occurrence of the code followed by the separator counts.
    const qsizetype at = rights.indexOf(code + separator);
    if (at < 0)
        return {};
    // Skips the code and the separator and takes the next four characters: with code "18" at
    // position 0, the flags are characters 3 to 6. A string that ends early yields fewer
    // characters.
    return rights.mid(at + code.size() + 1, 4);
}

QString storeRight(const QString &rights, const QString &code, const QString &flags)
{
    QString out = rights;
    const qsizetype at = out.indexOf(code + separator);
    // A right not yet granted is appended, so earlier entries keep their places.
    if (at < 0)
        return out + code + separator + flags;
    // Overwrites exactly the four flag characters after the code and separator; everything else
    // stays where it was.
    return out.replace(at + code.size() + 1, 4, flags);
}

QString removeRight(const QString &rights, const QString &code)
{
    QString out = rights;
    const qsizetype at = out.indexOf(code + separator);
    // Code length plus five covers the code, the separator and the four flags as one block, so
    // neighbouring entries stay intact.
    if (at >= 0)
        out.remove(at, code.size() + 5);
    return out;
}

RightLists splitCatalogue(const QString &rights)
{
    RightLists lists;
    for (const RightEntry &entry : RightsCatalogue()) {
        // Granted means the code with its separator appears anywhere, whatever its flags say; two
        // captions sharing a code always land on the same side.
        if (rights.contains(entry.code + separator))
            lists.granted << entry.caption;
        else
            lists.notGranted << entry.caption;
    }
    sortCaptions(lists.granted);
    sortCaptions(lists.notGranted);
    return lists;
}

QString joinAgentKeys(const QList<int> &keys)
{
    QStringList parts;
    for (int key : keys)
        parts << QString::number(key);
    // No blanks are inserted; an empty key list gives an empty string.
    return parts.join(QLatin1Char(','));
}

QList<int> agentKeysIn(const QString &list)
{
    QList<int> keys;
    // Empty pieces from doubled or trailing commas are skipped, each piece is trimmed, and pieces
    // that are not integers are dropped silently: "3, x,,7" yields 3 and 7.
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int key = part.trimmed().toInt(&ok);
        if (ok)
            keys << key;
    }
    return keys;
}

} // namespace core
