/*
 * Builds the "Datu imports no XLS failiem" tool window, where five buttons each start an import of
 * one sheet list through payments::SheetListImport and a status bar shows the row being handled.
 * importList asks for the file, disables every button, runs the import inside core::guarded with a
 * busy cursor and a progress counter, then enables the buttons again. The import reports back
 * through its onStatus, onProgress and onWait callbacks, which write to the first status panel and
 * the progress window. "Aizvērt" only hides the window.
 */
#include "payments/sheetimport/importsnoxls.h"

#include "core/session/mainformdati.h"
#include "core/ui/progress.h"
#include "platform/busycursor.h"
#include "platform/dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

TImportsNoXLS *ImportsNoXLS = nullptr;

// Delegates to the session constructor, using the session core::sessionOf() returns.
TImportsNoXLS::TImportsNoXLS(QWidget *owner)
    : TImportsNoXLS(core::sessionOf(), owner)
{}

TImportsNoXLS::TImportsNoXLS(core::TMainFormDati &session, QWidget *owner)
    : core::ToolWindow(
            owner, QStringLiteral("ImportsNoXLS"), QStringLiteral("Datu imports no XLS failiem"))
    , m_session(session)
{
    // The flags give a fixed-size window with minimize and close buttons and no maximize button.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    const auto button = [this](const QString &caption, const char *name) {
        return core::named(new QPushButton(caption, this), name);
    };
    btN_AGENTS = button(QStringLiteral("Darbinieku saraksta imports"), "btN_AGENTS");
    btN_KLIENTS = button(QStringLiteral("Klientu saraksta imports"), "btN_KLIENTS");
    btN_LIETA = button(QStringLiteral("Lietu saraksta imports"), "btN_LIETA");
    btN_LIGUMS = button(QStringLiteral("Līgumu saraksta imports"), "btN_LIGUMS");
    btO_ZURNALS = button(QStringLiteral("Darbību žurnāla imports"), "btO_ZURNALS");
    btClose = button(QStringLiteral("Aizvērt"), "btClose");

    StatusBar1 = core::named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    m_panel = new QLabel(StatusBar1);
    m_panel->setFixedWidth(200);
    m_panel->setIndent(6);
    // The second panel is never given text; only m_panel is written, through showStatus, and read,
    // through statusText.
    auto *second = new QLabel(StatusBar1);
    second->setFixedWidth(50);
    StatusBar1->addWidget(m_panel);
    StatusBar1->addWidget(second);

    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(16, 12, 16, 12);
    buttons->setSpacing(8);
    for (QPushButton *b : {btN_AGENTS, btN_KLIENTS, btN_LIETA, btN_LIGUMS, btO_ZURNALS}) {
        b->setMinimumHeight(28);
        buttons->addWidget(b);
    }
    buttons->addSpacing(12);
    btClose->setMinimumHeight(28);
    buttons->addWidget(btClose);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    setFixedSize(300, 290);

    connect(btN_AGENTS, &QPushButton::clicked, this, &TImportsNoXLS::btN_AGENTSClick);
    connect(btN_KLIENTS, &QPushButton::clicked, this, &TImportsNoXLS::btN_KLIENTSClick);
    connect(btN_LIETA, &QPushButton::clicked, this, &TImportsNoXLS::btN_LIETAClick);
    connect(btN_LIGUMS, &QPushButton::clicked, this, &TImportsNoXLS::btN_LIGUMSClick);
    connect(btO_ZURNALS, &QPushButton::clicked, this, &TImportsNoXLS::btO_ZURNALSClick);
    connect(btClose, &QPushButton::clicked, this, &TImportsNoXLS::btCloseClick);
}

QString TImportsNoXLS::statusText() const
{
    return m_panel->text();
}

void TImportsNoXLS::btCloseClick()
{
    hide();
}

void TImportsNoXLS::showStatus(const QString &text)
{
    // Painted at once: the import holds the event loop until it ends.
    m_panel->setText(text);
    m_panel->repaint();
}

void TImportsNoXLS::setButtonsEnabled(bool on)
{
    // btClose is included too, so the window cannot be hidden while an import runs.
    for (QPushButton *b : {btN_AGENTS, btN_KLIENTS, btN_LIETA, btN_LIGUMS, btO_ZURNALS, btClose})
        b->setEnabled(on);
}

void TImportsNoXLS::importList(payments::SheetList list)
{
    platform::FileDialogRequest request;
    request.caption = payments::sheetListTexts(list).fileQuestion;
    request.filter = QStringLiteral("XLS faili|*.XLS");
    request.defaultExtension = QStringLiteral("XLS");
    const QString path = platform::dialogs().openFile(request);
    // An empty path, meaning the dialog was cancelled, returns before any button is touched.
    if (path.isEmpty())
        return;
    // Disabled, so that no second import starts from a message box's event loop.
    setButtonsEnabled(false);
    core::guarded([&] {
        // The busy cursor, the import and the progress window live only inside the lambda, so they
        // are gone before the buttons are enabled again.
        platform::BusyCursor busy;
        payments::SheetListImport import(m_session);
        import.onStatus = [this](const QString &text) { showStatus(text); };
        core::RunProgress progress(this, QStringLiteral("Apstrādātas rindas: %1 no %2"));
        import.onProgress = progress.counter();
        import.onWait = progress.waitingForImport();
        import.run(list, path);
});
// Enabled again once core::guarded has returned.
setButtonsEnabled(true);
}
