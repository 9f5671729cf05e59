/*
 * Stands in for the program's dialogs while it exists: the constructor installs it through
 * platform::setDialogs and the destructor puts the former one back. Every dialog shown is recorded
 * in m_shown for the test to read. Questions and file dialogs take their answers in order from the
 * m_script queue that answer, answerCancel and answerFile fill. A missing or mismatched answer is
 * reported as a test failure and yields a default result, and answers left over at the end fail
 * the test too.
 */
#include "tests/support/recordingdialogs.h"

#include <gtest/gtest.h>

namespace testsupport {

RecordingDialogs::RecordingDialogs()
    : m_former(platform::setDialogs(this))
{}

RecordingDialogs::~RecordingDialogs()
{
    platform::setDialogs(m_former);
    if (!m_script.empty())
        ADD_FAILURE() << m_script.size() << " scripted dialog answer(s) were never asked for";
}

void RecordingDialogs::answer(bool yes)
{
    // The Answer fields in order are isFile, yes, path and then cancel, which stays false unless
    // given.
    m_script.push_back({false, yes, {}});
}

void RecordingDialogs::answerCancel()
{
    m_script.push_back({false, false, {}, true});
}

void RecordingDialogs::answerFile(const QString &path)
{
    m_script.push_back({true, false, path});
}

QStringList RecordingDialogs::textsOf(ShownKind kind) const
{
    QStringList out;
    for (const ShownDialog &d : m_shown) {
        if (d.kind == kind)
            out << d.text;
    }
    return out;
}

// Messages and questions together, in the order they were shown; file dialogs are left out.
QStringList RecordingDialogs::texts() const
{
    QStringList out;
    for (const ShownDialog &d : m_shown) {
        if (d.kind == ShownKind::Message || d.kind == ShownKind::Question)
            out << d.text;
    }
    return out;
}

QStringList RecordingDialogs::messages() const
{
    return textsOf(ShownKind::Message);
}

QStringList RecordingDialogs::questions() const
{
    return textsOf(ShownKind::Question);
}

void RecordingDialogs::clear()
{
    // Dropping the script as well means unused answers no longer fail the test at destruction.
    m_shown.clear();
    m_script.clear();
}

void RecordingDialogs::showMessage(const QString &text,
                                   const QString &caption,
                                   platform::DialogIcon icon)
{
    ShownDialog d;
    d.kind = ShownKind::Message;
    d.text = text;
    d.caption = caption;
    d.icon = icon;
    m_shown << d;
}

// Records the question before checking the script, so it appears in texts() even when its answer
// is missing or wrong. A mismatched answer is still consumed.
std::optional<RecordingDialogs::Answer> RecordingDialogs::ask(const QString &text,
                                                              const QString &caption,
                                                              platform::DefaultButton defaultButton,
                                                              bool withCancel)
{
    ShownDialog d;
    d.kind = ShownKind::Question;
    d.text = text;
    d.caption = caption;
    d.icon = platform::DialogIcon::Question;
    d.defaultButton = defaultButton;
    d.withCancel = withCancel;
    m_shown << d;
    if (m_script.empty()) {
        ADD_FAILURE() << "question without a scripted answer: " << text.toStdString();
        return std::nullopt;
    }
    const Answer a = m_script.front();
    m_script.pop_front();
    if (a.isFile) {
        ADD_FAILURE() << "question answered by a scripted file name: " << text.toStdString();
        return std::nullopt;
    }
    // Cancel is accepted only by questions that offer it.
    if (a.cancel && !withCancel) {
        ADD_FAILURE() << "Yes/No question answered by a scripted Cancel: " << text.toStdString();
        return std::nullopt;
    }
    return a;
}

bool RecordingDialogs::askQuestion(const QString &text,
                                   const QString &caption,
                                   platform::DefaultButton defaultButton)
{
    // Any failed answer reads as No.
    const std::optional<Answer> a = ask(text, caption, defaultButton, false);
    return a && a->yes;
}

platform::Answer RecordingDialogs::askYesNoCancel(const QString &text, const QString &caption)
{
    const std::optional<Answer> a = ask(text, caption, platform::DefaultButton::Yes, true);
    // A missing or rejected answer reads as Cancel; otherwise answer(true) gives Yes,
    // answer(false) No and answerCancel() Cancel.
    if (!a || a->cancel)
        return platform::Answer::Cancel;
    return a->yes ? platform::Answer::Yes : platform::Answer::No;
}

QString RecordingDialogs::chooseFile(const platform::FileDialogRequest &request, bool save)
{
    ShownDialog d;
    // The caption also serves as the recorded text of a file dialog.
    d.kind = save ? ShownKind::SaveFile : ShownKind::OpenFile;
    d.text = request.caption;
    d.caption = request.caption;
    d.file = request;
    m_shown << d;
    if (m_script.empty()) {
        ADD_FAILURE() << "file dialog without a scripted answer: " << request.caption.toStdString();
        return {};
    }
    const Answer a = m_script.front();
    m_script.pop_front();
    if (!a.isFile) {
        ADD_FAILURE() << "file dialog answered by a scripted Yes/No: "
                      << request.caption.toStdString();
        return {};
    }
    // Failures above answer an empty path.
    return a.path;
}

} // namespace testsupport
