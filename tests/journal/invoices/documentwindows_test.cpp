/*
 * Drives the journal, invoice and client-balance windows as a user would and checks which document
 * each command produces. WindowFixture extends DocumentFixture with one client, one case and one
 * contract, all committed. storeTemplate registers a single template file under all four registry
 * values that a window reads. Each test then builds a window on the shared session and presses its
 * button or action. It checks the files recorded in shownPaths, the dialogs recorded by the
 * fixture, or the visible report previews. Tests that open the report designer reset DizainerisF
 * at the end, so no later test inherits it.
 */
#include "app/invoicehooks.h"
#include "documents/templates/wordtemplates.h"
#include "journal/entries/journalcontroller.h"
#include "journal/entries/zurnalsdrafts.h"
#include "journal/entries/zurnalsedit.h"
#include "journal/entries/zurnalsnewedit.h"
#include "journal/invoices/pavoutedit.h"
#include "platform/registry.h"
#include "platform/report/preview.h"
#include "reports/dizaineris.h"
#include "tests/journal/invoices/documentfixture.h"
#include "tests/support/desktopstandin.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace reports;

namespace {

struct WindowFixture : DocumentFixture
{
    WindowFixture()
    {
        // Rights 08 and 09 are enough to use drafts; the first test appends 17 to restrict prices.
        session.CurrentUserRights = QStringLiteral("08_TTTT,09_TTTT");
        client = data.addClient("SIA \"Ozols\"");
        caseKey = data.addCase(client, "Strīds");
        contract = data.addContract(client, "L-1");
        // Commits here so the windows, which read through the same session transaction, see the
        // client, case and contract.
        tran().commitRetaining();
    }
    // The same template under every value of `key`.
    QString storeTemplate(const QString &key)
    {
        // The template carries only KLIENTS and BEZPVNSUMMA, the fields these tests read back with
        // fieldsOf.
        const QString file = writeTemplate("Projekts", {"KLIENTS", "BEZPVNSUMMA"}, {}, {});
        platform::Registry reg;
        reg.openKey(key, true);
        // Writing all four values means the window finds a template whichever of them it chooses
        // for the entries (with or without expenses and discount).
        for (const char *v : {"RekinaProjektaFailsArIzdevumiem",
                              "RekinaProjektaFailsArIzdevumiemArAtlaidi",
                              "RekinaProjektaFailsBezIzdevumiem",
                              "RekinaProjektaFailsBezIzdevumiemArAtlaidi"})
            reg.writeString(QString::fromLatin1(v), file);
        // The file path is returned so a caller can derive the folder the draft is written into.
        return file;
    }
    void addEntry(double hours)
    {
        // The price and VAT come from the Entry defaults, 80 and 21, so two hours give a net of
        // 160.00.
        data.addEntry({.client = client, .caseKey = caseKey, .contract = contract, .hours = hours});
    }

