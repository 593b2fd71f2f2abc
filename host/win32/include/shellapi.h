// Stand-in for the shell's execute call on POSIX: recorded by the UI-automation layer.
#ifndef KORVANE_STANDIN_SHELLAPI_H
#define KORVANE_STANDIN_SHELLAPI_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif
HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                               INT nShowCmd);
#ifdef __cplusplus
}
#endif

#define ShellExecute ShellExecuteA

#endif
