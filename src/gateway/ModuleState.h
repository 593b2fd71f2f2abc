// The module-level objects and state of the plug-in, defined in their fixed construction order
// in plugin/ModuleObjects.cpp (the class descriptor, which only the exports hand out, is declared
// in plugin/KorvaneClassDesc.h). Plain values start at zero and are never saved.
#pragma once

#include "gateway/HostServices.h"
#include "gateway/KeyList.h"
#include "gateway/Korvane.h"

namespace KRV {

extern KeyList MeshKeys;   // keys of the "FromVRMesh" nodes, in collection order
extern KeyList ProxyKeys;  // keys of the "FromVRMeshProxy" nodes
extern Korvane theUtility;
extern const TSTR MeshTagName;   // "FromVRMesh"
extern const TSTR ProxyTagName;  // "FromVRMeshProxy"

extern bool ControlsInitialized;
extern Interface* CurrentInterface;  // what nodes are walked, found, deleted and selected through
extern HWND MeshListWnd;             // the open dialog's mesh list (IDC_MESH_LIST), or null
extern HWND ProxyListWnd;            // the open dialog's proxy list (IDC_PROXY_LIST), or null
extern bool GenerateMaterials;
extern bool PendingRefresh;     // a sweep and a redraw are owed to the dialog
extern bool SelectionSyncBusy;  // the dialog is pushing its selection to the host
extern bool ProxyTagBusy;       // a proxy tag is being written
extern HCURSOR HandCursor;
extern HCURSOR SavedCursor;

// Sets CurrentInterface for a scope and puts the previous value back on every way out.
class CurrentInterfaceScope {
public:
    explicit CurrentInterfaceScope(Interface* use) : saved_(CurrentInterface) { CurrentInterface = use; }
    ~CurrentInterfaceScope() { CurrentInterface = saved_; }
    CurrentInterfaceScope(const CurrentInterfaceScope&) = delete;
    CurrentInterfaceScope& operator=(const CurrentInterfaceScope&) = delete;

private:
    Interface* saved_;
};

}  // namespace KRV