    // These stay 0 until the constructor fills them with the keys the data helpers return.
    int client = 0, caseKey = 0, contract = 0;
};

TEST(DocumentWindows, DraftCommandsFollowThePriceRestriction)
{
    // The same checks run once unrestricted and once with right 17 added. A fresh fixture each
    // time keeps the right from carrying over into the next pass.
    for (const bool restricted : {false, true}) {
        SCOPED_TRACE(restricted);
        WindowFixture f;
        if (restricted)
            f.session.CurrentUserRights += ",17_TTTT";
        // Both the classic window and the new-look window are built on the same session, so both
        // read the same rights.
        To_zurnalsEdit classic(f.session, nullptr);
        To_zurnalsNewEdit newLook(f.session, nullptr);
        // The draft button, and the new-look window's draft action, are enabled exactly when the
        // price right is absent.
        EXPECT_EQ(classic.draftButton()->isEnabled(), !restricted);
        // The all-clients draft stays hidden in both windows and in both passes.
        EXPECT_FALSE(classic.allClientsDraftAction()->isVisible());
        EXPECT_EQ(newLook.actRekinaProjekts->isEnabled(), !restricted);
        EXPECT_FALSE(newLook.allClientsDraftAction->isVisible());
        if (restricted) {
            // Hidden items cannot show their state; triggered, they still do nothing.
            classic.allClientsDraftAction()->trigger();
            newLook.allClientsDraftAction->trigger();
            classic.Rinaprojektsvisiemklientiem1Click();
            EXPECT_TRUE(f.dialogs.shown().isEmpty());
        }
    }
}

TEST(DocumentWindows, ClassicDraftFollowsTheDocumentSetting)
{
    WindowFixture f;
    // The draft goes into the folder that holds the template, so the expected path is built from
    // it.
    const QString folder = QFileInfo(f.storeTemplate("Software\\OSTRELM\\Corvantis\\o_zurnalsEdit"))
                                   .absolutePath();
    f.addEntry(2);
    // Format 1 makes a Word draft.
    f.session.InvoiceDocFormat = 1;
    To_zurnalsEdit classic(f.session, nullptr);
    classic.RefreshJournal(0, false);
    // A current journal row is required for the draft button to have anything to draft.
    ASSERT_GT(classic.currentIsn(), 0);

    // Expected result: one file named after the client with the quotes dropped and "_1" added, and
    // a net of 2 h × 80 = 160.00. The recorded messages are printed if the path differs.
    classic.draftButton()->click();
    const QString draft = QDir(folder).filePath("SIA Ozols_1.docx");
    ASSERT_EQ(f.shownPaths, QStringList{draft}) << f.dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(DocumentFixture::fieldsOf(draft).value("BEZPVNSUMMA"), "160.00");

    // The report layout when the office keeps invoices as reports (the shipped one, with no
    // question); the new-look window stays with Word.
    f.session.InvoiceDocFormat = 0;
    // The report path needs the designer host connected, as it is in the running program.
    connectDesignerHost(); // as the start-up does
    classic.draftButton()->click();
    EXPECT_TRUE(f.dialogs.shown().isEmpty()) << f.dialogs.messages().join(" / ").toStdString();
    // The preview is found among the visible top-level widgets: exactly one, showing the client's
    // full name with its quotes.
    QList<report::ReportPreview *> previews;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<report::ReportPreview *>(w); p && p->isVisible())
            previews << p;
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(previews[0]->document().itemTexts("dbKlients"), QStringList{"SIA \"Ozols\""});
    // The previews are deleted and DizainerisF is reset so no window or designer survives into
    // later tests.
    for (report::ReportPreview *p : std::as_const(previews))
        delete p;
    DizainerisF.reset();
    f.dialogs.clear();
    // The new-look window ignores format 0 and still makes a Word file, so shownPaths grows to 2
    // and no message is recorded.
    To_zurnalsNewEdit newLook(f.session, nullptr);
    newLook.controller()->RefreshJournal(0, false);
    newLook.actRekinaProjekts->trigger();
    EXPECT_EQ(f.shownPaths.size(), 2);
    EXPECT_TRUE(f.dialogs.messages().isEmpty());
}

TEST(DocumentWindows, DraftOfEntriesAllInvoicedSaysSo)
{
    WindowFixture f;
    f.storeTemplate("Software\\OSTRELM\\Corvantis\\o_zurnalsEdit");
    // One entry is already invoiced and the other is excluded, so neither can go onto a draft.
    f.data.addEntry({.client = f.client,
                     .caseKey = f.caseKey,
                     .contract = f.contract,
                     .hours = 2,
                     .invoiced = "T"});
    f.data.addEntry({.client = f.client,
                     .caseKey = f.caseKey,
                     .contract = f.contract,
                     .hours = 1,
                     .excluded = "T"});
    const QStringList allInvoiced{
            "Nebija ierakstu, kam veidot rēķina projektu !!!\nVisi izvēlētie pakalpojumu ieraksti"
            " jau ir iekļauti rēķinos vai atzīmēti neiekļaušanai rēķinā."};
    To_zurnalsEdit classic(f.session, nullptr);
    classic.RefreshJournal(0, false);
    ASSERT_GT(classic.currentIsn(), 0);
    connectDesignerHost(); // as the start-up does
    // Word drafts, the report layout, and every client of the selection.
    for (const int format : {1, 0}) {
        SCOPED_TRACE(format);
        f.session.InvoiceDocFormat = format;
        f.dialogs.clear();
        classic.draftButton()->click();
        EXPECT_EQ(f.dialogs.messages(), allInvoiced);
    }
    f.dialogs.clear();
    classic.Rinaprojektsvisiemklientiem1Click();
    EXPECT_EQ(f.dialogs.messages(), allInvoiced);
    // No file is shown and no preview is left visible, whichever path produced the message.
    EXPECT_TRUE(f.shownPaths.isEmpty());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<report::ReportPreview *>(w) && w->isVisible());
    DizainerisF.reset();
}

TEST(DocumentWindows, InvoiceButtonMakesTheDocumentOfTheCurrentInvoice)
{
    WindowFixture f;
    f.storeTemplate("Software\\OSTRELM\\Corvantis\\o_pavout");
    // The invoice header is inserted directly, and its ISN is taken from RETURNING.
    const int invoice = f.data.insert(
            "INSERT INTO O_PAVOUT_HD (ISKLIENTS, ISLIGUMS, ISLIETA, DATUMS, NUMURS, APMAKS_SUM, "
            "ATLAIDE) VALUES (:K, :G, :L, '2024-05-03', 'RK1', 0, 0) RETURNING ISN",
            {{"K", f.client}, {"G", f.contract}, {"L", f.caseKey}});
    // One line of 100 × 2 gives a net of 200.00.
    f.data.exec("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, NODOKLIS, ATLAIDE) "
                "VALUES (:H, :P, 100, 2, 21, 0)",
                {{"H", invoice}, {"P", f.data.service}});
    f.tran().commitRetaining();
    To_pavoutEdit w(f.session, nullptr);
    // The pavout window opens with the newest invoice current.
    ASSERT_EQ(w.currentInvoice(), invoice);
    w.BtPrintClick();
    ASSERT_EQ(f.shownPaths.size(), 1) << f.dialogs.messages().join(" / ").toStdString();
    EXPECT_EQ(DocumentFixture::fieldsOf(f.shownPaths[0]).value("BEZPVNSUMMA"), "200.00");
}

