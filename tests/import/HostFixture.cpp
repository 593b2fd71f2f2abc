// HostFixture: set-up and tear-down of the stand-in host, and the queries the tests share.
#include "HostFixture.h"

#include "HostActions.h"
#include "MaxScriptHost.h"
#include "plugin/CallbackScripts.h"
#include "gateway/ModuleState.h"
#include "UiAutomation.h"
#include "vray.h"

namespace importtest {

void HostTest::SetUp() {
    maxscript::Start();
    maxscript::Reset();
    maxsdk::vray::SetEnabled(true);
    maxsdk::actions::Reset();
    maxsdk::SetActiveView(maxsdk::ViewKind::Perspective);
    uiauto::SetEnabled(true);
    uiauto::ClearRecords();
    KRV::GenerateMaterials = false;
    KRV::CurrentInterface = nullptr;
    KRV::MeshKeys.clear();
    KRV::ProxyKeys.clear();
    KRV::theUtility.usedColors.clear();
    for (const KRV::CallbackScript& script : KRV::CallbackScripts)
        KRV::theUtility.ExecuteStringScript(script.registration);
    interpreter_ = maxsdk::GetScriptEngine();
    maxsdk::ResetRedrawCounts();
}

void HostTest::TearDown() {
    if (recorder_) {
        maxsdk::SetScriptEngine(interpreter_);
        delete recorder_;
        recorder_ = nullptr;
    }
    maxscript::Reset();
    maxsdk::vray::SetEnabled(true);
    maxsdk::actions::Reset();
    KRV::CurrentInterface = nullptr;
    KRV::GenerateMaterials = false;
}

void HostTest::RecordStatements() {
    recorder_ = new RecordingEngine(interpreter_);
    maxsdk::SetScriptEngine(recorder_);
}

std::vector<std::string> HostTest::Messages() const {
    std::vector<std::string> texts;
    for (const uiauto::MessageBoxRecord& record : uiauto::MessageBoxes()) texts.push_back(record.text);
    return texts;
}

std::vector<INode*> HostTest::SceneNodes() const {
    std::vector<INode*> nodes;
    INode* root = GetCOREInterface()->GetRootNode();
    for (int i = 0; i < root->NumberOfChildren(); ++i) {
        INode* child = root->GetChildNode(i);
        nodes.push_back(child);
        for (int j = 0; j < child->NumberOfChildren(); ++j) nodes.push_back(child->GetChildNode(j));
    }
    return nodes;
}

std::vector<std::string> HostTest::SceneNodeNames() const {
    std::vector<std::string> names;
    for (INode* node : SceneNodes()) names.emplace_back(node->GetName());
    return names;
}

std::string HostTest::Tag(INode* node, const char* tagName) {
    TSTR value;
    return node->GetUserPropString(TSTR(tagName), value) ? value.str() : std::string("<none>");
}

}  // namespace importtest
