// INode: names, transforms, materials and the parent link.
#include "HostState.h"
#include "mtl.h"

#include <algorithm>

void INode::SetName(const char* name) { name_ = name ? name : ""; }

namespace {
bool UnderRoot(const INode* n) { return !n->GetParentNode() || n->GetParentNode()->IsRootNode(); }
}  // namespace

void maxsdk::WorldChanged(INode* top) {
    // A node below a stale one is stale already (nodes become valid parent first), so the walk
    // stops there: invalidating costs no more than the validations before it.
    std::vector<INode*> pending{top};
    while (!pending.empty()) {
        INode* n = pending.back();
        pending.pop_back();
        if (!SceneAccess::WorldValid(n)) continue;
        SceneAccess::WorldValid(n) = false;
        const auto& kids = SceneAccess::Children(n);
        pending.insert(pending.end(), kids.begin(), kids.end());
    }
}

Matrix3 INode::GetNodeTM(TimeValue t, void*) const {
    // Up to the nearest node whose world transform is current (or the top), then down again:
    // each node's world is its local times its parent's world.
    std::vector<const INode*> pending;
    for (const INode* n = this; !n->worldValid_; n = n->parent_) {
        pending.push_back(n);
        if (UnderRoot(n)) break;
    }
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        const INode* n = *it;
        n->world_ = UnderRoot(n) ? n->local_ : n->local_ * n->parent_->world_;
        n->worldValid_ = true;
    }
    return world_;
}

void INode::SetNodeTM(TimeValue t, const Matrix3& tm) {
    local_ = UnderRoot(this) ? tm : tm * Inverse(parent_->GetNodeTM(t));
    maxsdk::WorldChanged(this);
}

void INode::SetMtl(Mtl* m) {
    mtl_ = m;
    if (m) maxsdk::State().sceneMtls.Add(m);
}

void INode::AttachChild(INode* child, int keepTM) {
    if (!child || child == this || child->IsRootNode() || child->deleted_ || deleted_) return;
    // Only a node with children can be an ancestor of this one: appending leaves stays cheap
    // however deep the chain.
    if (child->NumberOfChildren() > 0)
        for (const INode* p = this; p; p = p->parent_)
            if (p == child) return;  // would make a cycle
    const Matrix3 world = child->GetNodeTM(0);
    maxsdk::Unlink(child);
    maxsdk::LinkUnder(this, child);
    if (keepTM) child->SetNodeTM(0, world);
}

INode* INode::GetChildNode(int i) const {
    if (i < 0 || i >= NumberOfChildren()) return nullptr;
    return children_[static_cast<std::size_t>(i)];
}

int INode::Selected() const {
    const auto& sel = maxsdk::State().selection;
    return std::find(sel.begin(), sel.end(), this) != sel.end() ? 1 : 0;
}