// "Rēķins" as the user presses it, on a desktop that has a program for .docx and on one that
// has none: the document is named after its invoice, and the handler never sees the database
// user and password.
TEST(DocumentWindows, InvoiceDocumentReachesTheDesktopUnderTheInvoicesName)
{
    // The number 'RK/2024-7' has a slash, which the expected file name shows as "_".
    WindowFixture f;
    f.storeTemplate("Software\\OSTRELM\\Corvantis\\o_pavout");
    const int client = f.data.addClient("SIA \"Vārdu Pārbaude\"");
    const int invoice = f.data.insert(
            "INSERT INTO O_PAVOUT_HD (ISKLIENTS, ISLIGUMS, ISLIETA, DATUMS, NUMURS, APMAKS_SUM, "
            "ATLAIDE) VALUES (:K, :G, :L, '2024-05-03', 'RK/2024-7', 0, 0) RETURNING ISN",
            {{"K", client}, {"G", f.contract}, {"L", f.caseKey}});
    f.data.exec("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, NODOKLIS, ATLAIDE) "
                "VALUES (:H, :P, 100, 2, 21, 0)",
                {{"H", invoice}, {"P", f.data.service}});
    f.tran().commitRetaining();
    // Files left behind by an earlier run are removed first. Otherwise the first document would
    // get a " (2)" suffix and the expected names would be wrong.
    QDir folder(documents::filledDocumentsFolder());
    for (const QString &left : folder.entryList({"RK_2024-7 SIA Vārdu Pārbaude*.docx"}))
        folder.remove(left);

    word::Document::setOpener(nullptr); // the desktop's own, through xdg-open
    // Secrets are placed in the environment so that the handler's recorded call can be checked for
    // them.
    testsupport::SecretsInEnvironment secrets;
    To_pavoutEdit w(f.session, nullptr);
    w.show();
    // The window is pointed at this invoice explicitly, because a second client and invoice now
    // exist.
    w.RefreshInvoiceList(invoice, false);
    ASSERT_EQ(w.currentInvoice(), invoice);
    const QString first = folder.filePath("RK_2024-7 SIA Vārdu Pārbaude.docx");
    {
        testsupport::DesktopStandIn desktop({.defaultProgram = QStringLiteral("writer.desktop")});
        QTest::mouseClick(w.findChild<QToolButton *>("btPrint"), Qt::LeftButton);
        const QString call = desktop.openCall();
        // The recorded call must begin with the document's path as its argument line.
        EXPECT_TRUE(call.startsWith("arg=" + first + "\n")) << call.toStdString();
        secrets.expectNoneIn(call);
        EXPECT_TRUE(f.dialogs.shown().isEmpty()) << f.dialogs.texts().join(" / ").toStdString();
        EXPECT_EQ(DocumentFixture::fieldsOf(first).value("BEZPVNSUMMA"), "200.00");
    }
    {
        // No program for .docx: xdg-open finds no method, and the user learns where the file is.
        testsupport::DesktopStandIn desktop({.defaultProgram = QStringLiteral(""), .openExit = 3});
        QTest::mouseClick(w.findChild<QToolButton *>("btPrint"), Qt::LeftButton);
        // The same invoice printed again while the first file still exists is given " (2)".
        const QString second = folder.filePath("RK_2024-7 SIA Vārdu Pārbaude (2).docx");
        EXPECT_TRUE(desktop.openCall().startsWith("arg=" + second + "\n"));
        // A non-zero exit from the opener produces a message giving the saved path instead of
        // failing silently.
        EXPECT_EQ(f.dialogs.messages(),
                  QStringList{"Dokuments saglabāts failā:\n" + second
                              + "\n\nŠajā datorā .docx failiem nav norādīta programma; "
                                "atveriet to ar teksta redaktoru, kas lasa Word dokumentus."});
        EXPECT_EQ(DocumentFixture::fieldsOf(second).value("BEZPVNSUMMA"), "200.00");
    }
    // Both documents are removed, so the next run starts with the folder clean.
    EXPECT_TRUE(folder.remove("RK_2024-7 SIA Vārdu Pārbaude.docx"));
    EXPECT_TRUE(folder.remove("RK_2024-7 SIA Vārdu Pārbaude (2).docx"));
}

} // namespace
