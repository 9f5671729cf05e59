/*
 * Edits the list of document paths attached to a journal entry. setLinks splits the stored string
 * into the list, and links() joins the list back, in list order, for the entry to save. The path
 * field is filled by the file dialog and moved into the list by addLink only after the editing
 * check, the typed-text check and the separator rule pass. addLink and deleteLink ask the editing
 * callback on every click, while chooseFile and openLink work whether or not the entry is being
 * edited. openLink opens only an existing file that is not runnable.
 */
#include "journal/documents/doclinksbox.h"

#include "core/ui/refusals.h"
#include "journal/entries/journalrules.h"
#include "platform/dialogs.h"
#include "platform/opener.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// The callback is asked at each add and delete, so it follows the form's current mode rather than
// its mode at construction.
DocLinksBox::DocLinksBox(std::function<bool()> editing, QWidget *parent)
    : QGroupBox(QStringLiteral("Pievienotie dokumenti"), parent)
    , m_editing(std::move(editing))
{
    // Object names are what refusals name as their control; addLink passes the path field's name
    // to docLinkRefusal.
    setObjectName(QStringLiteral("gbDokumenti"));
    auto *g = new QGridLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstDokLinki"));
    m_list->setMaximumHeight(70);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("edLinks"));
    // Makes a button parented to the box, names it and connects its click to the given member
    // slot.
    auto button = [this](const char *name, const QString &caption, void (DocLinksBox::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    // Row 0: the list across four columns. Row 1: the path field across three columns and the
    // Links button. Row 2: add, delete and open.
    g->addWidget(m_list, 0, 0, 1, 4);
    g->addWidget(m_path, 1, 0, 1, 3);
    g->addWidget(button("btLinks", QStringLiteral("Links"), &DocLinksBox::chooseFile), 1, 3);
    g->addWidget(button("btAddLink", QStringLiteral("Pievienot"), &DocLinksBox::addLink), 2, 0);
    g->addWidget(button("btDelLinks", QStringLiteral("Dzēst"), &DocLinksBox::deleteLink), 2, 1);
    g->addWidget(button("btOpenFile", QStringLiteral("Atvērt"), &DocLinksBox::openLink), 2, 2);
}

// The path field is also cleared, so a path chosen for the previous entry does not carry over.
void DocLinksBox::setLinks(const QString &docLinki)
{
    m_list->clear();
    m_path->clear();
    m_list->addItems(journal::splitDocLinks(docLinki));
}

QString DocLinksBox::links() const
{
    QStringList paths;
    for (int i = 0; i < m_list->count(); ++i)
        paths << m_list->item(i)->text();
    return journal::joinDocLinks(paths);
}

void DocLinksBox::chooseFile()
{
    platform::FileDialogRequest request;
    request.defaultExtension = QStringLiteral("DOCX");
    request.initialPath = QStringLiteral("*.*");
    request.filter = QStringLiteral("DOCX un PDF|*.DOCX;*.DOC;*.PDF");
    request.caption = QStringLiteral("Kur atrodas pievienojamā faila links ?");
    const QString path = platform::dialogs().openFile(request);
    // A cancelled dialog gives an empty path and leaves the field as it was. A chosen file is
    // stored as an absolute path.
    if (!path.isEmpty())
        m_path->setText(QFileInfo(path).absoluteFilePath());
}

void DocLinksBox::addLink()
{
    if (!m_editing()) {
        platform::dialogs().message(QStringLiteral("Ierakstam jābūt labošanas režīmā !!!"));
        return;
    }
    if (m_path->text().isEmpty()) {
        platform::dialogs().message(QStringLiteral("Nav izvēlēts fails !!!"));
        m_path->setFocus();
        return;
    }
    // A path stored with substitutes would name no file.
    if (!core::checkTypedText(this))
        return;
    // The stored links are joined by "|": a path holding it would come back as two.
    if (const auto refusal = journal::docLinkRefusal(m_path->text(), m_path->objectName())) {
        core::showRefusal(*refusal, this);
        return;
    }
    m_list->addItem(m_path->text());
    m_path->clear();
}

void DocLinksBox::deleteLink()
{
    if (!m_editing()) {
        platform::dialogs().message(QStringLiteral("Ierakstam jābūt labošanas režīmā !!!"));
        return;
    }
    QListWidgetItem *item = m_list->currentItem();
    // An item with empty text counts as nothing to delete.
    if (item && !item->text().isEmpty())
        delete m_list->takeItem(m_list->row(item));
    else
        platform::dialogs().message(QStringLiteral("Nav faila linku ko dzēst !!!"));
}

void DocLinksBox::openLink()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item || item->text().isEmpty()) {
        platform::dialogs().message(QStringLiteral("Nav ievadīts faila links !!!"));
        return;
    }
    const QString path = item->text();
    const QFileInfo info(path);
    // A directory fails here as well as a missing path.
    if (!info.exists() || !info.isFile()) {
        platform::dialogs().message(QStringLiteral("Fails nav atrasts !!!\n") + path);
        return;
    }
    // A stored link is only opened as a document, never run.
    if (platform::isRunnableFile(path)) {
        platform::dialogs().message(QStringLiteral("Šo failu atvērt nedrīkst !!!\n") + path);
        return;
    }
    // Opened through the platform opener by its absolute path.
    platform::openDocument(info.absoluteFilePath());
}
