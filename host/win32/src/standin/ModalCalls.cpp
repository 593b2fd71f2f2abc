// The calls that wait for a user on Windows: here they never wait. They are answered from
// the UI-automation queue and recorded.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include "../automation/Recorder.h"

namespace {
DWORD g_commDlgError = 0;
}

extern "C" int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    return uiauto::detail::RecordMessageBox(hWnd, lpText, lpCaption, uType);
}

extern "C" BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn) {
    return uiauto::detail::AnswerFileDialog(lpofn, false, &g_commDlgError);
}

extern "C" BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn) {
    return uiauto::detail::AnswerFileDialog(lpofn, true, &g_commDlgError);
}

extern "C" DWORD WINAPI CommDlgExtendedError(void) { return g_commDlgError; }

extern "C" HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                                          LPCSTR lpDirectory, INT nShowCmd) {
    return uiauto::detail::RecordShellExecute(hwnd, lpOperation, lpFile, lpParameters, lpDirectory, nShowCmd);
}

// The control classes are always there; the request is only checked.
extern "C" BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    return TRUE;
}

extern "C" void WINAPI InitCommonControls(void) {}
