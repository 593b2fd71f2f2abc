// The key lists and the dialog's two lists refilled from the scene's tags, and the host's
// selection shown in the lists.
#include <vector>

#include "gateway/ModuleState.h"
#include "registry/CaseInsensitiveIndex.h"
#include "registry/Primitives.h"
#include "registry/RunningSweep.h"

namespace KRV {

// The list's own strings are written over where they exist, so that a refill of a list of the
// same keys allocates nothing.
namespace {
class Refill {
public:
    explicit Refill(KeyList& list) : list_(list) {}
    void Add(std::string_view key) {
        if (used_ < list_.size()) list_[used_].assign(key.data(), key.size());
        else list_.emplace_back(key);
        ++used_;
    }
    void Finish() { list_.resize(used_); }

private:
    KeyList& list_;
    std::size_t used_ = 0;
};
}  // namespace

void Korvane::RefreshKeyList(KeyList& list, const TSTR& tagName) {
    // The sweep that runs this refresh at its end knows the nodes' tags already.
    if (const TagValues* tags = RunningSweep::ListRefreshTags(tagName)) {
        Refill refill(list);
        for (std::size_t i = 0; i < tags->size(); ++i)
            if (tags->Has(i)) refill.Add(tags->Get(i));
        refill.Finish();
        RunningSweep::KeyListRefilled();
        return;
    }
    NodeList nodes;
    if (!CollectSceneNodes(nodes)) return;
    Refill refill(list);
    TSTR value;
    for (INode* node : nodes)
        if (node->GetUserPropString(tagName, value)) refill.Add(value.str());
    refill.Finish();
    RunningSweep::KeyListRefilled();
}

static void ResetListBox(HWND list) {
    if (list) SendMessageA(list, LB_RESETCONTENT, 0, 0);
}

static void AddKeys(HWND list, const KeyList& keys) {
    if (!list) return;
    for (const std::string& key : keys) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key.c_str()));
}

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

namespace {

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

}  // namespace KRV
