// Every MAXScript text the plug-in sends runs as MAXScript runs it, and nothing placed inside
// a literal by MAXScript's escaping rules can leave that literal.
#include "ScriptFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "Callbacks.h"
#include "maxscript.h"
#include "maxsdk.h"
#include "registry/ScriptText.h"
#include "vray.h"

namespace {

// The plug-in's own escaping, so these statements are the ones it sends.
std::string literal(const std::string& text) { return KRV::MaxScriptStringLiteral(text); }

// A quoted path name that matches exactly the text: quote, backslash and wildcards escaped.
std::string pathLiteral(const std::string& name) {
    std::string out = "$'";
    for (char c : name) {
        if (c == '\'' || c == '\\' || c == '*' || c == '?') out += '\\';
        out += c;
    }
    return out + "'";
}

std::string byHandle(INode* n) { return "(maxOps.getNodeByHandle " + std::to_string(n->GetHandle()) + ")"; }

int g_sweeps = 0;
int g_populates = 0;
std::vector<std::string> g_added;

Value* Sweep(Value**, int count) {
    if (count != 0) throw ArgCountError("MaxScriptCallBack", 0, count);
    ++g_sweeps;
    return &ok;
}
Value* Populate(Value**, int count) {
    if (count != 0) throw ArgCountError("MaxScriptPopulate", 0, count);
    ++g_populates;
    return &ok;
}
Value* AddToProxyList(Value** args, int count) {
    if (count != 2) throw ArgCountError("MaxScriptAddToProxyList", 2, count);
    std::string file = args[0]->to_string();
    INode* node = args[1]->to_node();
    g_added.push_back(file + "|" + node->GetName());
    return &ok;
}

class PluginStatements : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        g_sweeps = g_populates = 0;
        g_added.clear();
    }
    Primitive sweep{"korvaneDefaultCallBack", Sweep, 0};
    Primitive populate{"populateKorvaneListBoxes", Populate, 0};
    Primitive adopt{"korvaneAddFileToProxyList", AddToProxyList, 0};
};

const char* const kRegistrations[] = {
    "callbacks.addscript #selectednodesPostDelete  \"korvaneDefaultCallBack()\" id: #KTALUM_SelectionNodePostDelete",
    "callbacks.addscript #filePostMerge  \"korvaneDefaultCallBack()\" id: #KTALUM_filePostMerge",
    "callbacks.addscript #postImport  \"korvaneDefaultCallBack()\" id: #KTALUM_postImport",
    "callbacks.addscript #systemPostNew  \"korvaneDefaultCallBack()\" id: #KTALUM_systemPostNew",
    "callbacks.addscript #systemPostReset  \"korvaneDefaultCallBack()\" id: #KTALUM_systemPostReset",
    "callbacks.addscript #sceneUndo  \"korvaneDefaultCallBack()\" id: #KTALUM_sceneUndo",
    "callbacks.addscript #sceneRedo  \"korvaneDefaultCallBack()\" id: #KTALUM_sceneRedo",
    "callbacks.addScript #selectionSetChanged \"korvaneDefaultCallBack()\" id: #KTALUM_selectionSetChanged ",
    "callbacks.addScript #nodeCreated \"korvaneDefaultCallBack()\" id: #KTALUM_nodeCreated",
    "callbacks.addScript #postNodeGeneralPropChanged \"korvaneDefaultCallBack()\" id: #KTALUM_postNodeGeneralPropChanged",
};
const char* const kRemovals[] = {
    "try( callbacks.removeScripts id: #KTALUM_SelectionNodePostDelete )catch()",
    "try( callbacks.removeScripts id: #KTALUM_filePostMerge )catch()",
    "try( callbacks.removeScripts id: #KTALUM_postImport )catch()",
    "try( callbacks.removeScripts id: #KTALUM_systemPostNew )catch()",
    "try( callbacks.removeScripts id: #KTALUM_systemPostReset )catch()",
    "try( callbacks.removeScripts id: #KTALUM_sceneUndo )catch()",
    "try( callbacks.removeScripts id: #KTALUM_sceneRedo )catch()",
    "try( callbacks.removeScripts id: #KTALUM_selectionSetChanged ) catch()",
    "try( callbacks.removeScripts id: #KTALUM_nodeCreated ) catch()",
    "try( callbacks.removeScripts id: #KTALUM_postNodeGeneralPropChanged) catch()",
};

