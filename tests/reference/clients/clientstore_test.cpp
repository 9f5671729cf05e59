#include "reference/clients/clientstore.h"
#include "tests/reference/clients/clientsfixture.h"

#include <gtest/gtest.h>

TEST(ClientStore, CitiesAreListedOnceEachInOrderWithoutTheMissingOne)
{
    ClientsFixture f;
    const struct
    {
        const char *name;
        QVariant city;
    } clients[] = {{"A", QStringLiteral("Rīga")},
                   {"B", QVariant()},
                   {"C", QStringLiteral("Cēsis")},
                   {"D", QStringLiteral("Rīga")}};
    for (const auto &c : clients)
        f.exec(QStringLiteral("UPDATE N_KLIENTS SET PILSETA=:P WHERE ISN=:I"),
               {{QStringLiteral("P"), c.city},
                {QStringLiteral("I"), f.addClient(QString::fromUtf8(c.name))}});
    // The placeholder client has no city either.
    const QStringList expected{QStringLiteral("Cēsis"), QStringLiteral("Rīga")};
    EXPECT_EQ(reference::loadClientCities(f.session), expected);
}
