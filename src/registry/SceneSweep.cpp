// The scene sweep (korvaneDefaultCallBack) and the adoption of untagged proxies
// (korvaneAddFileToProxyList).
//
// A pass gives the same result as comparing every tagged node with the whole node list, but
// keeps the nodes' tag values and a per-tag index of them, so that it stays linear in the number
// of collected nodes. The picture is kept exact: every tag the pass writes is read back into it,
// and when script text run by the pass may have changed other nodes (an inner sweep through the
// dialog's owed refresh) or the key lists, the picture is read again from the scene. Script text
// may also delete collected nodes: from then on each node is checked to be still in the scene
// (by the handle it had when collected) before the pass reads, adopts, re-keys or counts it.
#include <memory>
#include <optional>

#include "gateway/ModuleState.h"
#include "gateway/VRayServices.h"
#include "registry/BusyFlag.h"
#include "registry/ChangeCounters.h"
#include "registry/Primitives.h"
#include "registry/ScriptText.h"
#include "registry/SweepIndex.h"
#include "registry/SweepPicture.h"

namespace KRV {

RegistryChangeCounters ChangeCounters;
const SweepPicture* LentSweepPicture = nullptr;
const LentKeyCounters* LentProxyKeyCounters = nullptr;

namespace {

// Reads node's tag into `work` (its storage reused) and records it in values[index].
void ReadTag(INode* node, const TSTR& tagName, TSTR& work, TagValues& values, std::size_t index) {
    if (node->GetUserPropString(tagName, work)) values.Set(index, std::string_view(work.str()));
    else values.Set(index, std::nullopt);
}

bool IsVRayProxy(INode* node) {
    Object* object = node->GetObjectRef();
    return object && object->ClassID() == VRayProxyClassID();
}

// "if <node>.filename != undefined then (korvaneAddFileToProxyList <node>.filename <node>)",
// the node addressed by its handle so that no name can reach another node or add script text.
std::string AdoptionStatement(INode* node) {
    const std::string self = NodeByHandleExpression(node->GetHandle());
    return "if " + self + ".filename != undefined then (korvaneAddFileToProxyList " + self + ".filename " + self + ")";
}

// What one pass works in. Kept when the pass ends, so that the next pass reuses its memory
// instead of having fresh pages faulted in; nothing of its content outlives the pass.
struct SweepStorage {
    NodeList nodes;
    TSTR work;  // one host string for every read of the pass
    TSTR renewed;  // and one for every key it writes
    TagValues proxyTags;
    TagValues meshTags;
    TagIndex proxyIndex;
    TagIndex meshIndex;
    KeyCounterIndex proxyKeyCounters;
    KeyCounterIndex meshKeyCounters;
    std::vector<std::uint8_t> proxyObject;  // node i's object was a VRayProxy when last read
    std::vector<ULONG> handles;             // node i's handle when collected
    NodeList current;                       // the scene's nodes when the pass ends
};

// A sweep run from within another (through the dialog's owed refresh) takes storage of its own.
class StorageLease {
public:
    StorageLease() {
        auto& pool = Pool();
        if (pool.empty()) {
            storage_ = std::make_unique<SweepStorage>();
        } else {
            storage_ = std::move(pool.back());
            pool.pop_back();
        }
    }
    ~StorageLease() {
        try {
            Pool().push_back(std::move(storage_));
        } catch (...) {
            // Not kept: the next pass allocates afresh.
        }
    }
    StorageLease(const StorageLease&) = delete;
    StorageLease& operator=(const StorageLease&) = delete;
    SweepStorage& operator*() const { return *storage_; }

private:
    static std::vector<std::unique_ptr<SweepStorage>>& Pool() {
        static std::vector<std::unique_ptr<SweepStorage>> pool;
        return pool;
    }
    std::unique_ptr<SweepStorage> storage_;
};

class SweepPass {
public:
    SweepPass(const NodeList& nodes, SweepStorage& storage)
        : nodes_(nodes), work_(storage.work), renewed_(storage.renewed), proxyTags_(storage.proxyTags), meshTags_(storage.meshTags),
          proxyIndex_(storage.proxyIndex), meshIndex_(storage.meshIndex),
          proxyKeyCounterStore_(storage.proxyKeyCounters), meshKeyCounterStore_(storage.meshKeyCounters),
          proxyObject_(storage.proxyObject), handles_(storage.handles), interface_(CurrentInterface) {
        handles_.resize(nodes_.size());
        for (std::size_t i = 0; i < nodes_.size(); ++i) handles_[i] = nodes_[i]->GetHandle();
        ReadScene();
    }

