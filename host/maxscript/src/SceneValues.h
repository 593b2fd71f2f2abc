// Scene values: nodes, node sets, materials and points as MAXScript sees them.
#pragma once

#include "inode.h"
#include "interface.h"
#include "mtl.h"
#include "objects.h"
#include "Values.h"

namespace maxscript {

// A node, held by its handle: a deleted node reads as deleted, never as freed memory.
class NodeValue final : public ScriptValue {
public:
    explicit NodeValue(INode* n) : handle_(n->GetHandle()) {}
    // A node by its handle, also one deleted meanwhile (which then reads as deleted).
    static NodeValue* ofHandle(ULONG handle) { return new NodeValue(handle, 0); }
    const char* class_name() const override;
    INode* to_node() override;
    ValueRef getProperty(const std::string& name) override;
    bool setProperty(const std::string& name, const ValueRef& v) override;
    void printTo(std::string& out, bool quoted, int depth) const override;
    bool equals(Value* other) const override;
    INode* live() const;  // null when deleted
    INode* need() const;  // throws when deleted

private:
    NodeValue(ULONG handle, int) : handle_(handle) {}
    ULONG handle_;
};

// node.inode: the node's handle.
class InodeValue final : public ScriptValue {
public:
    explicit InodeValue(ULONG h) : handle_(h) {}
    const char* class_name() const override { return "MixinInterface"; }
    ValueRef getProperty(const std::string& name) override;
    void printTo(std::string& out, bool, int) const override { out += "<MixinInterface:INode>"; }

private:
    ULONG handle_;
};

// objects (every node, depth first) or selection, read live.
class NodeSetValue final : public ScriptValue {
public:
    explicit NodeSetValue(bool selection) : selection_(selection) {}
    const char* class_name() const override { return "ObjectSet"; }
    bool isCollection() const override { return true; }
    std::size_t count() override;
    ValueRef item(std::size_t i) override;
    ValueRef getProperty(const std::string& name) override;
    void printTo(std::string& out, bool, int) const override;

private:
    bool selection_;
};

// The nodes a hierarchy path with wildcards or "..." names ($Tree/*, $Tree/...), found when the
// path was evaluated, in scene order; nodes deleted since read as deleted.
class PathSetValue final : public ScriptValue {
public:
    PathSetValue(std::string shown, std::vector<ULONG> handles)
        : shown_(std::move(shown)), handles_(std::move(handles)) {}
    const char* class_name() const override { return "ObjectSet"; }
    bool isCollection() const override { return true; }
    std::size_t count() override { return handles_.size(); }
    ValueRef item(std::size_t i) override;
    ValueRef getProperty(const std::string& name) override;
    void printTo(std::string& out, bool, int) const override { out += shown_; }

private:
    std::string shown_;
    std::vector<ULONG> handles_;
};

class MaterialValue final : public ScriptValue {
public:
    explicit MaterialValue(Mtl* m) : mtl_(m) {}
    const char* class_name() const override;
    ValueRef getProperty(const std::string& name) override;
    bool setProperty(const std::string& name, const ValueRef& v) override;
    void printTo(std::string& out, bool, int) const override;
    bool equals(Value* other) const override {
        auto* m = dynamic_cast<MaterialValue*>(other);
        return m && m->mtl_ == mtl_;
    }
    Mtl* mtl() const { return mtl_; }

private:
    Mtl* mtl_;  // the host never frees materials
};

class SlotNamesValue final : public ScriptValue {
public:
    explicit SlotNamesValue(Mtl* m) : mtl_(m) {}
    const char* class_name() const override { return "Array"; }
    bool isCollection() const override { return true; }
    std::size_t count() override;
    ValueRef item(std::size_t i) override;
    bool setItem(std::size_t i, const ValueRef& v) override;
    ValueRef getProperty(const std::string& name) override {
        if (name == "count") return makeInt(static_cast<long long>(count()));
        return nullptr;
    }
    void printTo(std::string& out, bool, int) const override;

private:
    Mtl* mtl_;
};

class MaterialLibraryValue final : public ScriptValue {
public:
    const char* class_name() const override { return "MaterialLibrary"; }
    bool isCollection() const override { return true; }
    std::size_t count() override;
    ValueRef item(std::size_t i) override;
    ValueRef getProperty(const std::string& name) override;
    void printTo(std::string& out, bool, int) const override { out += "#sceneMaterials"; }
};

class Point3Value final : public ScriptValue {
public:
    explicit Point3Value(Point3 p) : p_(p) {}
    const char* class_name() const override { return "Point3"; }
    ValueRef getProperty(const std::string& name) override;
    void printTo(std::string& out, bool, int) const override;
    bool equals(Value* other) const override;
    Point3 point() const { return p_; }

private:
    Point3 p_;
};

// node.mesh: the node's triangle mesh, read through the node at each use rather than copied, so
// that walking a mesh of millions of faces costs nothing per call.
class TriMeshValue final : public ScriptValue {
public:
    explicit TriMeshValue(ULONG handle) : handle_(handle) {}
    const char* class_name() const override { return "TriMesh"; }
    ValueRef getProperty(const std::string& name) override;
    void printTo(std::string& out, bool, int) const override { out += "TriMesh"; }
    bool equals(Value* other) const override {
        auto* m = dynamic_cast<TriMeshValue*>(other);
        return m && m->handle_ == handle_;
    }
    ULONG handle() const { return handle_; }

private:
    ULONG handle_;
};

// The mesh of a node (editable mesh or Box) or of a TriMesh value, for reading; scratch holds a
// mesh the object builds on demand. A conversion error to Mesh for anything else.
const Mesh& meshOf(Value* v, Mesh& scratch);

INode* wantNode(Value* v);
Interface* core();  // the host interface; an error when there is none
ValueRef fromProperty(const maxsdk::PropertyValue& pv);
maxsdk::PropertyValue toProperty(Value* v);
void setHostProperty(Animatable* target, const std::string& name, const ValueRef& v, Value* shownIn);
Point3 toPoint3(Value* v);
ValueRef resolvePathName(const std::string& pattern);

// Path-name matching: '*' any run, '?' one character, '_' of an unquoted name a blank too.
bool matchPathPattern(const std::string& pattern, const std::string& name);

}  // namespace maxscript
