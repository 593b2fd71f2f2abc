// INode: names, transforms, materials and the parent link.
#include "HostState.h"
#include "mtl.h"

#include <algorithm>

void INode::SetName(const char* name) { name_ = name ? name : ""; }

Matrix3 INode::GetNodeTM(TimeValue t, void*) const {
    Matrix3 world = local_;
    for (const INode* p = parent_; p && p->parent_; p = p->parent_) world *= p->local_;
    return world;
}

void INode::SetNodeTM(TimeValue t, const Matrix3& tm) {
    if (!parent_ || !parent_->parent_) {
        local_ = tm;
        return;
    }
    local_ = tm * Inverse(parent_->GetNodeTM(t));
}

void INode::SetMtl(Mtl* m) {
    mtl_ = m;
    if (m) maxsdk::State().sceneMtls.Add(m);
}

void INode::AttachChild(INode* child, int keepTM) {
    if (!child || child == this || child->IsRootNode() || child->deleted_ || deleted_) return;
    for (const INode* p = this; p; p = p->parent_)
        if (p == child) return;   // would make a cycle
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
