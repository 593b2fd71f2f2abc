// Fuzz target: arbitrary text through the interpreter on a small scene. No crash, no hang, no
// unbounded memory: the run is bounded in steps, depth, string and array size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "HostActions.h"
#include "MaxScriptHost.h"
#include "maxsdk.h"
#include "UiAutomation.h"
#include "vray.h"

namespace {

void setUpOnce() {
    maxscript::Start();
    maxscript::SetOutputSink([](std::string_view) {});
    maxscript::SetMenuSettingsFile("");
    maxscript::SetStepBudget(100000);
    maxscript::SetMaxCallDepth(64);
    maxscript::SetMaxStringBytes(1 << 20);
    maxscript::SetMaxArrayItems(1 << 16);
    maxscript::SetMaxScriptMemory(64u << 20);
    uiauto::SetEnabled(true);
    // No file of the machine is read or written by fuzzed text.
    for (const char* fn : {"saveMaxFile", "loadMaxFile", "mergeMaxFile", "importFile", "doVRayMeshExport"})
        maxscript::DefineFunction(fn, [](const maxscript::CallArgs&) { return maxscript::MakeBool(false); });
}

// Objects made through the host, which owns them (and frees them with ReleaseUnusedMemory).
Object* make(SClass_ID sid, Class_ID cid) { return static_cast<Object*>(GetCOREInterface()->CreateInstance(sid, cid)); }

void buildScene() {
    INode* box = maxsdk::actions::CreateNode(make(GEOMOBJECT_CLASS_ID, Class_ID(BOXOBJ_CLASS_ID, 0)));
    box->SetName("Box01");
    INode* dummy = maxsdk::actions::CreateNode(make(HELPER_CLASS_ID, Class_ID(DUMMY_CLASS_ID, 0)));
    dummy->SetName("what the *");
    box->AttachChild(dummy);
    INode* proxy = maxsdk::actions::CreateNode(make(GEOMOBJECT_CLASS_ID, VRAYPROXY_CLASS_ID));
    proxy->SetName("p'x");
    proxy->SetUserPropString("FromVRMeshProxy", "C:\\p\\f.vrmesh1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool once = (setUpOnce(), true);
    (void)once;
    maxscript::Reset();
    maxsdk::actions::Reset();
    uiauto::ClearRecords();
    buildScene();
    maxscript::RunString(std::string(reinterpret_cast<const char*>(data), size));
    // Host events run whatever callbacks the text registered.
    maxsdk::actions::SelectNodes(maxsdk::AllNodes());
    maxsdk::actions::Undo();
    maxsdk::actions::DeleteSelection();
    maxsdk::actions::Reset();
    maxscript::Reset();  // no script value refers to a node or material now
    maxsdk::ReleaseUnusedMemory();
    return 0;
}
