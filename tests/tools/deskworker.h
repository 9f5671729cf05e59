#pragma once

// What the tests' workstation programs share: they connect, say "ready" and wait for the line
// that sends them all off at once (testsupport::WorkerDesks).
#include "core/session/mainformdati.h"
#include "platform/dialogs.h"

#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>

inline void connectAndWaitForGo(core::TMainFormDati &session, const QString &path)
{
    session.CORVANTIS_DB.setPath(path);
    session.CORVANTIS_DB.connect();
    std::puts("ready");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
}

// Keeps every message a desk shows and answers each question as told.
class KeepsMessages : public platform::Dialogs
{
public:
    explicit KeepsMessages(bool answer = false)
        : m_answer(answer)
    {}
    QStringList messages;

protected:
    void showMessage(const QString &text, const QString &, platform::DialogIcon) override
    {
        messages << text;
    }
    bool askQuestion(const QString &, const QString &, platform::DefaultButton) override
    {
        return m_answer;
    }
    QString chooseFile(const platform::FileDialogRequest &, bool) override { return {}; }

private:
    bool m_answer;
};
