// INode: a scene node. The host owns every node; a deleted node stays allocated (IsDeleted)
// until the host library unloads, so a stale pointer is never dangling.
#pragma once

#include "animatable.h"
#include "cstr.h"
#include "geometry.h"

#include <vector>

class Mtl;
class Interface;

class INode {
public:
    ULONG GetHandle() const { return handle_; }  // unique for the life of the process
    const char* GetName() const { return name_.data(); }
    void SetName(const char* name);

    Object* GetObjectRef() const { return object_; }
    void SetObjectRef(Object* obj) { object_ = obj; }

    // World transform at time t (the stand-in has no animation). Kept per node until its own or
    // an ancestor's transform or link changes, so a walk over the scene costs one product per node.
    Matrix3 GetNodeTM(TimeValue t, void* valid = nullptr) const;
    void SetNodeTM(TimeValue t, const Matrix3& tm);

    Mtl* GetMtl() const { return mtl_; }
    void SetMtl(Mtl* m);  // a material enters the scene-material library as its last entry

    INode* GetParentNode() const { return parent_; }
    // Re-links child under this node; with keepTM its world transform is kept.
    void AttachChild(INode* child, int keepTM = 1);
    int NumberOfChildren() const { return static_cast<int>(children_.size()); }
    INode* GetChildNode(int i) const;  // null when out of range
    BOOL IsRootNode() const { return parent_ == nullptr; }
    int Selected() const;

    // User properties: one buffer, a "key = value" line per property, lines ended by CR LF.
    // Keys match case-insensitively, ignoring blanks around them; the first matching line wins.
    // A line without '=' holds no property.
    BOOL GetUserPropString(const TSTR& key, TSTR& string) const;  // value trimmed of blanks
    // Replaces the value of the first matching line (the line becomes "key = value") or
    // appends "key = value" CR LF. A key that is empty or holds '=', CR or LF, or a value
    // holding CR or LF, would corrupt the buffer's lines: MAXException, buffer unchanged.
    void SetUserPropString(const TSTR& key, const TSTR& string);
    void GetUserPropBuffer(TSTR& buf) const { buf = props_; }
    void SetUserPropBuffer(const TSTR& buf) { props_ = buf; }

    bool IsDeleted() const { return deleted_; }  // ours

private:
    friend class Interface;
    friend struct SceneAccess;
    INode() = default;
    ULONG handle_ = 0;
    TSTR name_;
    Object* object_ = nullptr;
    Matrix3 local_;  // relative to the parent
    Mtl* mtl_ = nullptr;
    INode* parent_ = nullptr;
    std::vector<INode*> children_;
    TSTR props_;
    bool deleted_ = false;
    mutable Matrix3 world_;            // GetNodeTM's answer while worldValid_; a valid node
    mutable bool worldValid_ = false;  // always has a valid parent
};
