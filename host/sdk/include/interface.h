// Interface: the host as the plug-in sees it. GetCOREInterface() gives the one instance.
#pragma once

#include "animatable.h"
#include "cstr.h"
#include "geometry.h"
#include "maxtypes.h"

#include <memory>
#include <string>
#include <vector>

class INode;
class Mtl;
class MtlBaseLib;
class Renderer;
class ViewExp;
class ReferenceTarget;

class Interface {
public:
    INode* GetRootNode();
    INode* GetINodeByHandle(ULONG handle);    // null when none or deleted
    INode* GetINodeByName(const char* name);  // first exact (case-insensitive) match, or null

    // A new object of the class, owned by the host; null for an unknown class.
    Animatable* CreateInstance(SClass_ID superID, Class_ID classID);
    // A new top-level node referencing obj, named after its class ("Box001"); broadcasts
    // #nodeCreated, as the host does for every node made by a plug-in or a script.
    INode* CreateObjectNode(Object* obj);
    // Removes the node from the scene and the selection; its children move to the root.
    // Broadcasts nothing. The root node and deleted nodes are ignored.
    void DeleteNode(INode* node, BOOL redraw = TRUE, BOOL overrideSlaves = FALSE);

    // Selection. A change broadcasts #selectionSetChanged; while theHold is holding it is
    // recorded for undo.
    int GetSelNodeCount();
    INode* GetSelNode(int i);  // null when out of range
    void SelectNode(INode* node, int clearSel = 1);
    void ClearNodeSelection(BOOL redraw = TRUE);

    TimeValue GetTime() { return 0; }
    void RedrawViews(TimeValue t, DWORD vpFlags = REDRAW_NORMAL, ReferenceTarget* change = nullptr);
    BOOL ForceCompleteRedraw(BOOL doDisabled = TRUE);

    const char* GetDir(int which);  // APP_STARTUPSCRIPTS_DIR (16): start-up scripts; else ""
    HWND GetMAXHWnd();

    ViewExp* GetActiveViewport();  // null when no viewport is active
    void ReleaseViewport(ViewExp* vpt);

    Renderer* GetCurrentRenderer();
    void AssignCurRenderer(Renderer* r);
    void AssignMEditRenderer(Renderer* r);
    void AssignDraftRenderer(Renderer* r);
    void AssignProductionRenderer(Renderer* r);
    Renderer* GetMEditRenderer();
    Renderer* GetDraftRenderer();
    Renderer* GetProductionRenderer();

    MtlBaseLib* GetSceneMtls();
};

Interface* GetCOREInterface();

namespace maxsdk {

// Host-program and test settings and counters.
void SetHostDir(int which, const std::string& path);
int RedrawViewsCount();
int CompleteRedrawCount();
void ResetRedrawCounts();

// Every live node below the root, depth first in child order.
std::vector<INode*> AllNodes();

// The name a clone of a node named `original` gets, as the host names clones: the name without
// its trailing digits, then the next three-digit number that no node of the scene uses after
// that base ("Crate" -> "Crate001", "Box001" -> "Box002" when no "Box002" exists yet).
std::string CloneNodeName(const char* original);

// For tests and fuzzing only: frees the deleted nodes and every object that no live node,
// renderer or scene material refers to. Pointers to what was freed become invalid.
void ReleaseUnusedMemory();

// Sends the event to the installed ScriptEngine, if any: name without '#'.
void BroadcastHostEvent(const char* eventName);

}  // namespace maxsdk
