// The user's actions in the host, each with the event a real host sends after it.
#include "HostState.h"
#include "HostActions.h"
#include "objects.h"
#include "SceneFile.h"

#include <algorithm>

namespace maxsdk::actions {

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

void ResetRenderers() {
    auto& s = State();
    for (Renderer*& r : s.renderers) r = s.defaultRenderer;
}

}  // namespace

bool Save(const std::string& path, std::string* error) { return SaveSceneFile(path, error); }

bool Open(const std::string& path, std::string* error) {
    std::vector<INode*> added;
    std::string message;
    std::vector<INode*> before = AllNodes();
    if (!LoadSceneFile(path, &added, &message)) {
        SetError(error, message);
        return false;
    }
    // The loaded nodes replace the old scene.
    for (INode* n : before) GetCOREInterface()->DeleteNode(n);
    State().selection.clear();
    auto& lib = State().sceneMtls;
    lib.Empty();
    for (INode* n : AllNodes())
        if (n->GetMtl()) lib.Add(n->GetMtl());
    ClearUndo();
    BroadcastHostEvent("filePostOpen");
    return true;
}

bool Merge(const std::string& path, std::string* error) {
    std::string message;
    if (!LoadSceneFile(path, nullptr, &message)) {
        SetError(error, message);
        return false;
    }
    BroadcastHostEvent("filePostMerge");
    return true;
}

bool Import(const std::string& path, std::string* error) {
    std::string message;
    if (!LoadSceneFile(path, nullptr, &message)) {
        SetError(error, message);
        return false;
    }
    BroadcastHostEvent("postImport");
    return true;
}

void New() {
    ClearScene();
    ClearUndo();
    BroadcastHostEvent("systemPostNew");
}

void Reset() {
    ClearScene();
    ClearUndo();
    ResetRenderers();
    BroadcastHostEvent("systemPostReset");
}

void DeleteSelection() {
    std::vector<INode*> doomed = State().selection;
    if (doomed.empty()) return;
    DeleteNodes(doomed);
    BroadcastHostEvent("selectedNodesPostDelete");
}

void SelectNodes(const std::vector<INode*>& nodes) {
    if (ReplaceSelection(nodes)) BroadcastHostEvent("selectionSetChanged");
}

void ClearSelection() { SelectNodes({}); }

INode* CreateNode(Object* obj) { return GetCOREInterface()->CreateObjectNode(obj); }

std::vector<INode*> CloneSelection() {
    std::vector<INode*> copies;
    const std::vector<INode*> originals = State().selection;
    for (INode* original : originals) {
        INode* copy = NewNode();
        copy->SetObjectRef(original->GetObjectRef());  // an instance of the same object
        copy->SetName(CloneNodeName(original->GetName()).c_str());
        SceneAccess::Props(copy) = SceneAccess::Props(original);
        SceneAccess::MtlRef(copy) = original->GetMtl();
        LinkUnder(original->GetParentNode() ? original->GetParentNode() : State().root, copy);
        copy->SetNodeTM(0, original->GetNodeTM(0));
        copies.push_back(copy);
        BroadcastHostEvent("nodeCreated");
    }
    SelectNodes(copies);
    return copies;
}

void EditObjectProperties(INode* node, const std::string& name, const std::string& userPropBuffer) {
    if (!node || node->IsDeleted() || node->IsRootNode()) return;
    node->SetName(name.c_str());
    node->SetUserPropBuffer(TSTR(userPropBuffer));
    BroadcastHostEvent("postNodeGeneralPropChanged");
}

bool Undo() {
    auto& s = State();
    if (s.undo.empty()) return false;
    UndoEntry entry = std::move(s.undo.back());
    s.undo.pop_back();
    for (auto it = entry.records.rbegin(); it != entry.records.rend(); ++it) (*it)->Restore(1);
    s.redo.push_back(std::move(entry));
    BroadcastHostEvent("sceneUndo");
    return true;
}

bool Redo() {
    auto& s = State();
    if (s.redo.empty()) return false;
    UndoEntry entry = std::move(s.redo.back());
    s.redo.pop_back();
    for (auto& r : entry.records) r->Redo();
    s.undo.push_back(std::move(entry));
    BroadcastHostEvent("sceneRedo");
    return true;
}

}  // namespace maxsdk::actions
