// The seven script functions: argument checks, busy flags, CurrentInterface kept, list refill
// and selection display.
#include "RegistryFixture.h"

namespace KRV::testing {
namespace {

// Runs the script functions through the interpreter and checks what they leave behind: node tags,
// the two key lists, the pending-refresh and busy flags, and CurrentInterface. PrimitivesTest
// works with no list boxes, while ListPrimitivesTest puts two real ones behind MeshListWnd and
// ProxyListWnd so that their entries and picks can be read back. The selection tests populate
// first, because the picks are positions in the lists which that call fills.
class PrimitivesTest : public RegistryFixture {};

TEST_F(PrimitivesTest, WrongArgumentCountsNameTheBody) {
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"populateKorvaneListBoxes 1", "-- Argument count error: MaxScriptPopulate wanted 0, got 1"},
        {"setKorvaneBoxDisplay 1 2", "-- Argument count error: MaxScriptSetBoxDisplay wanted 0, got 2"},
        {"setKorvanePreviewDisplay 1", "-- Argument count error: MaxScriptSetPreviewDisplay wanted 0, got 1"},
        {"updateKorvaneSelection 1", "-- Argument count error: MaxScriptUpdateSelection wanted 0, got 1"},
        {"launchKorvaneUtility 1", "-- Argument count error: MaxScriptLaunchKorvane wanted 0, got 1"},
        {"korvaneAddFileToProxyList \"C:\\\\a.vrmesh\"",
         "-- Argument count error: MaxScriptAddToProxyList wanted 2, got 1"},
        {"korvaneAddFileToProxyList 1 2 3", "-- Argument count error: MaxScriptAddToProxyList wanted 2, got 3"},
        {"korvaneDefaultCallBack 1", "-- Argument count error: MaxScriptCallBack wanted 0, got 1"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Run(c.call)) << c.call;
        EXPECT_EQ(maxscript::LastError(), c.error) << c.call;
    }
    // A sweep does nothing while this flag is set, so a rejected call that left it on would stop
    // later sweeps.
    EXPECT_FALSE(ProxyTagBusy);
}

TEST_F(PrimitivesTest, EveryPrimitiveReturnsOkAndPutsCurrentInterfaceBack) {
    Node("n", nullptr, {{"FromVRMesh", "C:\\a.vrmesh1"}});
    INode* proxy = Node("p");
    // Neither null nor the host's interface, so a primitive that puts back either of those is
    // noticed.
    Interface* const saved = reinterpret_cast<Interface*>(this);  // never used, only restored
    for (const char* call : {"populateKorvaneListBoxes()", "setKorvaneBoxDisplay()", "setKorvanePreviewDisplay()",
                             "updateKorvaneSelection()", "launchKorvaneUtility()", "korvaneDefaultCallBack()"}) {
        CurrentInterface = saved;
        // The script throws unless the result is ok, which turns a wrong return value into a
        // failed Run.
        ASSERT_TRUE(Run(std::string("r = ") + call + "; if r != ok do throw \"not ok\"")) << call << Listener();
        EXPECT_EQ(CurrentInterface, saved) << call;
    }
    // launchKorvaneUtility() opened the dialog, which would serve the pending refresh at once.
    ASSERT_NE(theUtility.hDialog, nullptr);
    // DestroyWindow delivers WM_DESTROY before it returns, so the handle must be cleared by the
    // next line.
    DestroyWindow(theUtility.hDialog);
    EXPECT_EQ(theUtility.hDialog, nullptr);
    CurrentInterface = saved;
    // Four backslashes here are two in the script text and one in the path.
    ASSERT_TRUE(Run("korvaneAddFileToProxyList \"C:\\\\p.vrmesh\" (maxOps.getNodeByHandle " +
                    std::to_string(proxy->GetHandle()) + ")"))
        << Listener();
    EXPECT_EQ(CurrentInterface, saved);
    EXPECT_EQ(Tag(proxy, ProxyTagName), "C:\\p.vrmesh1");
    // With the dialog gone nothing serves the refresh, so it stays pending.
    EXPECT_TRUE(PendingRefresh);
    EXPECT_EQ(MeshKeys, KeyList{"C:\\a.vrmesh1"});
}