    void Visit(std::size_t i) {
        if (stale_) ReadScene();
        if (Gone(i)) {
            Forget(i);
            return;
        }
        const bool proxyTagged = proxyTags_.Has(i);
        const bool meshTagged = !proxyTagged && meshTags_.Has(i);

        // Until a script runs, the objects are those ReadScene saw.
        if (!proxyTagged && (objectsRead_ ? proxyObject_[i] != 0 : IsVRayProxy(nodes_[i]))) {
            // What step one found stands, though the picture may be read again meanwhile.
            std::optional<std::string> meshKey;
            if (meshTagged) meshKey.emplace(meshTags_.Get(i));
            Adopt(i);
            // The other nodes are looked at as they are now.
            if (stale_) ReadScene();
            if (Gone(i)) {
                Forget(i);
                return;
            }
            if (meshKey) Rekey(i, *meshKey, MeshTagName, MeshKeys, meshTags_, meshIndex_, meshKeyCounterStore_, meshKeyCounters_);
            return;
        }

        if (proxyTagged)
            Rekey(i, proxyTags_.Get(i), ProxyTagName, ProxyKeys, proxyTags_, proxyIndex_, proxyKeyCounterStore_,
                  proxyKeyCounters_);
        else if (meshTagged)
            Rekey(i, meshTags_.Get(i), MeshTagName, MeshKeys, meshTags_, meshIndex_, meshKeyCounterStore_,
                  meshKeyCounters_);
    }

    // The exact tag values after the last visit.
    SweepPicture Picture() {
        if (stale_) ReadScene();
        return {CurrentInterface, &nodes_, &meshTags_, &proxyTags_};
    }

    // Whether script text run by the pass may have deleted or made nodes.
    bool ScriptRan() const { return scriptRan_; }

private:
    void ReadScene() {
        // Tag lines are short: a guess that spares most regrowth of the texts.
        proxyTags_.Reset(nodes_.size(), 16 * nodes_.size());
        meshTags_.Reset(nodes_.size(), 16 * nodes_.size());
        proxyObject_.assign(nodes_.size(), 0);
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            if (Gone(i)) continue;  // left without tags, and not a proxy
            ReadTag(nodes_[i], ProxyTagName, work_, proxyTags_, i);
            ReadTag(nodes_[i], MeshTagName, work_, meshTags_, i);
            // A proxy-tagged node is never adopted: its class is not asked for.
            proxyObject_[i] = !proxyTags_.Has(i) && IsVRayProxy(nodes_[i]) ? 1 : 0;
        }
        objectsRead_ = true;
        proxyIndex_.Reset(proxyTags_);
        meshIndex_.Reset(meshTags_);
        proxyKeyCounters_ = nullptr;
        meshKeyCounters_ = nullptr;
        stale_ = false;
    }

    // Node k was deleted by script text the pass ran; until then every node is there.
    bool Gone(std::size_t k) const { return scriptRan_ && interface_->GetINodeByHandle(handles_[k]) != nodes_[k]; }

    // Takes a deleted node out of the picture, as if it carried no tag.
    void Forget(std::size_t k) {
        proxyTags_.Set(k, std::nullopt);
        meshTags_.Set(k, std::nullopt);
        proxyIndex_.Update(k);
        meshIndex_.Update(k);
        proxyObject_[k] = 0;
    }

    void ReadNode(std::size_t i) {
        ReadTag(nodes_[i], ProxyTagName, work_, proxyTags_, i);
        ReadTag(nodes_[i], MeshTagName, work_, meshTags_, i);
        proxyIndex_.Update(i);
        meshIndex_.Update(i);
    }

    void Adopt(std::size_t i) {
        if (!proxyKeyCounters_) {
            proxyKeyCounterStore_.Rebuild(ProxyKeys);
            proxyKeyCounters_ = &proxyKeyCounterStore_;
            proxyKeysRefreshes_ = ChangeCounters.keyListRefreshes;
        }
        const RegistryChangeCounters before = ChangeCounters;
        {
            const LentKeyCounters lent{proxyKeyCounters_, &ProxyKeys, proxyKeysRefreshes_, ProxyKeys.size(),
                                       ProxyKeys.data()};
            struct Lend {
                explicit Lend(const LentKeyCounters& l) : saved(LentProxyKeyCounters) { LentProxyKeyCounters = &l; }
                ~Lend() { LentProxyKeyCounters = saved; }
                const LentKeyCounters* saved;
            } lend(lent);
            objectsRead_ = false;  // script text may change any node's object
            scriptRan_ = true;
            theUtility.ExecuteStringScript(AdoptionStatement(nodes_[i]).c_str());
        }
        const RegistryChangeCounters& after = ChangeCounters;
        // The statement writes node i's proxy tag at most; anything more came from an inner
        // sweep or from other script text, and the whole picture is read again.
        if (after.sweepsStarted != before.sweepsStarted || after.tagWrites > before.tagWrites + 1 ||
            after.keyListRefreshes != before.keyListRefreshes) {
            stale_ = true;
            return;
        }
        ReadNode(i);
    }

