// The dialog's commands on the selected entries: Box/Preview display, Merge and the two Removes.
#pragma once

#include "gateway/HostServices.h"

namespace KRV {

// Mode 0 is "Box", 1 "Preview": the value written to each selected proxy's display property.
void SetProxyDisplay(HWND dialog, HWND proxyList, unsigned mode);
void MergeMeshes(HWND meshList);
void RemoveSelectedMeshes();
void RemoveSelectedProxies();

// The bodies of setKorvaneBoxDisplay() and setKorvanePreviewDisplay() (registry/Primitives.h has
// the other five): the open dialog's Box or Preview radio button checked. No argument; ok.
Value* MaxScriptSetBoxDisplay(Value** arg_list, int count);
Value* MaxScriptSetPreviewDisplay(Value** arg_list, int count);

}  // namespace KRV
