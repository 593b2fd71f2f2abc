// Per-thread last error and the module handle of the program.
#include <windows.h>

namespace {
thread_local DWORD g_lastError = 0;
}

extern "C" DWORD WINAPI GetLastError(void) { return g_lastError; }
extern "C" void WINAPI SetLastError(DWORD dwErrCode) { g_lastError = dwErrCode; }

// Only the program itself is known by handle; modules are reached through the loader.
extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    if (!lpModuleName) return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));
    SetLastError(126);  // ERROR_MOD_NOT_FOUND
    return nullptr;
}
