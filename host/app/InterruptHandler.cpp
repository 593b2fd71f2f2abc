// Interrupt handler: a flag for the interpreter, and the default action for a second interrupt.
#include "InterruptHandler.h"

#include "MaxScriptHost.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace maxhost {
namespace {

// An interrupt the interpreter has not taken yet: no script step ran since the last one.
bool SecondInterrupt() { return maxscript::InterruptPending(); }

#ifdef _WIN32
BOOL WINAPI OnConsoleControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    if (SecondInterrupt()) return FALSE;  // the next handler, the default one, ends the process
    maxscript::RequestInterrupt();
    return TRUE;
}
#else
void OnSigint(int) {
    if (SecondInterrupt()) {
        signal(SIGINT, SIG_DFL);
        raise(SIGINT);
        return;
    }
    maxscript::RequestInterrupt();
}
#endif

}  // namespace

void InstallInterruptHandler() {
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
    struct sigaction action = {};
    action.sa_handler = OnSigint;
    sigemptyset(&action.sa_mask);
    // Reads of the listener's input go on after the handler: an interrupt at the prompt stops
    // no script and must not end the listener.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
#endif
}

}  // namespace maxhost
