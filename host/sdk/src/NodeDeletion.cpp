// Undoable deletion: each deleted node's place in the hierarchy, its children and its selection
// are kept in an undo record, so Undo brings the node back with its user properties and links.
#include "HostState.h"
#include "HostActions.h"

#include <algorithm>

namespace maxsdk {

namespace {

// Deleted nodes stay in the host's list (their properties with them) until memory is released;
// a record whose node was released meanwhile restores nothing.
INode* NodeByHandle(ULONG handle) {
    const auto& nodes = State().nodes;
    auto it = std::lower_bound(nodes.begin(), nodes.end(), handle,
                               [](const std::unique_ptr<INode>& n, ULONG h) { return n->GetHandle() < h; });
    return it != nodes.end() && (*it)->GetHandle() == handle ? it->get() : nullptr;
}

INode* LiveNode(ULONG handle) {
    INode* n = NodeByHandle(handle);
    return n && !n->IsDeleted() ? n : nullptr;
}

class NodeDeleteRestore : public RestoreObj {
public:
    explicit NodeDeleteRestore(INode* node) : handle_(node->GetHandle()), selected_(node->Selected() != 0) {
        INode* parent = node->GetParentNode();
        parent_ = parent ? parent->GetHandle() : 0;
        if (parent) {
            const auto& siblings = SceneAccess::Children(parent);
            place_ = static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), node) - siblings.begin());
        }
        for (INode* c : SceneAccess::Children(node)) children_.push_back(c->GetHandle());
    }

    void Restore(int) override {
        INode* node = NodeByHandle(handle_);
        if (!node || !node->IsDeleted()) return;
        INode* parent = parent_ ? LiveNode(parent_) : nullptr;
        if (!parent) parent = State().root;
        auto& siblings = SceneAccess::Children(parent);
        siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(std::min(place_, siblings.size())), node);
        SceneAccess::Parent(node) = parent;
        SceneAccess::Deleted(node) = false;
        // The children went to the root, keeping their placement; they come back the same way,
        // unless something else linked them meanwhile.
        for (ULONG h : children_)
            if (INode* c = LiveNode(h); c && c->GetParentNode() == State().root) node->AttachChild(c, 1);
        if (selected_ && !node->Selected()) State().selection.push_back(node);
    }

    void Redo() override {
        if (INode* node = LiveNode(handle_)) GetCOREInterface()->DeleteNode(node);
    }

    TSTR Description() override { return TSTR("Delete"); }

private:
    ULONG handle_;
    ULONG parent_ = 0;
    std::size_t place_ = 0;
    bool selected_;
    std::vector<ULONG> children_;
};

}  // namespace

namespace actions {

std::size_t DeleteNodes(const std::vector<INode*>& nodes) {
    std::size_t deleted = 0;
    theHold.Begin();
    for (INode* n : nodes) {
        if (!n || n->IsDeleted() || n->IsRootNode()) continue;
        theHold.Put(new NodeDeleteRestore(n));
        GetCOREInterface()->DeleteNode(n);
        ++deleted;
    }
    if (deleted) theHold.Accept("Delete");
    else theHold.Cancel();
    return deleted;
}

}  // namespace actions

}  // namespace maxsdk
