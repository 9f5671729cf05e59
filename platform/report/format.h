#pragma once

#include "platform/report/datatable.h"

#include <QString>
#include <QVariant>

namespace report {

// A number by a display mask: "#0.00", "0.00", "#0", "#0.000", "0.##". The decimal
// separator is always "."; halves round away from zero.
QString formatNumber(double value, const QString &mask);

// A date or date-time by a mask of the old kind: "dd.mm.yyyy", "hh:nn", "mm.yyyy".
QString formatDate(const QDateTime &value, const QString &mask);

// How a value prints: by the mask when one is given, else plainly (numbers with ".",
// dates "dd.MM.yyyy", a date-time with its time when it has one, null as nothing).
QString formatValue(const QVariant &value, const QString &mask = {});

bool isNumber(const QVariant &value);
// The field type a value is of: numbers Float, dates Date or DateTime, the rest Text.
FieldType valueType(const QVariant &value);

} // namespace report
