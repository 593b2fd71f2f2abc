// The utility dialog's procedure: the prologue every message runs, the message and command
// dispatch, the set-up at WM_INITDIALOG and the "Save" script.
#include "dialog/UtilityDialog.h"

#include "dialog/ControlIds.h"
#include "dialog/Credits.h"
#include "dialog/ListCommands.h"
#include "dialog/ListSync.h"
#include "gateway/ModuleState.h"
#include "registry/Primitives.h"

namespace KRV {

const char* const SaveScript =
    "try(doVRayMeshExport();)catch(MessageBox \"Missing VRay Function doVRayMeshExport(). Export Failed\";)";

// Runs before any message is looked at, the dialog's first messages included.
static void RunPrologue(HWND dialog) {
    MeshListWnd = GetDlgItem(dialog, IDC_MESH_LIST);
    ProxyListWnd = GetDlgItem(dialog, IDC_PROXY_LIST);
    DrawCredits(dialog);
    if (PendingRefresh) {
        // A nested message served by the script clears the flag too; it is cleared here only
        // once the script and the redraw have returned.
        theUtility.ExecuteStringScript("korvaneDefaultCallBack()");
        RedrawViews(theUtility.maxInterface);
        PendingRefresh = false;
    }
}

static void DispatchCommand(HWND dialog, WPARAM wParam) {
    if (HIWORD(wParam) == LBN_SELCHANGE) OnListSelChange();
    switch (LOWORD(wParam)) {
    case IDC_CLOSE_BUTTON: SendMessageA(dialog, WM_CLOSE, 0, 0); break;
    case IDC_REMOVE_MESH: RemoveSelectedMeshes(); break;
    case IDC_ADD_MESH: AddMeshFile(dialog); break;
    case IDC_GENERATE_MATERIALS: GenerateMaterials = !GenerateMaterials; break;
    case IDC_REMOVE_PROXY: RemoveSelectedProxies(); break;
    case IDC_ADD_PROXY: AddProxyFile(dialog); break;
    case IDC_BOX_RADIO: SetProxyDisplay(dialog, ProxyListWnd, 0); break;
    case IDC_PREVIEW_RADIO: SetProxyDisplay(dialog, ProxyListWnd, 1); break;
    case IDC_MERGE: MergeMeshes(MeshListWnd); break;
    case IDC_SAVE: theUtility.ExecuteStringScript(SaveScript); break;
    default: break;
    }
}

INT_PTR CALLBACK UtilityDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    RunPrologue(dialog);
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(dialog);
        theUtility.hDialog = nullptr;
        return TRUE;
    case WM_DESTROY:
        // Window handles are reused: a list message sent through a handle of this dialog after
        // it is gone could reach another window.
        MeshListWnd = nullptr;
        ProxyListWnd = nullptr;
        if (theUtility.hDialog == dialog) theUtility.hDialog = nullptr;
        return FALSE;
    case WM_NCDESTROY:
        MeshListWnd = nullptr;
        ProxyListWnd = nullptr;
        return FALSE;
    case WM_INITDIALOG: InitUtilityDialog(dialog); return TRUE;
    case WM_COMMAND: DispatchCommand(dialog, wParam); return TRUE;
    case WM_MOUSEMOVE: TrackCreditsHover(dialog); return TRUE;
    case WM_LBUTTONDBLCLK: OpenCreditsLink(); return TRUE;
    case WM_SETCURSOR:
        // Left to the dialog's default, every move would put the class arrow back over a link.
        if ((CompanyLinkHot || StudioLinkHot) && LOWORD(lParam) == HTCLIENT) {
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

void InitUtilityDialog(HWND dialog) {
    theUtility.ExecuteStringScript(kPopulateListsStatement);
    CheckDlgButton(dialog, IDC_GENERATE_MATERIALS, GenerateMaterials ? BST_CHECKED : BST_UNCHECKED);
    CurrentInterfaceScope scope(CurrentInterface ? CurrentInterface : theUtility.maxInterface);
    DrawCredits(dialog);
    // hDialog is still null here, so the radio buttons keep the template's state.
    UpdateDisplayRadios();
    SelectNodesFromLists();
}

void OnListSelChange() {
    CurrentInterfaceScope scope(theUtility.maxInterface);
    UpdateDisplayRadios();
    SelectNodesFromLists();
}

}  // namespace KRV
