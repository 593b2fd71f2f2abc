// The scene sweep (korvaneDefaultCallBack) and the adoption of untagged proxies
// (korvaneAddFileToProxyList).
#include <optional>

#include "gateway/ModuleState.h"
#include "gateway/VRayServices.h"
#include "registry/BusyFlag.h"
#include "registry/Primitives.h"
#include "registry/RunningSweep.h"
#include "registry/ScriptText.h"

namespace KRV {

// One tag's values for the collected nodes, their index, and the counters of its key list.
struct SweepTag {
    TagValues values;
    TagIndex index;
    KeyCounterIndex keyCounters;
};

// What one pass works in. Kept when the pass ends, so that the next pass reuses its memory
// instead of having fresh pages faulted in; nothing of its content outlives the pass.
struct SweepStorage {
    NodeList nodes;
    TSTR work;     // one host string for every read of the pass
    TSTR renewed;  // and one for every key it writes
    SweepTag proxy;
    SweepTag mesh;
    std::vector<std::uint8_t> proxyObject;  // node i had no proxy tag and a VRayProxy when last read
    std::vector<ULONG> handles;             // node i's handle when collected
    NodeList current;                       // the scene's nodes when the pass ends
};

namespace {

// The storage of earlier passes; a sweep run from within another takes one of its own.
std::vector<std::unique_ptr<SweepStorage>>& SpareStorage() {
    static std::vector<std::unique_ptr<SweepStorage>> spare;
    return spare;
}

std::unique_ptr<SweepStorage> TakeStorage() {
    auto& spare = SpareStorage();
    if (spare.empty()) return std::make_unique<SweepStorage>();
    std::unique_ptr<SweepStorage> storage = std::move(spare.back());
    spare.pop_back();
    return storage;
}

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

}  // namespace

RunningSweep* RunningSweep::innermost_ = nullptr;

RunningSweep::RunningSweep()
    : outer_(innermost_), storage_(TakeStorage()), pass_(*storage_), interface_(CurrentInterface) {
    pass_.nodes.clear();
    collected_ = theUtility.CollectSceneNodes(pass_.nodes);
    if (collected_) {
        pass_.handles.resize(pass_.nodes.size());
        for (std::size_t i = 0; i < pass_.nodes.size(); ++i) pass_.handles[i] = pass_.nodes[i]->GetHandle();
        ReadScene();
        // A sweep run from within another may change any node the outer ones know.
        for (RunningSweep* sweep = outer_; sweep; sweep = sweep->outer_) sweep->stale_ = true;
    }
    // Last, so that a host exception above leaves no pointer to this object behind.
    innermost_ = this;
}

RunningSweep::~RunningSweep() {
    innermost_ = outer_;
    try {
        SpareStorage().push_back(std::move(storage_));
    } catch (...) {
        // Not kept: the next pass allocates afresh.
    }
}

void RunningSweep::TagWritten(const INode* node) {
    for (RunningSweep* sweep = innermost_; sweep; sweep = sweep->outer_)
        if (sweep->readsBack_ != node) sweep->stale_ = true;
}

void RunningSweep::KeyListRefilled() {
    for (RunningSweep* sweep = innermost_; sweep; sweep = sweep->outer_) {
        sweep->proxyKeyCounters_ = nullptr;
        sweep->meshKeyCounters_ = nullptr;
        // A sweep's own refresh changes no tag.
        if (!sweep->refreshing_) sweep->stale_ = true;
    }
}

const TagValues* RunningSweep::ListRefreshTags(const TSTR& tagName) {
    const RunningSweep* sweep = innermost_;
    if (!sweep || !sweep->refreshing_ || !sweep->sameNodes_ || sweep->stale_ || !CurrentInterface ||
        sweep->interface_ != CurrentInterface)
        return nullptr;
    if (tagName == MeshTagName) return &sweep->pass_.mesh.values;
    if (tagName == ProxyTagName) return &sweep->pass_.proxy.values;
    return nullptr;
}

const KeyCounterIndex* RunningSweep::AdoptionKeyCounters() {
    const RunningSweep* sweep = innermost_;
    return sweep && sweep->adopting_ ? sweep->proxyKeyCounters_ : nullptr;
}

void RunningSweep::Run() {
    for (std::size_t i = 0; i < pass_.nodes.size(); ++i) Visit(i);
    RefreshLists();
}

void RunningSweep::Visit(std::size_t i) {
    if (stale_) ReadScene();
    if (Gone(i)) {
        Forget(i);
        return;
    }
    const bool proxyTagged = pass_.proxy.values.Has(i);
    const bool meshTagged = !proxyTagged && pass_.mesh.values.Has(i);

    // Until a script runs, the objects are those ReadScene saw.
    if (!proxyTagged && (objectsRead_ ? pass_.proxyObject[i] != 0 : IsVRayProxy(pass_.nodes[i]))) {
        // What step one found stands, though the tags may be read again meanwhile.
        std::optional<std::string> meshKey;
        if (meshTagged) meshKey.emplace(pass_.mesh.values.Get(i));
        Adopt(i);
        // The other nodes are looked at as they are now.
        if (stale_) ReadScene();
        if (Gone(i)) {
            Forget(i);
            return;
        }
        if (meshKey) Rekey(i, *meshKey, MeshTagName, MeshKeys, pass_.mesh, meshKeyCounters_);
        return;
    }

    if (proxyTagged) Rekey(i, pass_.proxy.values.Get(i), ProxyTagName, ProxyKeys, pass_.proxy, proxyKeyCounters_);
    else if (meshTagged) Rekey(i, pass_.mesh.values.Get(i), MeshTagName, MeshKeys, pass_.mesh, meshKeyCounters_);
}

void RunningSweep::ReadScene() {
    const std::size_t count = pass_.nodes.size();
    // Tag lines are short: a guess that spares most regrowth of the texts.
    pass_.proxy.values.Reset(count, 16 * count);
    pass_.mesh.values.Reset(count, 16 * count);
    pass_.proxyObject.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        if (Gone(i)) continue;  // left without tags, and not a proxy
        ReadTag(pass_.nodes[i], ProxyTagName, pass_.work, pass_.proxy.values, i);
        ReadTag(pass_.nodes[i], MeshTagName, pass_.work, pass_.mesh.values, i);
        // A proxy-tagged node is never adopted: its class is not asked for.
        pass_.proxyObject[i] = !pass_.proxy.values.Has(i) && IsVRayProxy(pass_.nodes[i]) ? 1 : 0;
    }
    objectsRead_ = true;
    pass_.proxy.index.Reset(pass_.proxy.values);
    pass_.mesh.index.Reset(pass_.mesh.values);
    stale_ = false;
}