TEST_F(PrimitivesTest, AddToProxyListArgumentsOfTheWrongKindChangeNothing) {
    INode* proxy = Node("p");
    const std::string handle = std::to_string(proxy->GetHandle());
    // No node: a conversion error or nothing done, as the scripting host converts undefined.
    Run("korvaneAddFileToProxyList \"C:\\\\p.vrmesh\" undefined");
    EXPECT_FALSE(PendingRefresh);
    // An integer stands in place of the file here and of the node below; both calls must fail with
    // the node still untagged.
    EXPECT_FALSE(Run("korvaneAddFileToProxyList 12 (maxOps.getNodeByHandle " + handle + ")"));
    EXPECT_FALSE(Run("korvaneAddFileToProxyList \"C:\\\\p.vrmesh\" 12"));
    EXPECT_EQ(Tag(proxy, ProxyTagName), "<none>");
    EXPECT_FALSE(PendingRefresh);
}

TEST_F(PrimitivesTest, ProxyKeyIsMadeAgainstTheProxyListAndReplacesTheOldValue) {
    INode* proxy = Node("p", nullptr, {{"FromVRMeshProxy", "old"}});
    // The listed 6 matches when case is ignored and gives 7; had the mesh list been used, its 40
    // would give 41.
    ProxyKeys = {"c:\\P.vrmesh6"};
    MeshKeys = {"C:\\p.vrmesh40"};
    ASSERT_TRUE(Run("korvaneAddFileToProxyList \"C:\\\\p.vrmesh\" (maxOps.getNodeByHandle " +
                    std::to_string(proxy->GetHandle()) + ")"));
    EXPECT_EQ(Tag(proxy, ProxyTagName), "C:\\p.vrmesh7");
    EXPECT_EQ(ProxyKeys, KeyList{"c:\\P.vrmesh6"}) << "making a key adds nothing to the list";
}

HWND ListBox() {
    // Made without LBS_SORT, so entries keep the order they were added in and an index stands for
    // the same place in the key list. The window is not visible, and the caller destroys it.
    return CreateWindowExA(0, "LISTBOX", "", WS_POPUP | LBS_EXTENDEDSEL | LBS_NOTIFY, 0, 0, 100, 100, nullptr, nullptr,
                           nullptr, nullptr);
}

std::vector<std::string> Items(HWND list) {
    std::vector<std::string> out;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::string text(static_cast<std::size_t>(SendMessageA(list, LB_GETTEXTLEN, i, 0)), '\0');
        // One byte more than the text, for the terminator LB_GETTEXT writes.
        std::vector<char> buffer(text.size() + 1);
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer.data()));
        out.emplace_back(buffer.data());
    }
    return out;
}

std::vector<int> Selected(HWND list) {
    // One slot more than there are entries, so the buffer is not empty for an empty list box.
    std::vector<int> picks(static_cast<std::size_t>(SendMessageA(list, LB_GETCOUNT, 0, 0)) + 1);
    const LRESULT n = SendMessageA(list, LB_GETSELITEMS, picks.size(), reinterpret_cast<LPARAM>(picks.data()));
    // LB_ERR is negative and gives an empty result, as no selection does.
    picks.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return picks;
}

class ListPrimitivesTest : public PrimitivesTest {
protected:
    void SetUp() override {
        // Must come first, because the base sets both handles to null.
        PrimitivesTest::SetUp();
        MeshListWnd = ListBox();
        ProxyListWnd = ListBox();
        ASSERT_NE(MeshListWnd, nullptr);
        ASSERT_NE(ProxyListWnd, nullptr);
    }
    void TearDown() override {
        DestroyWindow(MeshListWnd);
        DestroyWindow(ProxyListWnd);
        MeshListWnd = ProxyListWnd = nullptr;
        PrimitivesTest::TearDown();
    }
};

