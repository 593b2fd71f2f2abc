// The dialog's commands on the selected entries: Box/Preview display, Merge and the two Removes.
#pragma once

#include "gateway/HostServices.h"

namespace KRV {

// Mode 0 is "Box", 1 "Preview": the value written to each selected proxy's display property.
void SetProxyDisplay(HWND dialog, HWND proxyList, unsigned mode);
void MergeMeshes(HWND meshList);
void RemoveSelectedMeshes();
void RemoveSelectedProxies();

}  // namespace KRV