// Node k was deleted by script text the pass ran; until then every node is there.
bool RunningSweep::Gone(std::size_t k) const {
    return scriptRan_ && interface_->GetINodeByHandle(pass_.handles[k]) != pass_.nodes[k];
}

// Takes a deleted node out of the tags, as if it carried none.
void RunningSweep::Forget(std::size_t k) {
    pass_.proxy.values.Set(k, std::nullopt);
    pass_.mesh.values.Set(k, std::nullopt);
    pass_.proxy.index.Update(k);
    pass_.mesh.index.Update(k);
    pass_.proxyObject[k] = 0;
}

void RunningSweep::ReadNode(std::size_t i) {
    ReadTag(pass_.nodes[i], ProxyTagName, pass_.work, pass_.proxy.values, i);
    ReadTag(pass_.nodes[i], MeshTagName, pass_.work, pass_.mesh.values, i);
    pass_.proxy.index.Update(i);
    pass_.mesh.index.Update(i);
}

void RunningSweep::Adopt(std::size_t i) {
    if (!proxyKeyCounters_) {
        pass_.proxy.keyCounters.Rebuild(ProxyKeys);
        proxyKeyCounters_ = &pass_.proxy.keyCounters;
    }
    objectsRead_ = false;  // script text may change any node's object
    scriptRan_ = true;
    // The statement writes node i's proxy tag, which is read back below; anything more came
    // from an inner sweep or from other script text, and makes the pass read the whole scene.
    readsBack_ = pass_.nodes[i];
    {
        BusyFlag adopting(adopting_);
        theUtility.ExecuteStringScript(AdoptionStatement(pass_.nodes[i]).c_str());
    }
    readsBack_ = nullptr;
    if (!stale_) ReadNode(i);
}

// `key` may view the tags' text; it is not used once a tag has been written.
void RunningSweep::Rekey(std::size_t i, std::string_view key, const TSTR& tagName, const KeyList& keys, SweepTag& tag,
                         const KeyCounterIndex*& keyCounters) {
    TagValues& tags = tag.values;
    TagIndex& index = tag.index;
    // Usually the key is still the node's own value, whose number in the index is known.
    const bool ownKey = tags.Has(i) && tags.Get(i) == key;
    std::optional<std::size_t> j = ownKey ? index.LowestOtherWithOwnKey(i) : index.LowestOther(key, i);
    while (j && Gone(*j)) {
        Forget(*j);  // drops no text, so `key` stays valid
        j = ownKey ? index.LowestOtherWithOwnKey(i) : index.LowestOther(key, i);
    }
    if (!j) return;
    if (!keyCounters) {
        tag.keyCounters.Rebuild(keys);
        keyCounters = &tag.keyCounters;
    }
    keyCounters->MakeInstanceKey(key, pass_.renewed.Text());
    const std::size_t target = std::max(i, *j);
    INode* const node = pass_.nodes[target];
    try {
        node->SetUserPropString(tagName, pass_.renewed);
    } catch (const MAXException& e) {
        throw RuntimeError("korvaneDefaultCallBack cannot renew the key of node \"" + std::string(node->GetName()) +
                           "\": " + e.message.str());
    }
    // The sweeps this one runs within learn of the write; this one reads the node back itself.
    readsBack_ = node;
    TagWritten(node);
    readsBack_ = nullptr;
    ReadTag(node, tagName, pass_.work, tags, target);
    index.Update(target);
}

// The tags are offered to the refresh only while they show the scene's nodes: script text run
// by the pass may have deleted or made some, and then the refresh collects them afresh.
void RunningSweep::RefreshLists() {
    pass_.current.clear();
    sameNodes_ = !scriptRan_ || (theUtility.CollectSceneNodes(pass_.current) && pass_.current == pass_.nodes);
    if (stale_) ReadScene();
    BusyFlag refreshing(refreshing_);
    theUtility.ExecuteStringScript(kPopulateListsStatement);
}

}  // namespace KRV