TEST_F(ListPrimitivesTest, PopulateShowsTheTagsInCollectionOrder) {
    INode* a = Node("a", nullptr, {{"FromVRMesh", "C:\\a.vrmesh1"}});
    // Carries both tags, so it appears in both lists, and its mesh key is shown twice because
    // repeated keys are kept.
    Node("a1", a, {{"FromVRMeshProxy", "C:\\p.vrmesh1"}, {"FromVRMesh", "C:\\a.vrmesh1"}});
    Node("b", nullptr, {{"FromVRMeshProxy", "C:\\p.vrmesh2"}});
    SendMessageA(MeshListWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("stale"));
    ASSERT_TRUE(Run("populateKorvaneListBoxes()"));
    EXPECT_EQ(Items(MeshListWnd), (std::vector<std::string>{"C:\\a.vrmesh1", "C:\\a.vrmesh1"}));
    EXPECT_EQ(Items(ProxyListWnd), (std::vector<std::string>{"C:\\p.vrmesh1", "C:\\p.vrmesh2"}));

    // A refresh would now find three mesh keys, so a count still at two shows that the call left
    // the lists alone while reporting success.
    SelectionSyncBusy = true;
    Node("c", nullptr, {{"FromVRMesh", "C:\\c.vrmesh1"}});
    EXPECT_TRUE(Run("populateKorvaneListBoxes()"));
    SelectionSyncBusy = false;
    EXPECT_EQ(MeshKeys.size(), 2u) << "a busy selection push keeps the lists";
}

TEST_F(ListPrimitivesTest, UpdateSelectionMarksTheSelectedNodesEntries) {
    INode* m0 = Node("m0", nullptr, {{"FromVRMesh", "C:\\a.vrmesh1"}});
    INode* m1 = Node("m1", nullptr, {{"FromVRMesh", "C:\\a.vrmesh2"}});
    INode* p0 = Node("p0", nullptr, {{"FromVRMeshProxy", "C:\\p.vrmesh1"}});
    INode* both = Node("both", nullptr, {{"FromVRMeshProxy", "C:\\p.vrmesh2"}, {"FromVRMesh", "C:\\a.vrmesh3"}});
    ASSERT_TRUE(Run("populateKorvaneListBoxes()"));
    SendMessageA(ProxyListWnd, LB_SETSEL, TRUE, 1);  // stale pick, cleared by the update

    // The selected node's key differs from the listed one in case only: still found.
    m1->SetUserPropString(MeshTagName, "c:\\A.VRMESH2");
    // A second argument of 1 drops the earlier selection, 0 adds to it.
    Ip()->SelectNode(m1, 1);
    Ip()->SelectNode(p0, 0);
    Ip()->SelectNode(both, 0);
    ASSERT_TRUE(Run("updateKorvaneSelection()"));
    // The mesh list holds m0, m1 and both at 0, 1 and 2. The node named both also has proxy entry
    // 1, which stays unmarked.
    EXPECT_EQ(Selected(MeshListWnd), (std::vector<int>{1, 2})) << "a node with both tags counts as a mesh";
    EXPECT_EQ(Selected(ProxyListWnd), (std::vector<int>{0}));
    (void)m0;
}

// A list longer than a few entries is looked up through an index: it must still give the first
// entry of a key, ignoring case, and nothing for a key it does not hold.
TEST_F(ListPrimitivesTest, UpdateSelectionFindsTheFirstEntryOfAKeyInALongList) {
    std::vector<INode*> nodes;
    for (int i = 0; i < 40; ++i)
        nodes.push_back(
            Node("m" + std::to_string(i), nullptr, {{"FromVRMesh", "C:\\m" + std::to_string(i % 20) + ".vrmesh1"}}));
    // Tagged only after the lists are filled, so its key is in neither of them.
    INode* unlisted = Node("unlisted");
    ASSERT_TRUE(Run("populateKorvaneListBoxes()"));
    ASSERT_EQ(MeshKeys.size(), 40u);
    nodes[33]->SetUserPropString(MeshTagName, "c:\\M13.VRMESH1");  // entries 13 and 33 hold its key
    unlisted->SetUserPropString(MeshTagName, "C:\\m99.vrmesh1");
    Ip()->SelectNode(nodes[33], 1);
    Ip()->SelectNode(nodes[5], 0);
    Ip()->SelectNode(unlisted, 0);
    ASSERT_TRUE(Run("updateKorvaneSelection()"));
    // Node 33 is found at 13, node 5 comes before its twin 25, and the unlisted key adds nothing.
    EXPECT_EQ(Selected(MeshListWnd), (std::vector<int>{5, 13}));
}

}  // namespace
}  // namespace KRV::testing
