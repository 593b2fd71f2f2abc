// theHold and the undo stacks; selection changes are the records the host itself makes.
#include "HostState.h"

#include <algorithm>

Hold theHold;

void Hold::Begin() { levels_.emplace_back(); }

void Hold::Put(RestoreObj* rob) {
    std::unique_ptr<RestoreObj> owned(rob);
    if (!Holding()) return;
    levels_.back().push_back(std::move(owned));
}

int Hold::Holding() const { return levels_.empty() ? 0 : 1; }

void Hold::Accept(const char* name) {
    if (levels_.empty()) return;
    auto records = std::move(levels_.back());
    levels_.pop_back();
    if (!levels_.empty()) {
        for (auto& r : records) levels_.back().push_back(std::move(r));
        return;
    }
    auto& s = maxsdk::State();
    s.undo.push_back({name ? name : "", std::move(records)});
    s.redo.clear();
}

void Hold::Cancel() {
    if (levels_.empty()) return;
    auto records = std::move(levels_.back());
    levels_.pop_back();
    for (auto it = records.rbegin(); it != records.rend(); ++it) (*it)->Restore(0);
}

namespace maxsdk {

namespace {

// Before and after selection by handle, so a node deleted meanwhile is simply left out.
class SelectionRestore : public RestoreObj {
public:
    SelectionRestore(std::vector<ULONG> before, std::vector<ULONG> after)
        : before_(std::move(before)), after_(std::move(after)) {}
    void Restore(int) override { Apply(before_); }
    void Redo() override { Apply(after_); }
    TSTR Description() override { return TSTR("Select"); }

private:
    static void Apply(const std::vector<ULONG>& handles) {
        std::vector<INode*> nodes;
        for (ULONG h : handles)
            if (INode* n = GetCOREInterface()->GetINodeByHandle(h)) nodes.push_back(n);
        State().selection = nodes;
    }
    std::vector<ULONG> before_, after_;
};

std::vector<ULONG> Handles(const std::vector<INode*>& nodes) {
    std::vector<ULONG> out;
    for (INode* n : nodes) out.push_back(n->GetHandle());
    return out;
}

}  // namespace

bool ReplaceSelection(const std::vector<INode*>& nodes) {
    std::vector<INode*> next;
    for (INode* n : nodes)
        if (n && !n->IsDeleted() && !n->IsRootNode() && std::find(next.begin(), next.end(), n) == next.end())
            next.push_back(n);
    auto& s = State();
    if (next == s.selection) return false;
    if (theHold.Holding()) theHold.Put(new SelectionRestore(Handles(s.selection), Handles(next)));
    s.selection = std::move(next);
    return true;
}

std::vector<std::string> UndoEntryNames() {
    std::vector<std::string> out;
    for (const auto& e : State().undo) out.push_back(e.name);
    return out;
}

std::vector<std::string> RedoEntryNames() {
    std::vector<std::string> out;
    for (const auto& e : State().redo) out.push_back(e.name);
    return out;
}

void ClearUndo() {
    State().undo.clear();
    State().redo.clear();
}

}  // namespace maxsdk
