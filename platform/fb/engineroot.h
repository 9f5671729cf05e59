#pragma once

#include <QString>

namespace fb {

// Firebird's embedded engine in its default mode (Super) locks a database file to one process, so
// gbak could not back up the database the program holds open. Before the first connection this
// points the FIREBIRD variable (which gbak inherits) at a root folder of our own under the user's
// data folder: the system's firebird.conf plus "ServerMode = SuperClassic", links to the rest.
// Nothing happens when FIREBIRD is already set or the system's root is not found. Returns the root
// in use, or empty.
QString prepareEngineRoot();

// The installed Firebird's own root folder, or empty.
QString systemEngineRoot();

// The folder prepareEngineRoot writes, for the README and tests.
QString ownEngineRootFolder();

} // namespace fb
