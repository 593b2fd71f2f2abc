// Windows only: MessageBoxA, GetOpenFileNameA, GetSaveFileNameA and ShellExecuteA, exported
// by maxsdk under the system's own names and signatures. A module linked against maxsdk
// before user32, comdlg32 and shell32 calls these; with automation enabled they record and
// answer from the queue, otherwise they forward to the system's functions.

// The system headers declare these four as imports; ours are definitions, so the system
// declarations are renamed out of the way.
#define MessageBoxA korvane_system_MessageBoxA
#define GetOpenFileNameA korvane_system_GetOpenFileNameA
#define GetSaveFileNameA korvane_system_GetSaveFileNameA
#define ShellExecuteA korvane_system_ShellExecuteA
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#undef MessageBoxA
#undef GetOpenFileNameA
#undef GetSaveFileNameA
#undef ShellExecuteA

#include "Recorder.h"
#include "UiAutomation.h"

namespace {

FARPROC systemFunction(const char* dll, const char* name) {
    HMODULE module = LoadLibraryA(dll);
    return module ? GetProcAddress(module, name) : nullptr;
}

template <typename F>
F systemCall(const char* dll, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(systemFunction(dll, name)));
}

}  // namespace

extern "C" {

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    if (uiauto::IsEnabled()) return uiauto::detail::RecordMessageBox(hWnd, lpText, lpCaption, uType);
    using Fn = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);
    static Fn real = systemCall<Fn>("user32.dll", "MessageBoxA");
    return real ? real(hWnd, lpText, lpCaption, uType) : 0;
}

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn) {
    if (uiauto::IsEnabled()) {
        DWORD error = 0;
        return uiauto::detail::AnswerFileDialog(lpofn, false, &error);
    }
    using Fn = BOOL(WINAPI*)(LPOPENFILENAMEA);
    static Fn real = systemCall<Fn>("comdlg32.dll", "GetOpenFileNameA");
    return real ? real(lpofn) : FALSE;
}

BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn) {
    if (uiauto::IsEnabled()) {
        DWORD error = 0;
        return uiauto::detail::AnswerFileDialog(lpofn, true, &error);
    }
    using Fn = BOOL(WINAPI*)(LPOPENFILENAMEA);
    static Fn real = systemCall<Fn>("comdlg32.dll", "GetSaveFileNameA");
    return real ? real(lpofn) : FALSE;
}

HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                               INT nShowCmd) {
    if (uiauto::IsEnabled()) {
        return uiauto::detail::RecordShellExecute(hwnd, lpOperation, lpFile, lpParameters, lpDirectory, nShowCmd);
    }
    using Fn = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
    static Fn real = systemCall<Fn>("shell32.dll", "ShellExecuteA");
    return real ? real(hwnd, lpOperation, lpFile, lpParameters, lpDirectory, nShowCmd) : nullptr;
}

}  // extern "C"
