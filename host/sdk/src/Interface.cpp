// The host interface over the one HostState: scene tree, creation, deletion, selection,
// redraws, folders and renderers.
#include "HostState.h"
#include "ClassRegistry.h"
#include "objects.h"
#include "ScriptBridge.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <set>

namespace maxsdk {

HostState::HostState() {
    nodes.push_back(std::unique_ptr<INode>(SceneAccess::Make()));
    root = nodes.back().get();
    SceneAccess::Handle(root) = 0;  // the root is no scene node; scene handles start at 1
    SceneAccess::Name(root) = "Scene Root";
    auto scanline = std::make_unique<ScanlineRenderer>();
    defaultRenderer = scanline.get();
    objects.push_back(std::move(scanline));
    for (Renderer*& r : renderers) r = defaultRenderer;
}

HostState& State() {
    static HostState* state = new HostState;  // never freed: see HostState.h
    return *state;
}

INode* NewNode() {
    HostState& s = State();
    s.nodes.push_back(std::unique_ptr<INode>(SceneAccess::Make()));
    INode* n = s.nodes.back().get();
    SceneAccess::Handle(n) = s.nextHandle++;
    return n;
}

Animatable* Adopt(std::unique_ptr<Animatable> obj) {
    if (!obj) return nullptr;
    State().objects.push_back(std::move(obj));
    return State().objects.back().get();
}

void LinkUnder(INode* parent, INode* child) {
    SceneAccess::Parent(child) = parent;
    SceneAccess::Children(parent).push_back(child);
    WorldChanged(child);
}

void Unlink(INode* child) {
    INode* parent = child->GetParentNode();
    if (!parent) return;
    auto& kids = SceneAccess::Children(parent);
    auto it = std::find(kids.begin(), kids.end(), child);
    if (it != kids.end()) kids.erase(it);
    SceneAccess::Parent(child) = nullptr;
    WorldChanged(child);
}

std::string DefaultNodeName(Object* obj) {
    const ClassEntry* e = FindClassOf(obj);
    std::string base = (e && !e->defaultNodeName.empty()) ? e->defaultNodeName : "Object";
    int& counter = State().nameCounters[base];
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", ++counter);
    return base + digits;
}

std::string CloneNodeName(const char* original) {
    std::string base = original ? original : "";
    while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back()))) base.pop_back();
    unsigned long highest = 0;
    for (INode* n : AllNodes()) {
        const char* name = n->GetName();
        if (!name || std::strncmp(name, base.c_str(), base.size()) != 0) continue;
        const char* digits = name + base.size();
        if (!std::isdigit(static_cast<unsigned char>(*digits))) continue;
        char* end = nullptr;
        const unsigned long number = std::strtoul(digits, &end, 10);
        if (*end == '\0' && number < 1000000000UL) highest = std::max(highest, number);
    }
    char digits[24];
    std::snprintf(digits, sizeof digits, "%03lu", highest + 1);
    return base + digits;
}

namespace {

// Iterative walks: a hierarchy built by scripts may be deeper than the stack.
void MarkDeleted(INode* top) {
    std::vector<INode*> pending{top};
    while (!pending.empty()) {
        INode* n = pending.back();
        pending.pop_back();
        auto& kids = SceneAccess::Children(n);
        pending.insert(pending.end(), kids.begin(), kids.end());
        kids.clear();
        SceneAccess::Parent(n) = nullptr;
        SceneAccess::Deleted(n) = true;
        SceneAccess::WorldValid(n) = false;
    }
}

// Depth first, children in order.
void Collect(INode* top, std::vector<INode*>& out) {
    std::vector<INode*> pending(SceneAccess::Children(top).rbegin(), SceneAccess::Children(top).rend());
    while (!pending.empty()) {
        INode* n = pending.back();
        pending.pop_back();
        out.push_back(n);
        const auto& kids = SceneAccess::Children(n);
        pending.insert(pending.end(), kids.rbegin(), kids.rend());
    }
}

}  // namespace

void ClearScene() {
    HostState& s = State();
    for (INode* c : SceneAccess::Children(s.root)) MarkDeleted(c);
    SceneAccess::Children(s.root).clear();
    s.selection.clear();
    s.sceneMtls.Empty();
    s.nameCounters.clear();
}

std::vector<INode*> AllNodes() {
    std::vector<INode*> out;
    Collect(State().root, out);
    return out;
}

namespace {
void KeepMtl(Mtl* m, std::set<const void*>& keep) {
    if (!m || !keep.insert(m).second) return;
    for (int i = 0; i < m->NumSubMtls(); ++i) KeepMtl(m->GetSubMtl(i), keep);
}
}  // namespace

void ReleaseUnusedMemory() {
    HostState& s = State();
    std::set<const void*> keep;
    for (INode* n : AllNodes()) {
        keep.insert(n->GetObjectRef());
        KeepMtl(n->GetMtl(), keep);
    }
    for (int i = 0; i < s.sceneMtls.Count(); ++i) KeepMtl(dynamic_cast<Mtl*>(s.sceneMtls[i]), keep);
    keep.insert(s.defaultRenderer);
    for (Renderer* r : s.renderers) keep.insert(r);
    std::erase_if(s.objects, [&](const std::unique_ptr<Animatable>& o) { return !keep.count(o.get()); });
    std::erase_if(s.nodes, [&](const std::unique_ptr<INode>& n) { return n->IsDeleted(); });
}

