// The user's interrupt for maxhost: SIGINT (Ctrl+C) on POSIX, the console's Ctrl+C and
// Ctrl+Break on Windows, stop the running script as Esc does in the real listener.
#pragma once

namespace maxhost {

// Installs the handler for the rest of the process. The handler only sets the interpreter's
// interrupt flag; a second interrupt before the interpreter took the first ends the process as
// the default would, so a host stuck outside any script can still be stopped.
void InstallInterruptHandler();

}  // namespace maxhost
