// One run of the host: the sequence a real host follows from start-up to shutdown.
#pragma once

#include "CommandLine.h"

#include <iosfwd>

namespace maxhost {

// Sets the start-up scripts folder, loads and starts the plug-ins, runs the start-up scripts,
// opens the scene, runs the command line's scripts and then the listener on `in`, and finally
// stops and unloads the plug-ins. Listener output goes to `out`, message boxes and the host's
// own messages to `err`. Returns the exit status: 0, or 1 when a script of the command line
// failed or the host could not be set up (folders, scene).
int RunHost(const Options& options, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace maxhost
