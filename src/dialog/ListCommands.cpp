// Box/Preview, Merge and the two Removes on the selected list entries, each taking the entries'
// keys before it acts (README: "Keys taken before acting").
#include "dialog/ListCommands.h"

#include <string>
#include <vector>

#include "dialog/ControlIds.h"
#include "dialog/ListSync.h"
#include "gateway/ModuleState.h"
#include "registry/Primitives.h"
#include "registry/ScriptText.h"

namespace KRV {

// The keys of the list's selected entries, ascending; entries outside the key list are left out.
static bool SelectedKeys(HWND list, const KeyList& keys, std::vector<TSTR>& out) {
    boost::shared_array<int> indices;
    int count = 0;
    if (!GetListSelection(list, indices, count)) return false;
    for (int i = 0; i < count; ++i) {
        const int at = indices[i];
        if (at >= 0 && static_cast<std::size_t>(at) < keys.size()) out.emplace_back(keys[static_cast<std::size_t>(at)]);
    }
    return true;
}

void SetProxyDisplay(HWND dialog, HWND proxyList, unsigned mode) {
    CurrentInterfaceScope scope(theUtility.maxInterface);
    std::vector<TSTR> keys;
    if (SelectedKeys(proxyList, ProxyKeys, keys)) {
        CheckRadioButton(dialog, IDC_BOX_RADIO, IDC_PREVIEW_RADIO, mode == 0 ? IDC_BOX_RADIO : IDC_PREVIEW_RADIO);
        for (const TSTR& key : keys) {
            INode* node = theUtility.FindNodeByKey(key, ProxyTagName);
            if (!node) continue;
            const std::string script = NodeByHandleExpression(node->GetHandle()) + ".display = " + std::to_string(mode);
            theUtility.ExecuteStringScript(script.c_str());
        }
        theUtility.ExecuteStringScript(kPopulateListsStatement);
    }
    RedrawViews(CurrentInterface);
}

Value* MaxScriptSetBoxDisplay(Value** arg_list, int count) {
    if (count != 0) throw ArgCountError("MaxScriptSetBoxDisplay", 0, count);
    if (theUtility.hDialog) CheckRadioButton(theUtility.hDialog, IDC_BOX_RADIO, IDC_PREVIEW_RADIO, IDC_BOX_RADIO);
    return &ok;
}

Value* MaxScriptSetPreviewDisplay(Value** arg_list, int count) {
    if (count != 0) throw ArgCountError("MaxScriptSetPreviewDisplay", 0, count);
    if (theUtility.hDialog) CheckRadioButton(theUtility.hDialog, IDC_BOX_RADIO, IDC_PREVIEW_RADIO, IDC_PREVIEW_RADIO);
    return &ok;
}

void MergeMeshes(HWND meshList) {
    CurrentInterfaceScope scope(theUtility.maxInterface);
    std::vector<TSTR> keys;
    if (!SelectedKeys(meshList, MeshKeys, keys)) return;
    TSTR buffer;
    for (const TSTR& key : keys) {
        INode* node = theUtility.FindNodeByKey(key, MeshTagName);
        if (!node) continue;
        node->GetUserPropBuffer(buffer);
        theUtility.RemoveKeyFromBuffer(buffer, MeshTagName);
        node->SetUserPropBuffer(buffer);
    }
    theUtility.ExecuteStringScript(kPopulateListsStatement);
}

// Deletes every node of each selected entry's key; true when an entry was selected.
static bool RemoveSelected(HWND list, const KeyList& keyList, const TSTR& tagName) {
    std::vector<TSTR> keys;
    if (!SelectedKeys(list, keyList, keys)) return false;
    for (const TSTR& key : keys) theUtility.DeleteNodesByKey(key, tagName);
    theUtility.ExecuteStringScript(kPopulateListsStatement);
    return true;
}

void RemoveSelectedMeshes() {
    CurrentInterfaceScope scope(theUtility.maxInterface);
    RemoveSelected(MeshListWnd, MeshKeys, MeshTagName);
    RedrawViews(theUtility.maxInterface);
}

void RemoveSelectedProxies() {
    CurrentInterfaceScope scope(theUtility.maxInterface);
    if (RemoveSelected(ProxyListWnd, ProxyKeys, ProxyTagName)) RedrawViews(theUtility.maxInterface);
}

}  // namespace KRV