TEST_F(PluginStatements, CallbackTableRegistersTenScriptsAndRemovesThemAgain) {
    for (const char* text : kRegistrations) EXPECT_EQ(Run(text), "") << text;
    std::vector<std::string> expected = {"selectednodespostdelete ktalum_selectionnodepostdelete",
                                         "filepostmerge ktalum_filepostmerge",
                                         "postimport ktalum_postimport",
                                         "systempostnew ktalum_systempostnew",
                                         "systempostreset ktalum_systempostreset",
                                         "sceneundo ktalum_sceneundo",
                                         "sceneredo ktalum_sceneredo",
                                         "selectionsetchanged ktalum_selectionsetchanged",
                                         "nodecreated ktalum_nodecreated",
                                         "postnodegeneralpropchanged ktalum_postnodegeneralpropchanged"};
    EXPECT_EQ(maxscript::registeredCallbacks(), expected);

    // every action of the host that the table listens to runs the sweep, synchronously
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"create", [] { maxsdk::actions::CreateNode(new DummyObject); }},
        {"select", [] { maxsdk::actions::SelectNodes(maxsdk::AllNodes()); }},
        {"delete selection", [] { maxsdk::actions::DeleteSelection(); }},
        {"new", [] { maxsdk::actions::New(); }},
        {"reset", [] { maxsdk::actions::Reset(); }},
    };
    for (auto& [what, act] : actions) {
        int before = g_sweeps;
        act();
        EXPECT_GT(g_sweeps, before) << what;
    }
    int before = g_sweeps;
    for (const char* text : kRemovals) EXPECT_EQ(Run(text), "") << text;
    EXPECT_TRUE(maxscript::registeredCallbacks().empty());
    maxsdk::actions::CreateNode(new DummyObject);
    EXPECT_EQ(g_sweeps, before);
    for (const char* text : kRemovals) EXPECT_EQ(Run(text), "") << text;  // removing twice is no error
}

TEST_F(PluginStatements, ProxyImportStatementsKeepPathKeyAndName) {
    const std::string path = "C:\\vr\\new\\table \"x\".vrmesh";  // \v \n \t would be escapes unescaped
    const std::string name = "table001";
    const std::string key = path + "1";
    std::vector<std::string> statements = {
        "__tempVal__ = VRayProxy()",
        "__tempVal__.filename = " + literal(path),
        "__tempVal__.display = 1",
        "__tempval__.name = " + literal(name),
        "SetUserProp __tempVal__ \"FromVRMeshProxy\" " + literal(key),
        "populateKorvaneListBoxes()",
    };
    for (auto& s : statements) EXPECT_EQ(Run(s), "") << s;
    ASSERT_EQ(maxsdk::AllNodes().size(), 1u);
    INode* n = maxsdk::AllNodes().front();
    auto* proxy = dynamic_cast<VRayProxy*>(n->GetObjectRef());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->GetFileName(), path);
    EXPECT_EQ(proxy->GetDisplay(), 1);
    EXPECT_EQ(std::string(n->GetName()), name);
    TSTR tag;
    ASSERT_TRUE(n->GetUserPropString("FromVRMeshProxy", tag));
    EXPECT_EQ(tag.str(), key);
    EXPECT_EQ(g_populates, 1);
}

TEST_F(PluginStatements, ProxyStatementsWithoutVRayFailInsideTheScript) {
    maxsdk::vray::SetEnabled(false);
    EXPECT_EQ(Run("__tempVal__ = VRayProxy()", false), "-- Type error: Call needs function or class, got: undefined\n");
    EXPECT_EQ(Run("__tempVal__.display = 1", false), "-- Unknown property: \"display\" in undefined\n");
    maxsdk::vray::SetEnabled(true);
}

TEST_F(PluginStatements, SaveTextShowsTheMessageWhenVRayIsMissing) {
    const char* save =
        "try(doVRayMeshExport();)catch(MessageBox \"Missing VRay Function doVRayMeshExport(). Export Failed\";)";
    maxsdk::vray::SetEnabled(false);
    EXPECT_EQ(Run(save), "");
    auto boxes = uiauto::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Missing VRay Function doVRayMeshExport(). Export Failed");
    EXPECT_EQ(boxes[0].title, "MAXScript");
    maxsdk::vray::SetEnabled(true);
    uiauto::ClearRecords();
    uiauto::QueueFileCancel();
    EXPECT_EQ(Run(save), "");  // V-Ray's own export runs (cancelled here): no message of ours
    EXPECT_TRUE(uiauto::MessageBoxes().empty());
}

// Names that try every way out of a literal: quotes, backslashes, wildcards, line ends, script.
const char* const kHostileNames[] = {
    "plain",
    "it's",
    "say \"hi\"",
    "back\\slash",
    "trailing\\",
    "\\\"",
    "star*",
    "what?",
    "*",
    "?",
    "two\nlines",
    "cr\rlf",
    "tab\tbed",
    "x' ; delete objects ; '",
    "x\" ; delete objects ; \"",
    "-- comment",
    "%1 \\% \\x41",
    "$'nested'",
    "')",
    "\")",
};

