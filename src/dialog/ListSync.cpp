// The lists' selection pushed to the host's selection (one "Select" undo entry per node) and the
// Box/Preview radio buttons set from the one selected proxy.
#include "dialog/ListSync.h"

#include <string>

#include "dialog/ControlIds.h"
#include "gateway/ModuleState.h"
#include "registry/BusyFlag.h"
#include "registry/ScriptText.h"

namespace KRV {

bool GetListSelection(HWND list, boost::shared_array<int>& indices, int& count) {
    const int selected = static_cast<int>(SendMessageA(list, LB_GETSELCOUNT, 0, 0));
    if (selected < 1) return false;
    boost::shared_array<int> fetched(new int[static_cast<std::size_t>(selected)]());
    const int got = static_cast<int>(
        SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(fetched.get())));
    // The list answers at most the capacity; fewer only if it changed in between.
    count = got < 0 ? 0 : (got < selected ? got : selected);
    indices = fetched;
    return true;
}

// The key of list entry `index`, or null when the entry lies outside the key list.
static const std::string* KeyAt(const KeyList& keys, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= keys.size()) return nullptr;
    return &keys[static_cast<std::size_t>(index)];
}

void UpdateDisplayRadios() {
    const HWND box = GetDlgItem(theUtility.hDialog, IDC_BOX_RADIO);
    const HWND preview = GetDlgItem(theUtility.hDialog, IDC_PREVIEW_RADIO);
    const bool single = SendMessageA(ProxyListWnd, LB_GETSELCOUNT, 0, 0) == 1;
    CurrentInterfaceScope scope(theUtility.maxInterface);
    if (single) {
        int index = -1;
        SendMessageA(ProxyListWnd, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&index));
        const std::string* key = KeyAt(ProxyKeys, index);
        INode* node = key ? theUtility.FindNodeByKey(TSTR(*key), ProxyTagName) : nullptr;
        if (!node) return;
        // By handle: a name could match another node, or carry script text.
        const std::string script = "if " + NodeByHandleExpression(node->GetHandle()) +
                                   ".display == 0 then setKorvaneBoxDisplay() else setKorvanePreviewDisplay()";
        theUtility.ExecuteStringScript(script.c_str());
    } else {
        SendMessageA(box, BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageA(preview, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    EnableWindow(box, single ? TRUE : FALSE);
    EnableWindow(preview, single ? TRUE : FALSE);
}

namespace {

// Selects the nodes of a list's selected entries, one undo entry each; `clearFirst` is true
// until the first node has replaced the host's selection.
void SelectEntries(HWND list, const KeyList& keys, const TSTR& tagName, bool& clearFirst) {
    boost::shared_array<int> indices;
    int count = 0;
    if (!GetListSelection(list, indices, count)) return;
    for (int i = 0; i < count; ++i) {
        const std::string* key = KeyAt(keys, indices[i]);
        INode* node = key ? theUtility.FindNodeByKey(TSTR(*key), tagName) : nullptr;
        if (!node) continue;
        theHold.Begin();
        CurrentInterface->SelectNode(node, clearFirst ? 1 : 0);
        theHold.Accept("Select");
        clearFirst = false;
    }
}

}  // namespace

void RedrawViews(Interface* ip) {
    if (ip) ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL, nullptr);
}

void SelectNodesFromLists() {
    if (!CurrentInterface) return;
    // The selection change runs the sweep, whose list refresh waits until this push is done.
    BusyFlag busy(SelectionSyncBusy);
    bool clearFirst = true;
    SelectEntries(ProxyListWnd, ProxyKeys, ProxyTagName, clearFirst);
    SelectEntries(MeshListWnd, MeshKeys, MeshTagName, clearFirst);
    RedrawViews(CurrentInterface);
}

}  // namespace KRV