    // `key` may view the tags' text; it is not used once a tag has been written.
    void Rekey(std::size_t i, std::string_view key, const TSTR& tagName, const KeyList& keys, TagValues& tags,
               TagIndex& index, KeyCounterIndex& keyCounterStore, const KeyCounterIndex*& keyCounters) {
        // Usually the key is still the node's own value, whose bucket is known.
        const bool ownKey = tags.Has(i) && tags.Get(i) == key;
        std::optional<std::size_t> j = ownKey ? index.LowestOtherWithOwnKey(i) : index.LowestOther(key, i);
        while (j && Gone(*j)) {
            Forget(*j);  // drops no text, so `key` stays valid
            j = ownKey ? index.LowestOtherWithOwnKey(i) : index.LowestOther(key, i);
        }
        if (!j) return;
        if (!keyCounters) {
            keyCounterStore.Rebuild(keys);
            keyCounters = &keyCounterStore;
            if (&keyCounters == &proxyKeyCounters_) proxyKeysRefreshes_ = ChangeCounters.keyListRefreshes;
        }
        keyCounters->MakeInstanceKey(key, renewed_.Text());
        const std::size_t target = std::max(i, *j);
        try {
            nodes_[target]->SetUserPropString(tagName, renewed_);
        } catch (const MAXException& e) {
            throw RuntimeError("korvaneDefaultCallBack cannot renew the key of node \"" +
                               std::string(nodes_[target]->GetName()) + "\": " + e.message.str());
        }
        ++ChangeCounters.tagWrites;
        ReadTag(nodes_[target], tagName, work_, tags, target);
        index.Update(target);
    }

    const NodeList& nodes_;
    TSTR& work_;
    TSTR& renewed_;
    TagValues& proxyTags_;
    TagValues& meshTags_;
    TagIndex& proxyIndex_;
    TagIndex& meshIndex_;
    KeyCounterIndex& proxyKeyCounterStore_;
    KeyCounterIndex& meshKeyCounterStore_;
    const KeyCounterIndex* proxyKeyCounters_ = nullptr;  // built on the first re-key of the pass
    const KeyCounterIndex* meshKeyCounters_ = nullptr;
    std::uint64_t proxyKeysRefreshes_ = 0;  // list refreshes counted when proxyKeyCounters_ was built
    std::vector<std::uint8_t>& proxyObject_;  // node i had no proxy tag and a VRayProxy when ReadScene ran
    std::vector<ULONG>& handles_;
    Interface* interface_;                    // the nodes were collected through it
    bool objectsRead_ = false;                // no script has run since
    bool scriptRan_ = false;                  // some script has run in this pass
    bool stale_ = false;
};

}  // namespace

Value* MaxScriptCallBack(Value** arg_list, int count) {
    if (count != 0) throw ArgCountError("MaxScriptCallBack", 0, count);
    if (ProxyTagBusy) return &ok;
    CurrentInterfaceScope scope(MAXScript_interface);
    const StorageLease storage;
    NodeList& nodes = (*storage).nodes;
    nodes.clear();
    if (!theUtility.CollectSceneNodes(nodes)) return &ok;
    ++ChangeCounters.sweepsStarted;
    SweepPass pass(nodes, *storage);
    for (std::size_t i = 0; i < nodes.size(); ++i) pass.Visit(i);
    // The picture is lent only while it shows the scene's nodes: script text run by the pass may
    // have deleted or made some, and then the refresh collects them afresh.
    NodeList& current = (*storage).current;
    current.clear();
    const bool sameNodes = !pass.ScriptRan() || (theUtility.CollectSceneNodes(current) && current == nodes);
    {
        const SweepPicture picture = pass.Picture();
        struct Lend {
            explicit Lend(const SweepPicture* p) : saved(LentSweepPicture) { LentSweepPicture = p; }
            ~Lend() { LentSweepPicture = saved; }
            const SweepPicture* saved;
        } lend(sameNodes ? &picture : nullptr);
        theUtility.ExecuteStringScript("populateKorvaneListBoxes()");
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
            const LentKeyCounters* lent = LentProxyKeyCounters;
            const bool lentFits = lent && lent->list == &ProxyKeys &&
                                  lent->listRefreshes == ChangeCounters.keyListRefreshes &&
                                  lent->listSize == ProxyKeys.size() && lent->listData == ProxyKeys.data();
            key = lentFits ? lent->index->MakeInstanceKey(key) : KRV::MakeInstanceKey(key, ProxyKeys);
            try {
                node->SetUserPropString(ProxyTagName, TSTR(key));
            } catch (const MAXException& e) {
                // A host refusal reaches the calling script as a script error, not as a foreign
                // exception through the interpreter.
                throw RuntimeError("korvaneAddFileToProxyList cannot tag node \"" + std::string(node->GetName()) +
                                   "\" with key \"" + key + "\": " + e.message.str());
            }
            ++ChangeCounters.tagWrites;
        }
        if (CurrentInterface) CurrentInterface->ForceCompleteRedraw(1);
    }
    PendingRefresh = true;
    if (theUtility.hDialog) SendMessageA(theUtility.hDialog, WM_USER, 0, 0);
    return &ok;
}

}  // namespace KRV
