// Fuzz target: arbitrary text through the interpreter on a small scene. No crash, no hang, no
// unbounded memory: the run is bounded in steps, depth, string and array size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host_actions.h"
#include "maxscript_host.h"
#include "maxsdk.h"
#include "ui_automation.h"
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

void buildScene() {
    INode* box = maxsdk::actions::CreateNode(new BoxObject);
    box->SetName("Box01");
    INode* dummy = maxsdk::actions::CreateNode(new DummyObject);
    dummy->SetName("what the *");
    box->AttachChild(dummy);
    INode* proxy = maxsdk::actions::CreateNode(new VRayProxy);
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
    maxscript::Reset();
    return 0;
}
