/*
 * Builds the Latvian texts and questions a save shows the user when statement lines meet what the
 * database holds. These are a line's one-row description, the list of locked days, and a Yes/No
 * question for each group of already entered lines. The last helper gives each partly entered line
 * the names and amounts of its kept and missing parts. describePartly's result, keyed by line
 * index, is what askKind reads for the Partly group. Both index matches alike with lines.
 */
#include "payments/statements/linequestions.h"

#include "core/ui/numberfield.h"
#include "platform/dialogs.h"

#include <QStringList>

namespace payments::statements {

namespace {

QString dayText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

QString lineText(const StatementLine &l)
{
    return QStringLiteral("Klients : ") + l.klients + QStringLiteral(" Datums: ")
           + dayText(l.datums) + QStringLiteral(" Numurs: ") + l.numurs + QStringLiteral(" Summa: ")
           + core::moneyText(l.summa);
}

void showLockedDays(const QMap<QDate, int> &locked)
{
    QString text = QStringLiteral("Datums ir bloķēts, apmaksu izdarīt nedrīkst !!!");
    // QMap keeps its keys in order, so the locked days are listed from earliest to latest, each
    // with its count of lines.
    for (auto it = locked.cbegin(); it != locked.cend(); ++it)
        text += QLatin1Char('\n') + dayText(it.key())
                + QStringLiteral(" (rindu skaits: %1)").arg(it.value());
    platform::dialogs().message(text);
}

bool askKind(Entered kind,
             const std::vector<ImportLine> &lines,
             const std::vector<Match> &matches,
             const QHash<std::size_t, PartlyText> &partly)
{
    // Each group lists at most ten lines; its count and sum still cover all of its lines.
    constexpr int Listed = 10;
    const auto of = [&](Entered k) {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (matches[i].kind == k)
                out.push_back(i);
        return out;
    };
    const auto listed = [&](const QString &heading, const std::vector<std::size_t> &which) {
        QString text = heading;
        int count = 0;
        for (std::size_t i : which) {
            // The count is raised before the test, so lines one to ten are shown and the eleventh
            // ends the loop.
            if (++count > Listed)
                break;
            text += QLatin1Char('\n') + lineText(lines[i].line);
            if (partly.contains(i))
                text += QStringLiteral("\n   ievadīts: ") + partly[i].kept
                        + QStringLiteral("; trūkst: ") + partly[i].missing;
        }
        // For 13 lines in a group this appends "... un vēl 3".
        if (which.size() > std::size_t(Listed))
            text += QStringLiteral("\n... un vēl %1").arg(which.size() - Listed);
        return text;
    };
    const auto sum = [&](const std::vector<std::size_t> &which) {
        double total = 0;
        for (std::size_t i : which)
            total += lines[i].line.summa;
        return core::moneyText(total);
    };
    QString text;
    if (kind == Entered::Yes) {
        const auto yes = of(Entered::Yes);
        // With no line of the kind, no question is asked and the answer reads as No.
        if (yes.empty())
            return false;
        text = listed(QStringLiteral("Šāda apmaksa jau ir ievadīta :"), yes)
               + QStringLiteral("\nJau ievadītas rindas: %1, summa kopā: %2")
                         .arg(yes.size())
                         .arg(sum(yes))
               + QStringLiteral("\nVai tiešām vēlaties dublēt ?");
    } else if (kind == Entered::Partly) {
        const auto some = of(Entered::Partly);
        if (some.empty())
            return false;
        double missing = 0;
        // These amounts come from missingParts via describePartly, so they match the part list
        // printed under each line.
        for (std::size_t i : some)
            missing += partly[i].missingSum;
        text = listed(QStringLiteral("Daļēji ievadīta (kāda no tās apmaksām kopš tam dzēsta) :"),
                      some)
               + QStringLiteral("\nDaļēji ievadītas rindas: %1, summa kopā: %2, trūkst kopā: %3")
                         .arg(some.size())
                         .arg(sum(some))
                         .arg(core::moneyText(missing))
               + QStringLiteral("\n\"Jā\" ievada tikai trūkstošās daļas, \"Nē\" tās izlaiž."
                                "\nVai ievadīt trūkstošās daļas ?");
    } else {
        // Any kind other than Yes and Partly asks one combined question for look-alike and
        // unrecorded lines.
        const auto alike = of(Entered::LookAlike), unrecorded = of(Entered::Unrecorded);
        if (alike.empty() && unrecorded.empty())
            return false;
        QStringList parts;
        if (!alike.empty())
            parts << listed(QStringLiteral("Varbūt jau ievadīta (cita faila rinda ar to pašu "
                                           "kontu, dienu, virzienu, summu un maksātāju, bet "
                                           "citu bankas numuru) :"),
                            alike);
        if (!unrecorded.empty())
            parts << listed(QStringLiteral("Varbūt jauna (līdzīga apmaksa ievadīta pirms "
                                           "programmas atjaunināšanas, kad rindas vēl netika "
                                           "atzīmētas) :"),
                            unrecorded);
        // The count and sum cover both groups together, look-alikes first.
        std::vector<std::size_t> both = alike;
        both.insert(both.end(), unrecorded.begin(), unrecorded.end());
        text = parts.join(QLatin1Char('\n'))
               + QStringLiteral("\nVarbūt jaunas rindas: %1, summa kopā: %2")
                         .arg(both.size())
                         .arg(sum(both))
               + QStringLiteral("\n\"Jā\" ievada tās kā jaunas, \"Nē\" tās izlaiž.\nVai tiešām "
                                "vēlaties dublēt ?");
    }
    // No is the default button, so confirming by habit does not duplicate payments.
    return platform::dialogs().question(text, QString(), platform::DefaultButton::No);
}

QHash<std::size_t, PartlyText> describePartly(fb::Transaction &tran,
                                              const std::vector<ImportLine> &lines,
                                              const std::vector<Match> &matches,
                                              EnteredLines &entered)
{
    QHash<std::size_t, PartlyText> out;
    ClientNames names(tran);
    const auto partText = [&](const Part &p) {
        QString name = names.of(p.client);
        // A client code above zero with no name is shown as a deleted client with its code. Code
        // zero or below shows the amount alone.
        if (name.isEmpty() && p.client > 0)
            name = QStringLiteral("(klients ar kodu %1 dzēsts)").arg(p.client);
        return (name.isEmpty() ? QString() : name + QLatin1Char(' ')) + core::moneyText(p.amount);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (matches[i].kind != Entered::Partly)
            continue;
        const EnteredRow &row = entered.row(matches[i].row);
        PartlyText text;
        QStringList kept, missing;
        for (const auto &k : row.kept)
            kept << partText(k.second);
        // A row entered before parts were kept yields a single missing part: the line's amount
        // less what its payments hold now.
        for (const auto &m : missingParts(lines[i].line, row)) {
            missing << partText(m.second);
            text.missingSum += m.second.amount;
        }
        text.kept = kept.join(QStringLiteral(", "));
        text.missing = missing.join(QStringLiteral(", "));
        out.insert(i, text);
    }
    return out;
}

} // namespace payments::statements
