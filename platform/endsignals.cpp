/*
 * On Linux, SIGTERM, SIGINT and SIGHUP are blocked in the calling thread and gathered on one
 * non-blocking signalfd, so they arrive as records to read rather than as handlers; elsewhere each
 * function does nothing or reports none. holdEndSignals must come first, before takeEndSignals
 * drains the descriptor.
 */
#include "platform/endsignals.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <csignal>

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef Q_OS_LINUX

namespace {

// Stays -1 until holdEndSignals opens it, and also when signalfd fails.
int descriptor = -1;

sigset_t endSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, signal);
    return set;
}

} // namespace

void holdEndSignals()
{
    const sigset_t set = endSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Opened once; later calls only block the signals in the calling thread.
    if (descriptor < 0)
        descriptor = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

int endSignalDescriptor()
{
    return descriptor;
}

int takeEndSignals()
{
    int last = 0;
    signalfd_siginfo info;
    // Reads until none is pending; with SIGINT then SIGTERM waiting, SIGTERM's number is returned.
    while (descriptor >= 0 && ::read(descriptor, &info, sizeof info) == ssize_t(sizeof info))
        last = int(info.ssi_signo);
    return last;
}

void releaseEndSignals()
{
    // Leaves the descriptor open; SFD_CLOEXEC closes it at exec.
    const sigset_t set = endSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

#else

void holdEndSignals() {}

int endSignalDescriptor()
{
    return -1;
}

int takeEndSignals()
{
    return 0;
}

void releaseEndSignals() {}

#endif

} // namespace platform
