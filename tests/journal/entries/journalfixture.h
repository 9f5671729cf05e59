/*
 * Builds the database rows a journal window needs and commits them: an agent, one client, a
 * service group with one service, a case and a contract, each keyed by the keys inserted before
 * it. The session, insert, tran and the add helpers come from OfficeFixture. Tests add their own
 * entries through addEntry and drive a window's client and service boxes as a user would. The
 * registry and dialogs members live as long as the fixture, so every window a test opens reports
 * its message boxes to the same dialogs recorder.
 */
#pragma once

#include "journal/entries/zurnalsedit.h"
#include "platform/fb/database.h"
#include "tests/support/officefixture.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/sqltestdoor.h"
#include "tests/support/tempregistry.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDateTime>
#include <QTableView>

#include <gtest/gtest.h>

// One client with a case and a contract, one service, one employee; entries added by the test.
struct JournalFixture : OfficeFixture
{
    // The order of the inserts matters: the case needs the client and agent keys, and the contract
    // needs the client key. commitRetaining keeps the transaction open for the statements the
    // tests run later.
    JournalFixture()
    {
        session.CurrentUserRights = QStringLiteral("08_TTTT,09_TTTT");
        agent = insert("INSERT INTO N_AGENTS (UZVARDS, VARDS) VALUES ('Ozols', 'Pēteris') "
                       "RETURNING ISN");
        client = addClient(QStringLiteral("O'BRIEN SIA"));
        group = addServiceGroup(QStringLiteral("Konsultācijas"));
        service = addService(group, QStringLiteral("Konsultācija"), 21, 80);
        lieta = insert(fb::SqlTestDoor::of(
                QStringLiteral("INSERT INTO N_LIETA (ISKLIENTS, ISAGENTS, GNOS) VALUES "
                               "(%1, %2, 'Strīds') RETURNING ISN")
                        .arg(client)
                        .arg(agent)));
        ligums = insert(fb::SqlTestDoor::of(
                QStringLiteral("INSERT INTO N_LIGUMS (ISKLIENTS, DATUMS, GNOS, NUMURS) "
                               "VALUES (%1, '2024-01-01', 'L', 'L-1') RETURNING ISN")
                        .arg(client)));
        tran().commitRetaining();
    }

    // The day is parsed as dd.MM.yyyy, so text in another form gives an invalid date. Hours 1.5,
    // price 80, VAT 21 and no discount are fixed, and the tests' expected values rely on them.
    int addEntry(const QString &day, const QString &text, const QString &invoiced = "F")
    {
        const int isn = testsupport::addEntry(tran(),
                                              {.client = client,
                                               .caseKey = lieta,
                                               .contract = ligums,
                                               .agent = agent,
                                               .service = service,
                                               .day = QDate::fromString(day, "dd.MM.yyyy"),
                                               .text = text,
                                               .hours = 1.5,
                                               .price = 80,
                                               .vat = 21,
                                               .discount = 0,
                                               .invoiced = invoiced});
        tran().commitRetaining();
        return isn;
    }

    // An unknown field gives index -1, an invalid model index and an empty string.
    QString cell(To_zurnalsEdit &w, int row, const QString &field)
    {
        auto *m = w.grid()->model();
        return m->data(m->index(row, To_zurnalsEdit::columnFields().indexOf(field))).toString();
    }

    // Chooses the client from the panel's box and the service, as a user does on a new entry.
    void chooseClientAndService(QWidget &w)
    {
        auto *box = w.findChild<QComboBox *>("cmbKlients");
        box->setEditText("O'BRIEN SIA");
        // The name is typed alone, but the list item is found by its full text. ASSERT_GE only
        // returns from this helper, so the caller goes on after a failure.
        const int index = box->findText("O'BRIEN SIA (LV)");
        ASSERT_GE(index, 0);
        box->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so it
        // is emitted here for the window to react as it would to a user.
        Q_EMIT box->activated(index);
        auto *services = w.findChild<QComboBox *>("ISPRECE");
        // A service missing from the box gives findData -1, which leaves the box with no choice.
        services->setCurrentIndex(services->findData(service));
    }

    // A new entry in `w`, by the current agent, of the client and the service, priced.
    void startPricedEntry(To_zurnalsEdit &w)
    {
        // The same steps as JournalWindow::open followed by startEntry, on a classic window the
        // test owns.
        session.CurrentAgentIsn = agent;
        w.RefreshJournal(0, false);
        w.newEntry();
        chooseClientAndService(w);
        w.ApplyServicePrice();
    }

    testsupport::TempRegistry registry;
    testsupport::RecordingDialogs dialogs;
    // Keys of the rows the constructor inserted. They stay 0 until it runs.
    int agent = 0, client = 0, group = 0, service = 0, lieta = 0, ligums = 0;
};
