#include "payments/statements/lineidentity.h"

#include <QCryptographicHash>
#include <QStringList>

namespace payments::statements {

namespace {

QString amountText(double amount)
{
    return QString::number(amount, 'f', 2);
}

QString dayText(const QDate &day)
{
    return day.isValid() ? day.toString(Qt::ISODate) : QString();
}

} // namespace

QString LineIdentities::take(const QString &text)
{
    const int place = ++m_seen[text];
    const QByteArray whole = (text + QChar(0x1f) + QString::number(place)).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(whole, QCryptographicHash::Sha256).toHex());
}

QString LineIdentities::byReference(const QString &ownAccount,
                                    const QString &reference,
                                    const QString &transaction,
                                    const QDate &day,
                                    bool debit,
                                    double amount)
{
    return take(QStringList{QStringLiteral("R"),
                            ownAccount,
                            reference,
                            transaction,
                            dayText(day),
                            debit ? QStringLiteral("D") : QStringLiteral("C"),
                            amountText(amount)}
                        .join(QChar(0x1f)));
}

QString LineIdentities::byWholeLine(const StatementLine &line,
                                    const QString &ownReference,
                                    const QDate &ownDay,
                                    const QString &direction)
{
    return take(QStringList{QStringLiteral("L"),
                            dayText(ownDay),
                            ownReference,
                            amountText(line.summa),
                            line.konts,
                            line.klients,
                            line.pamats,
                            direction}
                        .join(QChar(0x1f)));
}

} // namespace payments::statements
