// Every module-level object of the plug-in, in the one order in which they must be built (and,
// reversed, destroyed): the seven script primitives, the key lists, theUtility (whose
// constructor already calls the host), theClassDesc, the tag names. The plain state follows;
// it is zero before anything runs.
#include "dialog/ListCommands.h"
#include "gateway/ModuleState.h"
#include "plugin/KorvaneClassDesc.h"
#include "registry/Primitives.h"

namespace KRV {

Primitive PopulatePrimitive(kPopulateListsName, MaxScriptPopulate, 0);
Primitive SetBoxDisplayPrimitive("setKorvaneBoxDisplay", MaxScriptSetBoxDisplay, 0);
Primitive SetPreviewDisplayPrimitive("setKorvanePreviewDisplay", MaxScriptSetPreviewDisplay, 0);
Primitive UpdateSelectionPrimitive("updateKorvaneSelection", MaxScriptUpdateSelection, 0);
Primitive LaunchPrimitive("launchKorvaneUtility", MaxScriptLaunchKorvane, 0);
Primitive AddToProxyListPrimitive("korvaneAddFileToProxyList", MaxScriptAddToProxyList, 0);
Primitive CallBackPrimitive("korvaneDefaultCallBack", MaxScriptCallBack, 0);

KeyList MeshKeys;
KeyList ProxyKeys;

Korvane theUtility;

KorvaneClassDesc theClassDesc;

const TSTR MeshTagName("FromVRMesh");
const TSTR ProxyTagName("FromVRMeshProxy");

bool ControlsInitialized = false;
Interface* CurrentInterface = nullptr;
HWND MeshListWnd = nullptr;
HWND ProxyListWnd = nullptr;
bool GenerateMaterials = false;
bool PendingRefresh = false;
bool SelectionSyncBusy = false;
bool ProxyTagBusy = false;
HCURSOR HandCursor = nullptr;
HCURSOR SavedCursor = nullptr;

}  // namespace KRV
