// The stand-in host's state: one instance for the process, never freed, so pointers handed
// out (nodes, objects, materials) stay valid however late they are used.
#pragma once

#include "hold.h"
#include "inode.h"
#include "interface.h"
#include "mtl.h"
#include "viewexp.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace maxsdk {

struct HostState {
    HostState();

    Interface iface;
    INode* root = nullptr;
    std::vector<std::unique_ptr<INode>> nodes;         // every node ever made, root first
    std::vector<std::unique_ptr<Animatable>> objects;  // every object the host made
    ULONG nextHandle = 1;
    std::vector<INode*> selection;

    Renderer* renderers[4] = {nullptr, nullptr, nullptr, nullptr};  // current, medit, draft, production
    Renderer* defaultRenderer = nullptr;
    MtlBaseLib sceneMtls;

    std::map<int, std::string> dirs;
    int redrawViews = 0;
    int completeRedraws = 0;

    ViewExp activeView;
    bool haveActiveView = true;
    int viewportsHeld = 0;

    std::vector<UndoEntry> undo, redo;
    std::map<std::string, int> nameCounters;  // per base name, for default node names
};

HostState& State();

// A node made by the host (not yet in the scene tree).
INode* NewNode();
Animatable* Adopt(std::unique_ptr<Animatable> obj);  // the host takes ownership
void LinkUnder(INode* parent, INode* child);
// Every change of a node's local transform or parent calls this: the cached world transforms
// of the node and everything under it lapse.
void WorldChanged(INode* n);
void Unlink(INode* child);
std::string DefaultNodeName(Object* obj);
// Removes every node under the root and the material library; no event.
void ClearScene();
// Selection replaced by nodes (deleted or duplicate entries dropped); true when it changed.
// While theHold is holding the change is recorded for undo.
bool ReplaceSelection(const std::vector<INode*>& nodes);

}  // namespace maxsdk

// Friend access to INode's private fields for the host's own code.
struct SceneAccess {
    static bool& WorldValid(INode* n) { return n->worldValid_; }
    static ULONG& Handle(INode* n) { return n->handle_; }
    static TSTR& Name(INode* n) { return n->name_; }
    static const Matrix3& Local(INode* n) { return n->local_; }
    static void SetLocal(INode* n, const Matrix3& tm) {
        n->local_ = tm;
        maxsdk::WorldChanged(n);
    }
    static INode*& Parent(INode* n) { return n->parent_; }
    static std::vector<INode*>& Children(INode* n) { return n->children_; }
    static TSTR& Props(INode* n) { return n->props_; }
    static bool& Deleted(INode* n) { return n->deleted_; }
    static Mtl*& MtlRef(INode* n) { return n->mtl_; }
    static INode* Make() { return new INode(); }
};
