/*
 * Shows message boxes, questions and file dialogs through Qt widgets, behind the Dialogs interface
 * that dialogs() hands out, unless setDialogs has installed a replacement. Each dialog gets
 * dialogOwner() as its parent and runs through execAbove, so it opens above the asking window, a
 * modal dialog or the active window. AskingWindow guards set the file-wide asking window and
 * restore it when they end. The file dialog's type column comes from LatvianFileTypes, which
 * caches Latvian MIME descriptions behind a mutex. showError shows refusals without the caller's
 * prefix.
 */
#include "platform/dialogs.h"

#include "platform/askingwindow.h"
#include "platform/error.h"
#include "platform/paths.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMutex>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace platform {

namespace {

// When set, dialogs() returns this instead of the widget implementation.
Dialogs *g_installed = nullptr;
// Empty means applicationTitle falls back to the application's display name.
QString g_applicationTitle;
// A QPointer, so a window destroyed while a guard lives reads as null rather than dangling.
QPointer<QWidget> g_asking;

// Runs a dialog above its owner and active: a window given no owner, or whose owner is not the
// active one, may open behind it on a desktop that keeps the focus where it is.
int execAbove(QDialog &dialog)
{
    // Modal from its first showing, as exec() would make it.
    if (dialog.windowModality() == Qt::NonModal)
        dialog.setWindowModality(Qt::ApplicationModal);
    // Modality is set before the first show, because it does not take effect on a window that is
    // already shown.
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    // exec shows the dialog and blocks until it closes.
    return dialog.exec();
}

QMessageBox::Icon boxIcon(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::None:
        return QMessageBox::NoIcon;
    case DialogIcon::Information:
        return QMessageBox::Information;
    case DialogIcon::Warning:
        return QMessageBox::Warning;
    case DialogIcon::Error:
        return QMessageBox::Critical;
    case DialogIcon::Question:
        return QMessageBox::Question;
    }
    // Reached only for a value outside the enum.
    return QMessageBox::NoIcon;
}

// The file dialog's "Type" column in Latvian whatever the machine's locale: Qt takes the
// MIME database's description in the locale's language, and has no Latvian "Folder". The
// database's Latvian description is read from its file once per type. Called from the dialog's
// background thread too.
class LatvianFileTypes : public QFileIconProvider
{
public:
    QString type(const QFileInfo &info) const override
    {
        QString name;
        if (info.isDir())
            name = QStringLiteral("inode/directory");
        else if (info.isFile())
            name = QMimeDatabase().mimeTypeForFile(info).name();
        // A name is empty when the entry is neither a directory nor a file; such an entry keeps
        // Qt's own text.
        const QString latvian = name.isEmpty() ? QString() : description(name);
        return latvian.isEmpty() ? QFileIconProvider::type(info) : latvian;
    }

private:
    QString description(const QString &mimeType) const
    {
        // type() runs on the dialog's background thread too. The lock covers both the cache and
        // the file read, so each type's file is read at most once.
        const QMutexLocker lock(&m_mutex);
        const auto found = m_descriptions.constFind(mimeType);
        if (found != m_descriptions.constEnd())
            return *found;
        QString text;
        QFile file(QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                          QStringLiteral("mime/") + mimeType
                                                  + QStringLiteral(".xml")));
        if (file.open(QIODevice::ReadOnly)) {
            QXmlStreamReader xml(&file);
            // The loop stops at the first Latvian comment. `continue` leaves the reader inside
            // mime-type, so its children are read next.
            while (text.isEmpty() && xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("mime-type"))
                    continue; // its children follow
                if (xml.name() == QLatin1String("comment")
                    && xml.attributes().value(QStringLiteral("xml:lang")) == QLatin1String("lv"))
                    text = xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
        }
        // An empty result is cached too, so a type without a Latvian description is not read
        // again.
        m_descriptions.insert(mimeType, text);
        return text;
    }

    mutable QMutex m_mutex;
    mutable QHash<QString, QString> m_descriptions;
};

} // namespace

Dialogs::~Dialogs() = default;

AskingWindow::AskingWindow(const QObject *asker)
    : m_former(g_asking)
{
    // Walks up from asker to its first widget ancestor and takes that widget's top-level window.
    // With no widget in the chain, the asking window stays as it was.
    for (const QObject *o = asker; o; o = o->parent())
        if (const auto *w = qobject_cast<const QWidget *>(o)) {
            g_asking = const_cast<QWidget *>(w)->window();
            break;
        }
}