TEST_F(PluginStatements, AdoptionAndDisplayStatementsAddressExactlyTheirNode) {
    for (const char* hostile : kHostileNames) {
        maxsdk::actions::Reset();
        g_added.clear();
        // a decoy first in scene order whose name a careless pattern would match
        INode* decoy = maxsdk::actions::CreateNode(new VRayProxy);
        decoy->SetName("decoy*");
        INode* node = maxsdk::actions::CreateNode(new VRayProxy);
        node->SetName(hostile);
        static_cast<VRayProxy*>(node->GetObjectRef())->SetFileName("C:\\p\\f.vrmesh");
        for (const std::string& self : {byHandle(node), pathLiteral(hostile)}) {
            g_added.clear();
            std::string adopt = "if " + self + ".filename != undefined then (korvaneAddFileToProxyList " + self +
                                ".filename " + self + ")";
            EXPECT_EQ(Run(adopt), "") << adopt;
            ASSERT_EQ(g_added.size(), 1u) << adopt;
            EXPECT_EQ(g_added[0], std::string("C:\\p\\f.vrmesh|") + hostile) << adopt;
            EXPECT_EQ(Run(self + ".display = 1"), "") << self;
            EXPECT_EQ(static_cast<VRayProxy*>(node->GetObjectRef())->GetDisplay(), 1) << self;
            EXPECT_EQ(static_cast<VRayProxy*>(decoy->GetObjectRef())->GetDisplay(), 0) << self;
            static_cast<VRayProxy*>(node->GetObjectRef())->SetDisplay(0);
        }
        EXPECT_EQ(maxsdk::AllNodes().size(), 2u) << hostile;
    }
}

TEST_F(PluginStatements, StringLiteralsReadBackExactly) {
    for (const char* hostile : kHostileNames) {
        Run("s = " + literal(hostile));
        out.clear();
        ASSERT_TRUE(maxscript::RunString("format \"%\" s"));
        EXPECT_EQ(out, hostile);
        EXPECT_EQ(Eval("s.count"), std::to_string(std::string(hostile).size()));
    }
}

TEST_F(PluginStatements, SlotNameStatementsRenameSlots) {
    MultiMtl* multi = NewDefaultMultiMtl();
    maxsdk::actions::CreateNode(new BoxObject)->SetMtl(multi);
    std::vector<std::string> names = {"Wood", "Gl\"ass\\", "two\nlines"};
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(Run("try(sceneMaterials[1].names[" + std::to_string(i + 1) + "] = " + literal(names[i]) + ")catch()"),
                  "");
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(std::string(multi->GetSubMtlSlotName(static_cast<int>(i)).data()), names[i]);
}

TEST_F(PluginStatements, CallbackErrorsArePrintedAndTheOthersStillRun) {
    Run("callbacks.addScript #nodeCreated \"print 1\" id:#a\n"
        "callbacks.addScript #nodeCreated \"undefined.x\" id:#b\n"
        "callbacks.addScript #nodeCreated \"korvaneDefaultCallBack 5\" id:#c\n"
        "fn later = print 3\n"
        "callbacks.addScript #nodeCreated later id:#d\n"
        "callbacks.addScript #sceneUndo \"print 4\" id:#a");
    out.clear();
    maxsdk::actions::CreateNode(new DummyObject);
    EXPECT_EQ(
        out,
        "1\n-- Unknown property: \"x\" in undefined\n-- Argument count error: MaxScriptCallBack wanted 0, got 1\n3\n");
    Run("callbacks.removeScripts #nodeCreated id:#a");
    EXPECT_EQ(maxscript::registeredCallbacks(),
              (std::vector<std::string>{"nodecreated b", "nodecreated c", "nodecreated d", "sceneundo a"}));
    Run("callbacks.removeScripts id:#b; callbacks.removeScripts #nodeCreated");
    EXPECT_EQ(maxscript::registeredCallbacks(), (std::vector<std::string>{"sceneundo a"}));
}

TEST_F(PluginStatements, ACallbackThatRemovesTheNextOneStopsIt) {
    Run("callbacks.addScript #nodeCreated \"callbacks.removeScripts id:#second\" id:#first\n"
        "callbacks.addScript #nodeCreated \"print 2\" id:#second");
    out.clear();
    maxsdk::actions::CreateNode(new DummyObject);
    EXPECT_EQ(out, "");
}

}  // namespace
