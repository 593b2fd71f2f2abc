// The scene sweep: adoption of hand-made proxies, renewal of duplicated keys, re-entrancy.
#include "RegistryFixture.h"

#include "DuplicateKey.h"

#include <random>

#include "registry/Primitives.h"

namespace KRV::testing {
namespace {

class SceneSweepTest : public RegistryFixture {
protected:
    void Sweep() { ASSERT_TRUE(Run("korvaneDefaultCallBack()")) << Listener(); }
    void Populate() { ASSERT_TRUE(Run("populateKorvaneListBoxes()")) << Listener(); }
};

TEST_F(SceneSweepTest, LaterCopyOfAKeyIsRenewedAndTheEarlierKeepsIt) {
    INode* a = Node("a", nullptr, {{"FromVRMesh", "C:\\T.vrmesh1"}});
    INode* b = Node("b", nullptr, {{"FromVRMesh", "c:\\t.VRMESH1"}});  // same key but for case
    Populate();
    Sweep();
    EXPECT_EQ(Tag(a, MeshTagName), "C:\\T.vrmesh1");
    // The new key is made from the text of the node being checked (a, the first), written to the later.
    EXPECT_EQ(Tag(b, MeshTagName), "C:\\T.vrmesh2");
    EXPECT_EQ(MeshKeys, (KeyList{"C:\\T.vrmesh1", "C:\\T.vrmesh2"})) << "the sweep ends with a list refresh";
}

TEST_F(SceneSweepTest, ThreeNodesOnOneKeyAreSeparatedOverTwoSweeps) {
    INode* a = Node("a", nullptr, {{"FromVRMesh", "C:\\t.vrmesh1"}});
    INode* b = Node("b", nullptr, {{"FromVRMesh", "C:\\t.vrmesh1"}});
    INode* c = Node("c", nullptr, {{"FromVRMesh", "C:\\t.vrmesh1"}});
    Populate();
    Sweep();
    // The key list is not updated during a pass, so both copies get the same next key.
    EXPECT_EQ(Tag(a, MeshTagName), "C:\\t.vrmesh1");
    EXPECT_EQ(Tag(b, MeshTagName), "C:\\t.vrmesh2");
    EXPECT_EQ(Tag(c, MeshTagName), "C:\\t.vrmesh2");
    Sweep();
    EXPECT_EQ(Tag(b, MeshTagName), "C:\\t.vrmesh2");
    EXPECT_EQ(Tag(c, MeshTagName), "C:\\t.vrmesh3");
}

TEST_F(SceneSweepTest, ProxyAndMeshTagsAreRepairedAgainstTheirOwnLists) {
    INode* p1 = Node("p1", nullptr, {{"FromVRMeshProxy", "C:\\p.vrmesh4"}});
    INode* m1 = Node("m1", nullptr, {{"FromVRMesh", "C:\\p.vrmesh4"}});  // same text, other tag: no duplicate
    INode* p2 = Node("p2", nullptr, {{"FromVRMeshProxy", "C:\\p.vrmesh4"}});
    ProxyKeys = {"C:\\p.vrmesh4", "C:\\p.vrmesh9"};
    MeshKeys = {"C:\\p.vrmesh20"};
    Sweep();
    EXPECT_EQ(Tag(p1, ProxyTagName), "C:\\p.vrmesh4");
    EXPECT_EQ(Tag(m1, MeshTagName), "C:\\p.vrmesh4");
    EXPECT_EQ(Tag(p2, ProxyTagName), "C:\\p.vrmesh10");
}

TEST_F(SceneSweepTest, NodeWithBothTagsIsCheckedAsProxyOnly) {
    INode* both = Node("both", nullptr, {{"FromVRMeshProxy", "C:\\q.vrmesh1"}, {"FromVRMesh", "C:\\m.vrmesh1"}});
    INode* mesh = Node("mesh", nullptr, {{"FromVRMesh", "C:\\m.vrmesh1"}});
    MeshKeys = {"C:\\m.vrmesh1", "C:\\m.vrmesh1"};
    Sweep();
    // The mesh-only node still finds the other carrier of its key and, being later, is renewed.
    EXPECT_EQ(Tag(both, MeshTagName), "C:\\m.vrmesh1");
    EXPECT_EQ(Tag(mesh, MeshTagName), "C:\\m.vrmesh2");
}

TEST_F(SceneSweepTest, HandMadeProxiesAreAdoptedOnceWithKeysFromTheirFiles) {
    ProxyKeys = {"C:\\p.vrmesh3"};
    INode* fresh = Proxy("VRayProxy001", "C:\\p.vrmesh");
    INode* empty = Proxy("VRayProxy002", "");
    INode* meshOnly = Proxy("VRayProxy003", "D:\\q.vrmesh", nullptr, {{"FromVRMesh", "D:\\q.vrmesh1"}});
    Sweep();
    EXPECT_EQ(Tag(fresh, ProxyTagName), "C:\\p.vrmesh4");
    EXPECT_EQ(Tag(empty, ProxyTagName), "1");
    EXPECT_EQ(Tag(meshOnly, ProxyTagName), "D:\\q.vrmesh1");
    EXPECT_EQ(Tag(meshOnly, MeshTagName), "D:\\q.vrmesh1");
    EXPECT_TRUE(PendingRefresh) << "each adoption leaves the dialog a pending refresh";
    EXPECT_EQ(ProxyKeys, (KeyList{"C:\\p.vrmesh4", "1", "D:\\q.vrmesh1"}));

    Sweep();
    EXPECT_EQ(Tag(fresh, ProxyTagName), "C:\\p.vrmesh4") << "a tagged proxy is not adopted again";
}

TEST_F(SceneSweepTest, NodesBelowTheSecondLevelAreLeftAlone) {
    INode* top = Node("top", nullptr, {{"FromVRMesh", "C:\\t.vrmesh1"}});
    INode* child = Node("child", top);
    INode* deepProxy = Proxy("deepProxy", "C:\\d.vrmesh", child);
    INode* deepCopy = Node("deepCopy", child, {{"FromVRMesh", "C:\\t.vrmesh1"}});
    INode* childProxy = Proxy("childProxy", "C:\\c.vrmesh", top);
    Populate();
    Sweep();
    EXPECT_EQ(Tag(deepProxy, ProxyTagName), "<none>");
    EXPECT_EQ(Tag(deepCopy, MeshTagName), "C:\\t.vrmesh1");
    EXPECT_EQ(Tag(childProxy, ProxyTagName), "C:\\c.vrmesh1") << "direct children are swept";
}

TEST_F(SceneSweepTest, BusyProxyTagStopsTheSweep) {
    INode* proxy = Proxy("p", "C:\\p.vrmesh");
    INode* copy = Node("copy", nullptr, {{"FromVRMesh", "C:\\t.vrmesh1"}});
    Node("orig", nullptr, {{"FromVRMesh", "C:\\t.vrmesh1"}});
    ProxyTagBusy = true;
    EXPECT_EQ(MaxScriptCallBack(nullptr, 0), &ok);
    ProxyTagBusy = false;
    EXPECT_EQ(Tag(proxy, ProxyTagName), "<none>");
    EXPECT_EQ(Tag(copy, MeshTagName), "C:\\t.vrmesh1");
    EXPECT_TRUE(MeshKeys.empty());
}

// Names that a path-name reference would get wrong: case twins, quotes, backslashes,
// wildcards, line breaks, text that tries to end the reference and add a statement.
TEST_F(SceneSweepTest, HostileNamesAreEachAdoptedByTheirOwnNode) {
    const std::vector<std::string> names = {"Proxy",
                                            "proxy",
                                            "PROXY",
                                            "it's",
                                            "back\\slash",
                                            "star*",
                                            "any?",
                                            "line\nbreak",
                                            "tab\tand\"quote",
                                            "x'; delete objects; '",
                                            "\") ; delete objects ; (\"",
                                            "Pro*",
                                            "$"};
    std::vector<INode*> proxies;
    for (std::size_t i = 0; i < names.size(); ++i)
        proxies.push_back(Proxy(names[i], "C:\\f" + std::to_string(i) + ".vrmesh"));
    INode* bystander = Node("bystander");
    Sweep();
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_FALSE(proxies[i]->IsDeleted()) << names[i];
        EXPECT_EQ(Tag(proxies[i], ProxyTagName), "C:\\f" + std::to_string(i) + ".vrmesh1") << names[i];
    }
    EXPECT_FALSE(bystander->IsDeleted());
    EXPECT_EQ(Tag(bystander, ProxyTagName), "<none>");
    EXPECT_EQ(Listener().find("-- "), std::string::npos) << Listener();
}

TEST_F(SceneSweepTest, FileNamesReachTheKeyAsTheyStandAndAddNoScript) {
    const std::string hostile = "C:\\x\"); delete objects; (\"\\*\\?%.vrmesh";
    INode* proxy = Proxy("p", hostile);
    INode* other = Node("other");
    Sweep();
    EXPECT_EQ(Tag(proxy, ProxyTagName), hostile + "1");
    EXPECT_FALSE(other->IsDeleted());
}

TEST_F(SceneSweepTest, FileNameThatCannotBeStoredAsATagIsAClearErrorAndHarmsNothing) {
    INode* broken = Proxy("broken", "C:\\line\nbreak.vrmesh");
    INode* fine = Proxy("fine", "C:\\fine.vrmesh");
    Interface* const saved = reinterpret_cast<Interface*>(this);
    CurrentInterface = saved;
    Sweep();
    EXPECT_EQ(CurrentInterface, saved);
    EXPECT_EQ(Tag(broken, ProxyTagName), "<none>");
    EXPECT_EQ(Tag(fine, ProxyTagName), "C:\\fine.vrmesh1") << "the sweep goes on after a failed adoption";
    EXPECT_NE(Listener().find("korvaneAddFileToProxyList cannot tag node \"broken\""), std::string::npos) << Listener();
    EXPECT_FALSE(ProxyTagBusy);
}

// A window standing in for the dialog: serves the pending refresh at once, as the dialog does.
LRESULT CALLBACK PendingRefreshProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) {
        if (PendingRefresh) {
            PendingRefresh = false;
            theUtility.ExecuteStringScript("korvaneDefaultCallBack()");
        }
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND PendingRefreshWindow() {
    static const ATOM atom = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PendingRefreshProc;
        wc.lpszClassName = "KorvanePendingRefresh";
        return RegisterClassA(&wc);
    }();
    EXPECT_NE(atom, 0);
    return CreateWindowExA(0, "KorvanePendingRefresh", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(SceneSweepTest, InnerSweepThroughThePendingRefreshRunsBeforeTheOuterOneGoesOn) {
    INode* a = Proxy("a", "C:\\p.vrmesh");
    INode* b = Proxy("b", "C:\\p.vrmesh");
    theUtility.hDialog = PendingRefreshWindow();
    ASSERT_NE(theUtility.hDialog, nullptr);
    Sweep();
    DestroyWindow(theUtility.hDialog);
    theUtility.hDialog = nullptr;
    // a is adopted by the outer sweep; the inner sweep adopts b under the same key, the sweep
    // inside that renews b's copy. The outer sweep then finds b tagged and leaves it.
    EXPECT_EQ(Tag(a, ProxyTagName), "C:\\p.vrmesh1");
    EXPECT_EQ(Tag(b, ProxyTagName), "C:\\p.vrmesh11");
    EXPECT_FALSE(PendingRefresh);
}

// A dialog stand-in whose pending refresh runs other script text once: what a user's script may do
// to the scene while a sweep waits for its adoption statement.
std::string SceneChangeScript;

LRESULT CALLBACK SceneChangingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) {
        PendingRefresh = false;
        const std::string text = std::move(SceneChangeScript);
        SceneChangeScript.clear();
        if (!text.empty()) theUtility.ExecuteStringScript(text.c_str());
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND SceneChangingWindow() {
    static const ATOM atom = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = SceneChangingProc;
        wc.lpszClassName = "KorvaneSceneChanging";
        return RegisterClassA(&wc);
    }();
    EXPECT_NE(atom, 0);
    return CreateWindowExA(0, "KorvaneSceneChanging", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

class SceneChangedDuringSweepTest : public SceneSweepTest {
protected:
    void SetUp() override {
        SceneSweepTest::SetUp();
        theUtility.hDialog = SceneChangingWindow();
        ASSERT_NE(theUtility.hDialog, nullptr);
    }
    void TearDown() override {
        DestroyWindow(theUtility.hDialog);
        theUtility.hDialog = nullptr;
        SceneChangeScript.clear();
        SceneSweepTest::TearDown();
    }
    static std::string Delete(INode* node) {
        return "delete (maxOps.getNodeByHandle " + std::to_string(node->GetHandle()) + ")\n";
    }
};

// Nodes deleted while the first adoption's script runs: the rest of the pass acts as if they
// had never been collected (no adoption, no renewal through them, no entries in the lists).
TEST_F(SceneChangedDuringSweepTest, NodesDeletedMeanwhileAreLeftOut) {
    Proxy("adopted", "C:\\p.vrmesh");
    INode* original = Node("original", nullptr, {{"FromVRMesh", "C:\\m.vrmesh1"}});
    INode* copy = Node("copy", nullptr, {{"FromVRMesh", "C:\\m.vrmesh1"}});
    INode* lastOfItsKey = Node("last", nullptr, {{"FromVRMesh", "C:\\n.vrmesh1"}});
    INode* deletedProxy = Proxy("deletedProxy", "C:\\q.vrmesh");
    INode* deletedCopy = Node("deletedCopy", nullptr, {{"FromVRMesh", "C:\\n.vrmesh1"}});
    SceneChangeScript = Delete(original) + Delete(deletedProxy) + Delete(deletedCopy);
    Sweep();
    ASSERT_TRUE(original->IsDeleted() && deletedProxy->IsDeleted() && deletedCopy->IsDeleted());
    EXPECT_EQ(Tag(copy, MeshTagName), "C:\\m.vrmesh1") << "its only other carrier is gone";
    EXPECT_EQ(Tag(lastOfItsKey, MeshTagName), "C:\\n.vrmesh1");
    EXPECT_EQ(Tag(deletedProxy, ProxyTagName), "<none>");
    EXPECT_EQ(MeshKeys, (KeyList{"C:\\m.vrmesh1", "C:\\n.vrmesh1"}));
    EXPECT_EQ(ProxyKeys, KeyList{"C:\\p.vrmesh1"});
    EXPECT_EQ(Listener(), "");
}

TEST_F(SceneChangedDuringSweepTest, ProxyDeletedByItsOwnAdoptionRenewsNothing) {
    INode* self = Proxy("self", "C:\\p.vrmesh", nullptr, {{"FromVRMesh", "C:\\m.vrmesh1"}});
    INode* other = Node("other", nullptr, {{"FromVRMesh", "C:\\m.vrmesh1"}});
    SceneChangeScript = Delete(self);
    Sweep();
    ASSERT_TRUE(self->IsDeleted());
    EXPECT_EQ(Tag(other, MeshTagName), "C:\\m.vrmesh1");
    EXPECT_EQ(MeshKeys, KeyList{"C:\\m.vrmesh1"});
    EXPECT_TRUE(ProxyKeys.empty());
}

// A tag the plug-in writes meanwhile to a node the pass has not reached yet is seen when the
// pass gets there: here it makes that node carry the key of a later one, which is renewed.
TEST_F(SceneChangedDuringSweepTest, TagWrittenMeanwhileIsSeenByThePass) {
    INode* adopted = Proxy("adopted", "C:\\p.vrmesh");
    INode* tagged = Node("tagged");
    INode* holder = Node("holder", nullptr, {{"FromVRMeshProxy", "C:\\k.vrmesh1"}});
    SceneChangeScript = "korvaneAddFileToProxyList \"C:\\\\k.vrmesh\" (maxOps.getNodeByHandle " +
                        std::to_string(tagged->GetHandle()) + ")";
    Sweep();
    EXPECT_EQ(Tag(adopted, ProxyTagName), "C:\\p.vrmesh1");
    EXPECT_EQ(Tag(tagged, ProxyTagName), "C:\\k.vrmesh1");
    // Made against the proxy list of the pass's start, which was empty.
    EXPECT_EQ(Tag(holder, ProxyTagName), "C:\\k.vrmesh11");
    EXPECT_EQ(ProxyKeys, (KeyList{"C:\\p.vrmesh1", "C:\\k.vrmesh1", "C:\\k.vrmesh11"}));
    EXPECT_EQ(Listener(), "");
}

// The lists the sweep ends with are those of the scene as it then is.
TEST_F(SceneChangedDuringSweepTest, NodesMadeMeanwhileAreListed) {
    Proxy("adopted", "C:\\p.vrmesh");
    Node("before", nullptr, {{"FromVRMesh", "C:\\m.vrmesh1"}});
    SceneChangeScript = "b = Box name:\"made\"; setUserProp b \"FromVRMesh\" \"C:\\\\made.vrmesh1\"";
    Sweep();
    EXPECT_EQ(MeshKeys, (KeyList{"C:\\m.vrmesh1", "C:\\made.vrmesh1"}));
    EXPECT_EQ(ProxyKeys, KeyList{"C:\\p.vrmesh1"});
    EXPECT_EQ(Listener(), "");
}

// The sweep against the plain form: every tagged node compared with the whole node list.
struct NodePlan {
    bool proxy = false;
    std::string file;
    std::vector<std::pair<std::string, std::string>> tags;
    int parent = -1;
};

class PlannedSceneTest : public SceneSweepTest {
protected:
    // A fresh scene of the planned nodes, in plan order, and the key lists as given.
    std::vector<INode*> Build(const std::vector<NodePlan>& plan, const KeyList& meshKeys, const KeyList& proxyKeys) {
        maxsdk::actions::Reset();
        std::vector<INode*> made;
        for (const NodePlan& p : plan) {
            INode* parent = p.parent >= 0 ? made[static_cast<std::size_t>(p.parent)] : nullptr;
            made.push_back(p.proxy ? Proxy("n", p.file, parent, p.tags) : Node("n", parent, p.tags));
        }
        MeshKeys = meshKeys;
        ProxyKeys = proxyKeys;
        PendingRefresh = false;
        return made;
    }
    // Each node's two tags, "proxy|mesh".
    std::vector<std::string> Tags(const std::vector<INode*>& made) {
        std::vector<std::string> out;
        for (INode* node : made) out.push_back(Tag(node, ProxyTagName) + "|" + Tag(node, MeshTagName));
        return out;
    }
};

// With an open dialog every adoption is followed at once by a whole inner sweep (the pending
// refresh), and every sweep ends by refilling the key lists the later re-keys are made against.
void ReferenceSweep(bool dialogOpen = false) {
    CurrentInterfaceScope scope(MAXScript_interface);
    NodeList nodes;
    ASSERT_TRUE(theUtility.CollectSceneNodes(nodes));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        TSTR work;
        const bool proxyTagged = nodes[i]->GetUserPropString(ProxyTagName, work);
        const bool meshTagged = !proxyTagged && nodes[i]->GetUserPropString(MeshTagName, work);
        Object* object = nodes[i]->GetObjectRef();
        if (!proxyTagged && object && object->ClassID() == VRayProxyClassID()) {
            maxsdk::PropertyValue file;
            object->GetProperty("filename", file);
            std::string key = std::get<std::string>(file);
            theUtility.MakeInstanceKey(key, ProxyKeys);
            nodes[i]->SetUserPropString(ProxyTagName, TSTR(key));
            if (dialogOpen) ReferenceSweep(true);
        }
        const TSTR& tag = proxyTagged ? ProxyTagName : MeshTagName;
        const KeyList& keys = proxyTagged ? ProxyKeys : MeshKeys;
        std::size_t j = 0;
        if ((proxyTagged || meshTagged) && plain::FindDuplicateKey(nodes, tag, work.str(), i, j)) {
            std::string key = work.str();
            theUtility.MakeInstanceKey(key, keys);
            nodes[std::max(i, j)]->SetUserPropString(tag, TSTR(key));
        }
    }
    if (dialogOpen) {
        theUtility.RefreshKeyList(MeshKeys, MeshTagName);
        theUtility.RefreshKeyList(ProxyKeys, ProxyTagName);
    }
}

TEST_F(PlannedSceneTest, GivesTheResultsOfComparingEveryNodeWithTheWholeList) {
    std::mt19937 rng(11);
    const std::vector<std::string> keys = {"C:\\a.vrmesh1", "c:\\A.VRMESH1", "C:\\a.vrmesh2",
                                           "D:\\b.vrmesh1", "x.bin",         "C:\\h"};
    for (int round = 0; round < 25; ++round) {
        std::vector<NodePlan> plan(30 + rng() % 30);
        for (std::size_t n = 0; n < plan.size(); ++n) {
            NodePlan& p = plan[n];
            p.proxy = rng() % 4 == 0;
            p.file = keys[rng() % keys.size()];
            if (rng() % 3 == 0) p.tags.push_back({"FromVRMeshProxy", keys[rng() % keys.size()]});
            if (rng() % 2 == 0) p.tags.push_back({"FromVRMesh", keys[rng() % keys.size()]});
            if (n > 0 && rng() % 3 == 0) p.parent = static_cast<int>(rng() % n);
        }
        KeyList meshKeys, proxyKeys;
        for (int k = 0; k < 4; ++k) {
            meshKeys.push_back(keys[rng() % keys.size()]);
            proxyKeys.push_back(keys[rng() % keys.size()]);
        }
        const std::vector<INode*> swept = Build(plan, meshKeys, proxyKeys);
        EXPECT_EQ(MaxScriptCallBack(nullptr, 0), &ok);
        const std::vector<std::string> sweptTags = Tags(swept);
        {
            // The lists the sweep ends with are those a fresh refresh reads from the scene.
            CurrentInterfaceScope scope(Ip());
            KeyList meshNow, proxyNow;
            theUtility.RefreshKeyList(meshNow, MeshTagName);
            theUtility.RefreshKeyList(proxyNow, ProxyTagName);
            ASSERT_EQ(MeshKeys, meshNow) << "round " << round;
            ASSERT_EQ(ProxyKeys, proxyNow) << "round " << round;
        }
        const std::vector<INode*> referenced = Build(plan, meshKeys, proxyKeys);
        ReferenceSweep();
        ASSERT_EQ(sweptTags, Tags(referenced)) << "round " << round;
    }
}

// The same with the dialog open, so that adoptions nest whole sweeps, and with keys long enough
// and differing in case far enough in to pass through every part of the case-folded indexes.
TEST_F(PlannedSceneTest, InnerSweepsGiveTheResultsOfThePlainFormToo) {
    std::mt19937 rng(5);
    const std::string folder(37, 'f');
    const std::vector<std::string> keys = {"C:\\" + folder + "\\a.vrmesh1",
                                           "c:\\" + folder + "\\A.VRMESH1",
                                           "C:\\" + folder + "\\a.vrmesh2",
                                           "C:\\" + folder + "F.vrmesh1",
                                           "C:\\" + folder + "\\a.vrmesh",
                                           "D:\\b.vrmesh1",
                                           "x.bin",
                                           "C:\\h3",
                                           "c:\\H3",
                                           "",
                                           "\xC4h1",
                                           "\xE4h1"};
    for (int round = 0; round < 60; ++round) {
        std::vector<NodePlan> plan(1 + rng() % 40);
        int proxies = 0;
        for (std::size_t n = 0; n < plan.size(); ++n) {
            NodePlan& p = plan[n];
            // Each untagged proxy nests one more sweep; the interpreter bounds how deep scripts nest.
            p.proxy = proxies < 8 && rng() % 3 == 0;
            proxies += p.proxy ? 1 : 0;
            p.file = keys[rng() % keys.size()];
            if (rng() % 3 == 0) p.tags.push_back({"FromVRMeshProxy", keys[rng() % keys.size()]});
            if (rng() % 2 == 0) p.tags.push_back({"FromVRMesh", keys[rng() % keys.size()]});
            if (n > 0 && rng() % 3 == 0) p.parent = static_cast<int>(rng() % n);
        }
        KeyList meshKeys, proxyKeys;
        for (std::size_t k = rng() % 5; k > 0; --k) {
            meshKeys.push_back(keys[rng() % keys.size()]);
            proxyKeys.push_back(keys[rng() % keys.size()]);
        }
        const std::vector<INode*> swept = Build(plan, meshKeys, proxyKeys);
        theUtility.hDialog = PendingRefreshWindow();
        ASSERT_NE(theUtility.hDialog, nullptr);
        EXPECT_EQ(MaxScriptCallBack(nullptr, 0), &ok);
        DestroyWindow(theUtility.hDialog);
        theUtility.hDialog = nullptr;
        const std::vector<std::string> sweptTags = Tags(swept);
        const KeyList sweptMeshKeys = MeshKeys, sweptProxyKeys = ProxyKeys;

        const std::vector<INode*> referenced = Build(plan, meshKeys, proxyKeys);
        ReferenceSweep(true);
        ASSERT_EQ(sweptTags, Tags(referenced)) << "round " << round;
        ASSERT_EQ(sweptMeshKeys, MeshKeys) << "round " << round;
        ASSERT_EQ(sweptProxyKeys, ProxyKeys) << "round " << round;
    }
    EXPECT_EQ(Listener(), "");
}

}  // namespace
}  // namespace KRV::testing
