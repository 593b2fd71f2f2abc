// What the user does in the host, as functions the host program, scripts and tests call.
// Each broadcasts its event synchronously to the ScriptEngine (name without '#').
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class INode;
class Object;

namespace maxsdk::actions {

// Scene files (format: host/sdk/README.md). On a bad file: false, a message naming the file
// and what is wrong, and the scene untouched.
bool Save(const std::string& path, std::string* error = nullptr);    // no event
bool Open(const std::string& path, std::string* error = nullptr);    // #filePostOpen
bool Merge(const std::string& path, std::string* error = nullptr);   // #filePostMerge
bool Import(const std::string& path, std::string* error = nullptr);  // #postImport

void New();    // empties the scene: #systemPostNew
void Reset();  // empties the scene, renderers back to the default: #systemPostReset

// The host's delete command on the selection: #selectedNodesPostDelete (nothing when the
// selection is empty). One undo entry "Delete".
void DeleteSelection();
// Deletes the nodes (MAXScript's delete) as one undo entry "Delete", which brings them back with
// their user properties, parents, children and selection; no event. Returns how many were live.
std::size_t DeleteNodes(const std::vector<INode*>& nodes);

// A click in a viewport: the selection becomes nodes (#selectionSetChanged when it changed).
void SelectNodes(const std::vector<INode*>& nodes);
void ClearSelection();

// The user creates an object in a viewport: a node named after its class (#nodeCreated).
INode* CreateNode(Object* obj);
// Clone of the selection (copies of the nodes with their user properties): #nodeCreated
// once per copy; the copies become the selection (#selectionSetChanged).
std::vector<INode*> CloneSelection();

// The Object Properties dialog: name and user-property buffer edited, then
// #postNodeGeneralPropChanged.
void EditObjectProperties(INode* node, const std::string& name, const std::string& userPropBuffer);

// Edit > Undo / Redo of the last entry: false when there is none. #sceneUndo / #sceneRedo.
bool Undo();
bool Redo();

}  // namespace maxsdk::actions
