#pragma once

#include <QString>

#include <exception>

namespace platform {

enum class DialogIcon { None, Information, Warning, Error, Question };
enum class DefaultButton { Yes, No };
enum class Answer { Yes, No, Cancel };

// A file dialog as the system asks for it. The filter is in the system's form,
// "ZIP faili|*.ZIP" (description and patterns in pairs, patterns split by ";").
struct FileDialogRequest
{
    QString caption;
    QString initialPath; // a folder or a file
    QString filter;
    QString defaultExtension; // without the dot, e.g. "GDB"
};

// Every message box, question and file dialog goes through this, so that a test can
// read what the user would have been shown and answer in the user's place.
class Dialogs
{
public:
    virtual ~Dialogs();

    // A message box with an OK button; an empty caption shows the application's title.
    void
    message(const QString &text, const QString &caption = {}, DialogIcon icon = DialogIcon::None)
    {
        showMessage(text, caption, icon);
    }
    // A task-modal Yes/No question with the question icon; true for Yes.
    bool question(const QString &text,
                  const QString &caption = {},
                  DefaultButton defaultButton = DefaultButton::Yes)
    {
        return askQuestion(text, caption, defaultButton);
    }
    // A task-modal Yes/No/Cancel question with the question icon.
    Answer questionYesNoCancel(const QString &text, const QString &caption = {})
    {
        return askYesNoCancel(text, caption);
    }
    // The chosen file's path, or empty when the dialog was cancelled.
    QString openFile(const FileDialogRequest &request) { return chooseFile(request, false); }
    QString saveFile(const FileDialogRequest &request) { return chooseFile(request, true); }

protected:
    virtual void showMessage(const QString &text, const QString &caption, DialogIcon icon) = 0;
    virtual bool
    askQuestion(const QString &text, const QString &caption, DefaultButton defaultButton)
            = 0;
    virtual QString chooseFile(const FileDialogRequest &request, bool save) = 0;
    // Dialogs without a Cancel button of their own answer Yes or No.
    virtual Answer askYesNoCancel(const QString &text, const QString &caption);
};

// The application's title, which a message box with an empty caption shows; until it is set, the
// application's display name. Kept apart from that name, which Qt adds to every window's title.
QString applicationTitle();
void setApplicationTitle(const QString &title);

// The dialogs in use: the real ones unless a test installed its own.
Dialogs &dialogs();
// Installs dialogs (not owned); nullptr brings back the real ones. Returns the former.
Dialogs *setDialogs(Dialogs *replacement);

// The one way an error reaches the user: a message box with the error icon (or the one the system
// asks for) and the fixed text the system puts first (may be empty) followed by the error's
// message.
void showError(Dialogs &dialogs,
               const QString &prefix,
               const std::exception &error,
               DialogIcon icon = DialogIcon::Error);
// The same in the dialogs in use, without a fixed text.
void showError(const std::exception &error);

// "ZIP faili|*.ZIP" -> "ZIP faili (*.ZIP)"; "Teksts|*.txt;*.csv|Visi|*.*" -> two filters
// joined by ";;".
QString qtFileFilter(const QString &systemFilter);

// QMessageBox and QFileDialog.
class WidgetDialogs : public Dialogs
{
protected:
    void showMessage(const QString &text, const QString &caption, DialogIcon icon) override;
    bool
    askQuestion(const QString &text, const QString &caption, DefaultButton defaultButton) override;
    QString chooseFile(const FileDialogRequest &request, bool save) override;
    Answer askYesNoCancel(const QString &text, const QString &caption) override;
};

} // namespace platform
