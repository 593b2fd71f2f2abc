// The key lists refilled from the scene's tags (the dialog's lists from them: Primitives.cpp).
#include "gateway/ModuleState.h"
#include "registry/RunningSweep.h"

namespace KRV {

// The list's own strings are written over where they exist, so that a refill of a list of the
// same keys allocates nothing.
namespace {
// Refills the two key lists from the scene's tags, shows them in the dialog's list boxes and
// mirrors the host's selection there. MaxScriptPopulate adds the keys to the boxes in list order,
// and MaxScriptUpdateSelection then uses a key's index in its list as the row to select, so lists
// and boxes have to be filled together. Both functions do nothing while SelectionSyncBusy is set.
class Refill {
public:
    explicit Refill(KeyList& list) : list_(list) {}
    void Add(std::string_view key) {
        if (used_ < list_.size()) list_[used_].assign(key.data(), key.size());
        else list_.emplace_back(key);
        ++used_;
    }
    // Cuts off the old strings that were not written over: with five old keys and three added, the
    // last two would otherwise stay listed.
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
        // Needed on both paths, since key counters that a running sweep built from the old list no
        // longer fit the new one.
        RunningSweep::KeyListRefilled();
        return;
    }
    NodeList nodes;
    // With no interface the list keeps its old keys, whereas a scene without tagged nodes goes on
    // to Finish and empties it.
    if (!CollectSceneNodes(nodes)) return;
    Refill refill(list);
    TSTR value;
    for (INode* node : nodes)
        if (node->GetUserPropString(tagName, value)) refill.Add(value.str());
    refill.Finish();
    RunningSweep::KeyListRefilled();
}

}  // namespace KRV
