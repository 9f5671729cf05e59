#pragma once

namespace platform {

// The signals by which the system asks a program to end: SIGTERM at log-out or shutdown, SIGINT,
// SIGHUP. The embedded database engine takes SIGINT and SIGTERM for itself and shuts every
// connection, leaving the windows on a dead session; held back here, they reach the program
// only as data on a descriptor, read by its own thread between two events.

// Holds them back in this thread and every thread started after it: first thing in main().
void holdEndSignals();

// Readable once one of them has arrived; -1 when they are not held.
int endSignalDescriptor();

// Takes the signals that have arrived: the last one's number, 0 for none.
int takeEndSignals();

// In a child process before it starts its program (async-signal-safe): a held signal would
// stay held in the program, which could then not be ended either.
void releaseEndSignals();

} // namespace platform
