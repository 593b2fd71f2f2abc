// The bodies of the plug-in's MAXScript functions of registry/Primitives.h: the list refresh and
// the selection shown in the lists, the dialog's opening, the scene callback's sweep and the
// proxy tagging of korvaneAddFileToProxyList.
#include <vector>

#include "gateway/ModuleState.h"
#include "registry/BusyFlag.h"
#include "registry/CaseInsensitiveIndex.h"
#include "registry/InstanceKeys.h"
#include "registry/Primitives.h"
#include "registry/RunningSweep.h"

namespace KRV {

namespace {

void ResetListBox(HWND list) {
    if (list) SendMessageA(list, LB_RESETCONTENT, 0, 0);
}

void AddKeys(HWND list, const KeyList& keys) {
    if (!list) return;
    for (const std::string& key : keys) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key.c_str()));
}

// FindKeyIndex for many lookups in one unchanging list: the first index of each key ignoring
// case, built on first use.
class KeyLookup {
public:
    explicit KeyLookup(const KeyList& list) : list_(list) {}
    std::int64_t Find(const std::string& text) {
        if (list_.size() <= 16) return theUtility.FindKeyIndex(text, list_);
        if (!built_) {
            keys_.Clear(list_.size());
            for (std::size_t i = 0; i < list_.size(); ++i)
                if (keys_.Add(list_[i]) == firstIndex_.size()) firstIndex_.push_back(static_cast<std::int64_t>(i));
            built_ = true;
        }
        const std::uint32_t key = keys_.Find(text);
        return key == CaseInsensitiveIndex::None ? -1 : firstIndex_[key];
    }

private:
    const KeyList& list_;
    bool built_ = false;
    CaseInsensitiveIndex keys_;
    std::vector<std::int64_t> firstIndex_;  // by key number
};

void DeselectItems(HWND list, std::size_t itemCount) {
    if (!list) return;
    for (std::size_t i = 0; i < itemCount; ++i) SendMessageA(list, LB_SETSEL, FALSE, static_cast<LPARAM>(i));
}

void SelectItems(HWND list, const std::vector<std::int64_t>& picks) {
    if (!list) return;
    for (const std::int64_t at : picks) SendMessageA(list, LB_SETSEL, TRUE, static_cast<LPARAM>(at));
}

}  // namespace

Value* MaxScriptPopulate(Value** arg_list, int count) {
    if (count != 0) throw ArgCountError("MaxScriptPopulate", 0, count);
    if (SelectionSyncBusy) return &ok;
    CurrentInterfaceScope scope(MAXScript_interface);
    theUtility.RefreshKeyList(MeshKeys, MeshTagName);
    theUtility.RefreshKeyList(ProxyKeys, ProxyTagName);
    ResetListBox(MeshListWnd);
    ResetListBox(ProxyListWnd);
    AddKeys(MeshListWnd, MeshKeys);
    AddKeys(ProxyListWnd, ProxyKeys);
    return &ok;
}

Value* MaxScriptUpdateSelection(Value** arg_list, int count) {
    if (count != 0) throw ArgCountError("MaxScriptUpdateSelection", 0, count);
    if (SelectionSyncBusy) return &ok;
    CurrentInterfaceScope scope(MAXScript_interface);
    std::vector<std::int64_t> meshPicks;
    std::vector<std::int64_t> proxyPicks;
    if (CurrentInterface) {
        KeyLookup meshLookup(MeshKeys);
        KeyLookup proxyLookup(ProxyKeys);
        TSTR value;
        const int selected = CurrentInterface->GetSelNodeCount();
        for (int i = 0; i < selected; ++i) {
            INode* node = CurrentInterface->GetSelNode(i);
            if (!node) continue;
            if (node->GetUserPropString(MeshTagName, value)) {
                const std::int64_t at = meshLookup.Find(value.str());
                if (at >= 0) meshPicks.push_back(at);
            } else if (node->GetUserPropString(ProxyTagName, value)) {
                const std::int64_t at = proxyLookup.Find(value.str());
                if (at >= 0) proxyPicks.push_back(at);
            }
        }
    }
    DeselectItems(MeshListWnd, MeshKeys.size());
    DeselectItems(ProxyListWnd, ProxyKeys.size());
    SelectItems(ProxyListWnd, proxyPicks);
    SelectItems(MeshListWnd, meshPicks);
    return &ok;
}

Value* MaxScriptLaunchKorvane(Value** arg_list, int count) {
    if (count != 0) throw ArgCountError("MaxScriptLaunchKorvane", 0, count);
    theUtility.Control(0);
    return &ok;
}

Value* MaxScriptCallBack(Value** arg_list, int count) {
    if (count != 0) throw ArgCountError("MaxScriptCallBack", 0, count);
    if (ProxyTagBusy) return &ok;
    CurrentInterfaceScope scope(MAXScript_interface);
    {
        RunningSweep sweep;
        if (!sweep.Collected()) return &ok;
        sweep.Run();
    }
    theUtility.ExecuteStringScript("updateKorvaneSelection()");
    return &ok;
}

Value* MaxScriptAddToProxyList(Value** arg_list, int count) {
    if (count != 2) throw ArgCountError("MaxScriptAddToProxyList", 2, count);
    std::string key = arg_list[0]->to_string();
    INode* node = arg_list[1]->to_node();
    if (!node) return &ok;
    {
        CurrentInterfaceScope scope(MAXScript_interface);
        {
            BusyFlag busy(ProxyTagBusy);
            const KeyCounterIndex* counters = RunningSweep::AdoptionKeyCounters();
            key = counters ? counters->MakeInstanceKey(key) : KRV::MakeInstanceKey(key, ProxyKeys);
            try {
                node->SetUserPropString(ProxyTagName, TSTR(key));
            } catch (const MAXException& e) {
                // A host refusal reaches the calling script as a script error, not as a foreign
                // exception through the interpreter.
                throw RuntimeError("korvaneAddFileToProxyList cannot tag node \"" + std::string(node->GetName()) +
                                   "\" with key \"" + key + "\": " + e.message.str());
            }
            RunningSweep::TagWritten(node);
        }
        if (CurrentInterface) CurrentInterface->ForceCompleteRedraw(1);
    }
    PendingRefresh = true;
    if (theUtility.hDialog) SendMessageA(theUtility.hDialog, WM_USER, 0, 0);
    return &ok;
}

}  // namespace KRV
