// The modeless utility dialog "Korvane Utility": its procedure, set-up, list notification and
// the two file pickers of the "Add" buttons.
#pragma once

#include "gateway/HostServices.h"

namespace KRV {

INT_PTR CALLBACK UtilityDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void InitUtilityDialog(HWND dialog);
void OnListSelChange();

// Show the Open dialog for one .vrmesh file and import the chosen file; a cancelled or failed
// dialog (a path longer than the buffer included) imports nothing.
void AddMeshFile(HWND owner);
void AddProxyFile(HWND owner);

// The MAXScript text the "Save" button runs.
extern const char* const SaveScript;

}  // namespace KRV
