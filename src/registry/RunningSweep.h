// The scene sweep that is running (korvaneDefaultCallBack): one scoped object for each pass,
// which holds everything the pass knows. A sweep started by script text that another runs is
// the innermost until it returns.
//
// A pass gives the same result as comparing every tagged node with the whole node list, but
// keeps the nodes' tag values and a per-tag index of them, so that it stays linear in the number
// of collected nodes. What it keeps stays exact because the registry reports to it every tag it
// writes and every key list it refills: a write to a node the pass reads back itself costs
// nothing, any other makes it read the whole scene again before it goes on. Script text may
// also delete collected nodes: from then on each node is checked to be still in the scene (by
// the handle it had when collected) before the pass reads, adopts, re-keys or counts it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gateway/Korvane.h"
#include "registry/InstanceKeys.h"
#include "registry/SweepIndex.h"

namespace KRV {

struct SweepStorage;
struct SweepTag;

class RunningSweep {
public:
    // Collects the scene's nodes through CurrentInterface; with no interface the pass is empty.
    RunningSweep();
    ~RunningSweep();
    RunningSweep(const RunningSweep&) = delete;
    RunningSweep& operator=(const RunningSweep&) = delete;

    bool Collected() const { return collected_; }
    // Adopts, re-keys and finally refreshes the lists (kPopulateListsStatement).
    void Run();

    // Every tag the registry writes: each running sweep that does not read the node back itself
    // reads the whole scene again.
    static void TagWritten(const INode* node);
    // Every refill of a key list: the key indexes made from the lists are dropped, and a sweep
    // that is running script text reads the whole scene again.
    static void KeyListRefilled();
    // The innermost sweep's values of the tag while it refreshes the lists at its end and they
    // show the scene's nodes as collected through CurrentInterface; otherwise null.
    static const TagValues* ListRefreshTags(const TSTR& tagName);
    // The innermost sweep's index of ProxyKeys while it runs an adoption statement, as long as
    // the lists have not been refilled since it was made; otherwise null.
    static const KeyCounterIndex* AdoptionKeyCounters();

private:
    void Visit(std::size_t i);
    void ReadScene();
    bool Gone(std::size_t k) const;
    void Forget(std::size_t k);
    void ReadNode(std::size_t i);
    void Adopt(std::size_t i);
    void Rekey(std::size_t i, std::string_view key, const TSTR& tagName, const KeyList& keys, SweepTag& tag,
               const KeyCounterIndex*& keyCounters);
    void RefreshLists();

    static RunningSweep* innermost_;
    RunningSweep* const outer_;

    std::unique_ptr<SweepStorage> storage_;  // kept for the next pass when this one ends
    SweepStorage& pass_;                     // *storage_: what this pass works in
    Interface* const interface_;             // the nodes were collected through it
    bool collected_ = false;

    const KeyCounterIndex* proxyKeyCounters_ = nullptr;  // made on the first adoption or re-key
    const KeyCounterIndex* meshKeyCounters_ = nullptr;
    const INode* readsBack_ = nullptr;  // the node whose tag writes the pass reads back itself
    bool objectsRead_ = false;          // no script has run since the objects' classes were read
    bool scriptRan_ = false;            // some script has run in this pass
    bool stale_ = false;                // the tags must be read again before they are used
    bool adopting_ = false;             // the adoption statement is running
    bool refreshing_ = false;           // the lists are being refreshed from the tags
    bool sameNodes_ = false;            // the scene's nodes are still those collected
};

}  // namespace KRV
