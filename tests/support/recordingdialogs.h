#pragma once

#include "platform/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

namespace testsupport {

enum class ShownKind { Message, Question, OpenFile, SaveFile };

struct ShownDialog
{
    ShownKind kind = ShownKind::Message;
    QString text; // a file dialog's caption
    QString caption;
    platform::DialogIcon icon = platform::DialogIcon::None;
    platform::DefaultButton defaultButton = platform::DefaultButton::Yes;
    bool withCancel = false; // a Yes/No/Cancel question
    platform::FileDialogRequest file;
};

// Installs itself as the dialogs in use for its lifetime. Keeps everything shown and
// answers questions and file dialogs from a script, in order. A question or file dialog
// without a scripted answer, an answer of the wrong kind, and answers left unused at the
// end each fail the running test.
class RecordingDialogs : public platform::Dialogs
{
public:
    RecordingDialogs();
    ~RecordingDialogs() override;
    RecordingDialogs(const RecordingDialogs &) = delete;
    RecordingDialogs &operator=(const RecordingDialogs &) = delete;

    void answerYes() { answer(true); }
    void answerNo() { answer(false); }
    void answer(bool yes);
    void answerCancel();                  // a Yes/No/Cancel question
    void answerFile(const QString &path); // empty: the user cancelled

    const QList<ShownDialog> &shown() const { return m_shown; }
    QStringList texts() const; // messages and questions, in order
    QStringList messages() const;
    QStringList questions() const;
    qsizetype pendingAnswers() const { return qsizetype(m_script.size()); }
    void clear();

protected:
    void
    showMessage(const QString &text, const QString &caption, platform::DialogIcon icon) override;
    bool askQuestion(const QString &text,
                     const QString &caption,
                     platform::DefaultButton defaultButton) override;
    QString chooseFile(const platform::FileDialogRequest &request, bool save) override;
    platform::Answer askYesNoCancel(const QString &text, const QString &caption) override;

private:
    struct Answer
    {
        bool isFile = false;
        bool yes = false;
        QString path;
        bool cancel = false;
    };
    // Records the question and takes its scripted answer; nothing when none fits.
    std::optional<Answer> ask(const QString &text,
                              const QString &caption,
                              platform::DefaultButton defaultButton,
                              bool withCancel);
    QStringList textsOf(ShownKind kind) const;

    QList<ShownDialog> m_shown;
    std::deque<Answer> m_script;
    platform::Dialogs *m_former = nullptr;
};

} // namespace testsupport
