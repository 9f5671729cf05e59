#pragma once

#include "reports/fixed/selectionconditions.h"

#include <QDate>
#include <QList>
#include <QString>

class QObject;
namespace core {
class TMainFormDati;
}

namespace reports {

class FixedReport;

// What the launcher hands a report for a run: the period and the selection dialog's choice.
struct ReportRequest
{
    QDate from;
    QDate to;
    SelectionConditions selection;

    // "dd.MM.yyyy-dd.MM.yyyy", as the titles show the period.
    QString period() const;
};

// One fixed report of the launcher, in the order of its radio buttons: the caption, a right the
// report needs beyond the launcher's own (empty: none), and its class, made once per launcher
// with the launcher as owner; the class sets itself up for a run (FixedReport::setUp).
struct FixedReportKind
{
    QString caption;
    QString right;
    FixedReport &(*make)(core::TMainFormDati &session, QObject *owner);
};

// Adding a report: its class (a FixedReport with setUp) and one row here.
const QList<FixedReportKind> &fixedReportKinds();

} // namespace reports
