/*
 * Drives the client store functions directly on a ClientsFixture database, with no window
 * involved. The tests cover the distinct city list, the contract-number uniqueness check and the
 * client save checks. The last two tests are table-driven, and each expectation streams its inputs
 * so a failing case names itself.
 */
#include "reference/clients/clientrules.h"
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
    // Each client is added first and then gets its PILSETA set; B's null QVariant leaves its city
    // NULL.
    for (const auto &c : clients)
        f.exec(fb::Sql("UPDATE N_KLIENTS SET PILSETA=:P WHERE ISN=:I"),
               {{QStringLiteral("P"), c.city},
                {QStringLiteral("I"), f.addClient(QString::fromUtf8(c.name))}});
    // The placeholder client has no city either.
    const QStringList expected{QStringLiteral("Cēsis"), QStringLiteral("Rīga")};
    // Rīga is set on two clients but listed once, Cēsis sorts before it, and both NULL cities are
    // left out.
    EXPECT_EQ(reference::loadClientCities(f.session), expected);
}

TEST(ClientStore, AContractNumberIsRefusedOnlyWhenAnotherContractHasIt)
{
    ClientsFixture f;
    const int client = f.addClient(QStringLiteral("A"));
    // Contract 7 holds number L-1; each case asks whether a contract with the given ISN may use a
    // number.
    f.exec(fb::Sql("INSERT INTO N_LIGUMS (ISN, ISKLIENTS, DATUMS, GNOS, NUMURS) VALUES "
                   "(7, :K, '2024-01-01', 'Līgums', 'L-1')"),
           {{QStringLiteral("K"), client}});
    // ISN 0, a new contract, and ISN 8, another contract, both clash with contract 7 over L-1.
    // Contract 7 keeping its own number passes, and the unused L-2 passes.
    const struct
    {
        const char *number;
        int isn;
        bool refused;
    } cases[] = {{"L-1", 0, true}, {"L-1", 8, true}, {"L-1", 7, false}, {"L-2", 0, false}};
    for (const auto &c : cases) {
        const auto refusal = reference::checkContractNumber(f.session, c.number, c.isn);
        EXPECT_EQ(refusal,
                  c.refused ? std::optional(
                          core::Refusal{QStringLiteral("Līguma numurs nedrīkst atkārtoties !!!"),
                                        QStringLiteral("NUMURS")})
                            : std::nullopt)
                << c.number << " " << c.isn;
    }
}

// The client editor's refusals before a save, in order, each naming the box it focuses.
TEST(ClientStore, ClientSaveRefusesPaymentDaysOutOfBoundsAndAnotherClientsCode)
{
    ClientsFixture f;
    // The client being saved owns code 100, while client B holds 200.
    const int own = f.addClient(QStringLiteral("A"), QStringLiteral("100"));
    f.addClient(QStringLiteral("B"), QStringLiteral("200"));
    const char *const days
            = "Nekorekta vērtība laukā \"Apmaksas dienas\": jābūt veselam skaitlim no 0 līdz "
              "36 500 !!!";
    const char *const code = "Klienta kods nedrīkst atkārtoties (klienta kodā vai klientu "
                             "struktūrvienību kodā) !!!";
    // Days pass when null or a whole number from 0 to 36500, so -1, 36501 and 10.5 fail. Code 200
    // belongs to B and is refused at IDKODS, while the own 100 and the unused 300 pass.
    const struct
    {
        QVariant days;
        const char *code;
        const char *message; // empty: saved
        const char *field;
    } cases[] = {
            {QVariant(), "100", "", ""},
            {0, "100", "", ""},
            {36500, "100", "", ""},
            {-1, "100", days, "KONSIGN_DIENAS"},
            {36501, "100", days, "KONSIGN_DIENAS"},
            {10.5, "100", days, "KONSIGN_DIENAS"},
            {30, "200", code, "IDKODS"},
            {30, "300", "", ""},
            // The first failing check wins.
            {-1, "200", days, "KONSIGN_DIENAS"},
    };
    for (const auto &c : cases) {
        const auto refusal = reference::checkClientSave(f.session, own, c.days, c.code);
        // A missing refusal is compared as an empty message and field.
        EXPECT_EQ(refusal ? refusal->message : QString(), QString::fromUtf8(c.message)) << c.code;
        EXPECT_EQ(refusal ? refusal->field : QString(), QLatin1String(c.field)) << c.code;
    }
}
