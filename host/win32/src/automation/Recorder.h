// The recorder behind the modal calls: shared by the stand-in's own MessageBoxA & co. and by
// the interceptors that maxsdk exports on Windows.
#ifndef KORVANE_WIN32_AUTOMATION_RECORDER_H
#define KORVANE_WIN32_AUTOMATION_RECORDER_H

#include <windows.h>
#include <commdlg.h>

namespace uiauto::detail {

// Records the box and gives the queued or default answer.
int RecordMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Answers an open or save dialog from the queue. *error gets the common-dialog error code
// (0 for a plain cancel), as CommDlgExtendedError would report it.
BOOL AnswerFileDialog(LPOPENFILENAMEA ofn, bool save, DWORD* error);

// Records the request and reports success (a value above 32).
HINSTANCE RecordShellExecute(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                             INT showCommand);

}  // namespace uiauto::detail

#endif
