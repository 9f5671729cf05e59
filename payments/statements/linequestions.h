#pragma once

#include "payments/statements/importline.h"
#include "payments/statements/linepairing.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QString>

#include <vector>

namespace fb {
class Transaction;
}

namespace payments::statements {

// A statement line as the save's messages name it.
QString lineText(const StatementLine &l);

// The locked days of a save, each with how many of its lines it refused: said once.
void showLockedDays(const QMap<QDate, int> &locked);

// What the question for a partly entered line names: what is kept and what is missing.
struct PartlyText
{
    QString kept, missing;
    double missingSum = 0;
};

// The question's text for each partly entered line: its kept and missing parts, clients by name.
QHash<std::size_t, PartlyText> describePartly(fb::Transaction &tran,
                                              const std::vector<ImportLine> &lines,
                                              const std::vector<Match> &matches,
                                              EnteredLines &entered);

// One question for each kind of line found entered, No (skip them) as the default: entering the
// lines of one kind never enters those of another.
bool askKind(Entered kind,
             const std::vector<ImportLine> &lines,
             const std::vector<Match> &matches,
             const QHash<std::size_t, PartlyText> &partly);

} // namespace payments::statements
