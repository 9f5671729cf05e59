#include "core/admin/users/userrights.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace core {

namespace {

const QLatin1Char separator('_');

void sortCaptions(QStringList &captions)
{
    QCollator collator{QLocale(QLocale::Latvian, QLocale::Latvia)};
    std::stable_sort(captions.begin(), captions.end(), [&](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
}

} // namespace

const QList<RightEntry> &RightsCatalogue()
{
    static const QList<RightEntry> catalogue{
            {QStringLiteral("Sar.-Pakalpojumi"), QStringLiteral("00")},
            {QStringLiteral("Sar.-Klienti"), QStringLiteral("02")},
            {QStringLiteral("Sar.-Klientu grupas"), QStringLiteral("03")},
            {QStringLiteral("Sar.-Partneri/darbinieki"), QStringLiteral("05")},
            {QStringLiteral("Sar.-Bankas"), QStringLiteral("06")},
            {QStringLiteral("Sar.-Apmaksu veidi"), QStringLiteral("07")},
            {QStringLiteral("Sar.-Lietotāju grupas"), QStringLiteral("18")},
            {QStringLiteral("Dati-Darbību žurnāls"), QStringLiteral("08")},
            {QStringLiteral("Dati-Rēķini"), QStringLiteral("09")},
            {QStringLiteral("Dati-Apmaksas"), QStringLiteral("10")},
            {QStringLiteral("Atskaites-Atskaites no datiem"), QStringLiteral("11")},
            {QStringLiteral("Brīvās f.-Žurnā atskaites"), QStringLiteral("19")},
            {QStringLiteral("Brīvās f.-Rēķinu atskaites"), QStringLiteral("20")},
            {QStringLiteral("Brīvās f.-Apmaksu atskaites"), QStringLiteral("21")},
            {QStringLiteral("Brīvās f.-Līgumu atskaites"), QStringLiteral("22")},
            {QStringLiteral("Brīvās f.-Lietu atskaites"), QStringLiteral("23")},
            {QStringLiteral("Serviss-Sistēmas iestatīšana"), QStringLiteral("12")},
            {QStringLiteral("Serviss-Lietotāju tiesības"), QStringLiteral("13")},
            {QStringLiteral("Serviss-Datu arhīva faila veidošana"), QStringLiteral("14")},
            {QStringLiteral("Serviss-Periodu bloķēšana"), QStringLiteral("15")},
            {QStringLiteral("Serviss-Imports no XLS failiem"), QStringLiteral("16")},
            {QStringLiteral("Serviss-Rēķinu formu redaktors"), QStringLiteral("18")},
            {QStringLiteral("Serviss-Preču/pakalpojumu un klientu maiņa"), QStringLiteral("24")},
            {QStringLiteral("Serviss-Datu kopēšana ar attīrīšanu"), QStringLiteral("25")},
            {QStringLiteral("Nerādīt cenas"), QStringLiteral("17")},
    };
    return catalogue;
}

QString rightCodeOf(const QString &caption)
{
    for (const RightEntry &entry : RightsCatalogue()) {
        if (entry.caption == caption)
            return entry.code;
    }
    return {};
}

QString flagsText(bool view, bool edit, bool add, bool remove)
{
    QString flags;
    for (bool on : {view, edit, add, remove})
        flags += on ? QLatin1Char('T') : QLatin1Char('F');
    return flags;
}

QString rightFlagsOf(const QString &rights, const QString &code)
{
    const qsizetype at = rights.indexOf(code + separator);
    if (at < 0)
        return {};
    return rights.mid(at + code.size() + 1, 4);
}

QString storeRight(const QString &rights, const QString &code, const QString &flags)
{
    QString out = rights;
    const qsizetype at = out.indexOf(code + separator);
    if (at < 0)
        return out + code + separator + flags;
    return out.replace(at + code.size() + 1, 4, flags);
}

QString removeRight(const QString &rights, const QString &code)
{
    QString out = rights;
    const qsizetype at = out.indexOf(code + separator);
    if (at >= 0)
        out.remove(at, code.size() + 5);
    return out;
}

RightLists splitCatalogue(const QString &rights)
{
    RightLists lists;
    for (const RightEntry &entry : RightsCatalogue()) {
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
    return parts.join(QLatin1Char(','));
}

QList<int> agentKeysIn(const QString &list)
{
    QList<int> keys;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int key = part.trimmed().toInt(&ok);
        if (ok)
            keys << key;
    }
    return keys;
}

} // namespace core
