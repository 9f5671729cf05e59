#include "platform/dialogs.h"

#include "platform/error.h"
#include "platform/paths.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace platform {

namespace {

Dialogs *g_installed = nullptr;
QString g_applicationTitle;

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
    return QMessageBox::NoIcon;
}

} // namespace

Dialogs::~Dialogs() = default;

Answer Dialogs::askYesNoCancel(const QString &text, const QString &caption)
{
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
    static WidgetDialogs real;
    return g_installed ? *g_installed : real;
}

Dialogs *setDialogs(Dialogs *replacement)
{
    Dialogs *former = g_installed;
    g_installed = replacement;
    return former;
}

QString qtFileFilter(const QString &systemFilter)
{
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
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool WidgetDialogs::askQuestion(const QString &text,
                                const QString &caption,
                                DefaultButton defaultButton)
{
    QMessageBox box(QMessageBox::Question,
                    caption,
                    text,
                    QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(defaultButton == DefaultButton::Yes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

Answer WidgetDialogs::askYesNoCancel(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Question,
                    caption,
                    text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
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
    QFileDialog dialog(QApplication::activeWindow(), request.caption);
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
        if (QFileInfo(initial).isDir()) {
            dialog.setDirectory(initial);
        } else {
            dialog.setDirectory(QFileInfo(initial).absolutePath());
            dialog.selectFile(QFileInfo(initial).fileName());
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

void showError(Dialogs &dialogs,
               const QString &prefix,
               const std::exception &error,
               DialogIcon icon)
{
    dialogs.message(prefix + errorMessage(error), QString(), icon);
}

void showError(const std::exception &error)
{
    showError(dialogs(), QString(), error);
}

} // namespace platform