void BroadcastHostEvent(const char* eventName) {
    if (ScriptEngine* e = GetScriptEngine()) e->BroadcastEvent(eventName);
}

void SetHostDir(int which, const std::string& path) { State().dirs[which] = path; }
int RedrawViewsCount() { return State().redrawViews; }
int CompleteRedrawCount() { return State().completeRedraws; }
void ResetRedrawCounts() { State().redrawViews = State().completeRedraws = 0; }

}  // namespace maxsdk

using maxsdk::State;

Interface* GetCOREInterface() { return &State().iface; }

INode* Interface::GetRootNode() { return State().root; }

INode* Interface::GetINodeByHandle(ULONG handle) {
    // Nodes are kept in the order of their handles, which are given out one by one from the
    // root's 0: node k of the list is the one of handle k.
    const auto& nodes = State().nodes;
    if (handle != 0 && handle < nodes.size() && nodes[handle]->GetHandle() == handle)
        return nodes[handle]->IsDeleted() ? nullptr : nodes[handle].get();
    auto it = std::lower_bound(nodes.begin(), nodes.end(), handle,
                               [](const std::unique_ptr<INode>& n, ULONG h) { return n->GetHandle() < h; });
    if (handle == 0 || it == nodes.end() || (*it)->GetHandle() != handle || (*it)->IsDeleted()) return nullptr;
    return it->get();
}

INode* Interface::GetINodeByName(const char* name) {
    if (!name) return nullptr;
    for (INode* n : maxsdk::AllNodes())
        if (maxsdk::SameName(n->GetName(), name)) return n;
    return nullptr;
}

Animatable* Interface::CreateInstance(SClass_ID superID, Class_ID classID) {
    const maxsdk::ClassEntry* e = maxsdk::FindClass(superID, classID);
    if (!e || !e->create) return nullptr;
    return maxsdk::Adopt(e->create());
}

INode* Interface::CreateObjectNode(Object* obj) {
    INode* n = maxsdk::NewNode();
    n->SetObjectRef(obj);
    n->SetName(maxsdk::DefaultNodeName(obj).c_str());
    maxsdk::LinkUnder(State().root, n);
    maxsdk::BroadcastHostEvent("nodeCreated");
    return n;
}

void Interface::DeleteNode(INode* node, BOOL, BOOL) {
    if (!node || node->IsRootNode() || node->IsDeleted()) return;
    auto& s = State();
    // Children keep their world placement under the root.
    std::vector<INode*> kids = SceneAccess::Children(node);
    for (INode* c : kids) s.root->AttachChild(c, 1);
    maxsdk::Unlink(node);
    SceneAccess::Deleted(node) = true;
    s.selection.erase(std::remove(s.selection.begin(), s.selection.end(), node), s.selection.end());
}

int Interface::GetSelNodeCount() { return static_cast<int>(State().selection.size()); }

INode* Interface::GetSelNode(int i) {
    auto& sel = State().selection;
    return (i >= 0 && i < static_cast<int>(sel.size())) ? sel[static_cast<std::size_t>(i)] : nullptr;
}

void Interface::SelectNode(INode* node, int clearSel) {
    if (!node || node->IsRootNode() || node->IsDeleted()) return;
    std::vector<INode*> next = clearSel ? std::vector<INode*>{} : State().selection;
    next.push_back(node);
    if (maxsdk::ReplaceSelection(next)) maxsdk::BroadcastHostEvent("selectionSetChanged");
}

void Interface::ClearNodeSelection(BOOL) {
    if (maxsdk::ReplaceSelection({})) maxsdk::BroadcastHostEvent("selectionSetChanged");
}

void Interface::RedrawViews(TimeValue, DWORD, ReferenceTarget*) { ++State().redrawViews; }

BOOL Interface::ForceCompleteRedraw(BOOL) {
    ++State().completeRedraws;
    return TRUE;
}

const char* Interface::GetDir(int which) {
    auto& dirs = State().dirs;
    auto it = dirs.find(which);
    return it == dirs.end() ? "" : it->second.c_str();
}

// The stand-in host has no main window: what a real host parents to it is top-level here.
HWND Interface::GetMAXHWnd() { return nullptr; }

ViewExp* Interface::GetActiveViewport() {
    auto& s = State();
    if (!s.haveActiveView) return nullptr;
    ++s.viewportsHeld;
    return &s.activeView;
}

void Interface::ReleaseViewport(ViewExp* vpt) {
    if (vpt && vpt == &State().activeView && State().viewportsHeld > 0) --State().viewportsHeld;
}

Renderer* Interface::GetCurrentRenderer() { return State().renderers[0]; }
void Interface::AssignCurRenderer(Renderer* r) {
    if (r) State().renderers[0] = r;
}
void Interface::AssignMEditRenderer(Renderer* r) {
    if (r) State().renderers[1] = r;
}
void Interface::AssignDraftRenderer(Renderer* r) {
    if (r) State().renderers[2] = r;
}
void Interface::AssignProductionRenderer(Renderer* r) {
    if (r) State().renderers[3] = r;
}
Renderer* Interface::GetMEditRenderer() { return State().renderers[1]; }
Renderer* Interface::GetDraftRenderer() { return State().renderers[2]; }
Renderer* Interface::GetProductionRenderer() { return State().renderers[3]; }

MtlBaseLib* Interface::GetSceneMtls() { return &State().sceneMtls; }
