#pragma once

// What the tests' workstation programs share: they connect, say "ready" and wait for the line
// that sends them all off at once (testsupport::WorkerDesks).
#include "core/session/mainformdati.h"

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