AskingWindow::~AskingWindow()
{
    // Restores the asking window from before this guard, so nested guards must end in reverse
    // order, as scoped objects do.
    g_asking = m_former;
}

QWidget *dialogOwner()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    // A hidden asking window is passed over in favour of the active window.
    if (g_asking && g_asking->isVisible())
        return g_asking;
    return QApplication::activeWindow();
}

Answer Dialogs::askYesNoCancel(const QString &text, const QString &caption)
{
    // The default reply: a two-way question with Yes as the default, which never returns Cancel.
    return askQuestion(text, caption, DefaultButton::Yes) ? Answer::Yes : Answer::No;
}

QString applicationTitle()
{
    return g_applicationTitle.isEmpty() ? QGuiApplication::applicationDisplayName()
                                        : g_applicationTitle;
}

void setApplicationTitle(const QString &title)
{
    g_applicationTitle = title;
}

Dialogs &dialogs()
{
    // Built on first use and kept for the rest of the run.
    static WidgetDialogs real;
    return g_installed ? *g_installed : real;
}

Dialogs *setDialogs(Dialogs *replacement)
{
    // The former one is returned so the caller can reinstall it later.
    Dialogs *former = g_installed;
    g_installed = replacement;
    return former;
}

QString qtFileFilter(const QString &systemFilter)
{
    // For example, "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log);;All (*.*)". A trailing
    // name with no patterns is dropped.
    const QStringList parts = systemFilter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(u';', Qt::SkipEmptyParts);
        for (QString &pattern : patterns)
            pattern = pattern.trimmed();
        filters << parts.at(i).trimmed() + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

void WidgetDialogs::showMessage(const QString &text, const QString &caption, DialogIcon icon)
{
    QMessageBox box(boxIcon(icon),
                    caption.isEmpty() ? applicationTitle() : caption,
                    text,
                    QMessageBox::Ok,
                    dialogOwner());
    box.setWindowModality(Qt::ApplicationModal);
    execAbove(box);
}

bool WidgetDialogs::askQuestion(const QString &text,
                                const QString &caption,
                                DefaultButton defaultButton)
{
    // The caption is passed as given; unlike showMessage, there is no fallback to the application
    // title.
    QMessageBox box(QMessageBox::Question,
                    caption,
                    text,
                    QMessageBox::Yes | QMessageBox::No,
                    dialogOwner());
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(defaultButton == DefaultButton::Yes ? QMessageBox::Yes : QMessageBox::No);
    // Escape, or closing the box, answers No.
    box.setEscapeButton(QMessageBox::No);
    return execAbove(box) == QMessageBox::Yes;
}

Answer WidgetDialogs::askYesNoCancel(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Question,
                    caption,
                    text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    dialogOwner());
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape, or closing the box, answers Cancel. The default case below maps any other result to
    // Cancel as well.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (execAbove(box)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

QString WidgetDialogs::chooseFile(const FileDialogRequest &request, bool save)
{
    static LatvianFileTypes types; // outlives every dialog and its background thread
    QFileDialog dialog(dialogOwner(), request.caption);
    dialog.setIconProvider(&types);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.filter.isEmpty()) {
        dialog.setNameFilter(qtFileFilter(request.filter));
        // The system's filters ("*.ZIP", "*.gdb") name files of either letter case.
        dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    }
    if (!request.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(request.defaultExtension);
    const QString initial = localPath(request.initialPath);
    if (!initial.isEmpty()) {
        // A directory opens as it is; a file path opens its folder with that file preselected.
        if (QFileInfo(initial).isDir()) {
            dialog.setDirectory(initial);
        } else {
            dialog.setDirectory(QFileInfo(initial).absolutePath());
            dialog.selectFile(QFileInfo(initial).fileName());
        }
    }
    // An empty string means the user cancelled or nothing was chosen.
    if (execAbove(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // Separators are turned into the system's own, so backslashes on Windows.
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

void showError(Dialogs &dialogs,
               const QString &prefix,
               const std::exception &error,
               DialogIcon icon)
{
    // A refusal is shown by its own message, without the prefix and with message's default icon.
    if (isRefusal(error)) {
        dialogs.message(errorMessage(error));
        return;
    }
    dialogs.message(prefix + errorMessage(error), QString(), icon);
}

void showError(const std::exception &error)
{
    showError(dialogs(), QString(), error);
}

} // namespace platform
