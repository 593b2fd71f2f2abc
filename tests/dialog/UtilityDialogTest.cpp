// The utility dialog driven as a user drives it, on the controls made from the module's own
// resource: natively on the stand-in, in the Windows build on real controls under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gateway/HostServices.h"

#include <commdlg.h>

#include "dialog/ControlIds.h"
#include "dialog/Credits.h"
#include "dialog/UtilityDialog.h"
#include "hold.h"
#include "plugin/CallbackScripts.h"
#include "registry/RegistryFixture.h"
#include "sample/Sample.h"

namespace KRV {
namespace {

namespace fs = std::filesystem;

// Each test runs against the one global utility object and the module's shared flags and window
// handles, so SetUp gives them known values and TearDown undoes what a test left behind. A test
// usually puts tagged nodes in the scene, opens the dialog through Control(0), works its controls
// through uiauto, and then compares list rows, host selection, node properties, undo entries and
// redraw counts. The callback scripts registered here have to stay in place for as long as the
// dialog is open.
class UtilityDialogTest : public testing::RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        // The records of file dialogs, message boxes and opened addresses add up as they are made,
        // and tests compare their absolute counts, so each test has to begin with none.
        uiauto::ClearRecords();
        // These flags live outside the dialog and outlast it. A value left over from an earlier
        // test would show up as a checked box or a link drawn as already opened.
        GenerateMaterials = false;
        CompanyLinkHot = StudioLinkHot = CompanyLinkOpened = StudioLinkOpened = false;
        theUtility.hInstance = GetModuleHandleA(nullptr);  // the resources are linked into this program
        // Taken before any link can put up the hand, because tests compare the cursor with this
        // one after the pointer leaves a link, and TearDown sets it again.
        SavedCursor = GetCursor();
        HandCursor = LoadCursorA(theUtility.hInstance, MAKEINTRESOURCEA(IDR_HAND_CURSOR));
        // Every registration script is paired with a removal script that TearDown runs, so
        // handlers do not pile up from one test to the next.
        for (const CallbackScript& script : CallbackScripts) theUtility.ExecuteStringScript(script.registration);
    }
    void TearDown() override {
        // A test may have closed the dialog itself, so the handle is checked both for null and for
        // still naming a window. Destroying the dialog comes before the callbacks are removed and
        // the hand cursor is destroyed, while both are still there for it.
        if (theUtility.hDialog && IsWindow(theUtility.hDialog)) DestroyWindow(theUtility.hDialog);
        theUtility.hDialog = nullptr;
        for (const CallbackScript& script : CallbackScripts) theUtility.ExecuteStringScript(script.removal);
        if (HandCursor) DestroyCursor(HandCursor);
        HandCursor = nullptr;
        SetCursor(SavedCursor);
        // Brings the pointer back to the screen origin, so the next test does not begin with it
        // resting where this one left it, for example over a link.
        uiauto::SetPointer(0, 0);
        RegistryFixture::TearDown();
    }

    // Expects the dialog to be closed beforehand: Control(0) returns 1 when it opens one and 0
    // when one is already open, so a second call without closing in between fails the test.
    HWND Open() {
        EXPECT_EQ(theUtility.Control(0), 1u);
        EXPECT_NE(theUtility.hDialog, nullptr);
        return theUtility.hDialog;
    }
    HWND Item(int id) { return GetDlgItem(theUtility.hDialog, id); }
    bool Checked(int id) { return IsDlgButtonChecked(theUtility.hDialog, id) == BST_CHECKED; }
    bool Enabled(int id) { return IsWindowEnabled(Item(id)) != FALSE; }
    std::vector<std::string> Items(int id) { return uiauto::ListItems(Item(id)); }
    // Keeps the order in which the host reports its selected nodes. The selection tests compare
    // whole vectors, so that order is part of what they check.
    std::vector<INode*> HostSelection() {
        std::vector<INode*> nodes;
        for (int i = 0; i < Ip()->GetSelNodeCount(); ++i) nodes.push_back(Ip()->GetSelNode(i));
        return nodes;
    }
    // Reads the proxy's display mode from its object: 0 after Box, 1 after Preview. The result
    // starts at -1, which is neither, so a value that was not filled in cannot pass for a mode.
    static int Display(INode* proxy) {
        maxsdk::PropertyValue value;
        proxy->GetObjectRef()->GetProperty("display", value);
        int display = -1;
        maxsdk::PropertyAsInt(value, display);
        return display;
    }
    // A sample mesh file in the test's own folder.
    std::string SampleFile(const std::string& name) {
        // The file name depends on the given name alone, so two tests passing the same name would
        // write to the same file.
        const fs::path path = fs::temp_directory_path() / ("korvane-dialog-" + name);
        sample::SampleOptions options;
        options.voxels = 2;
        options.facesPerVoxel = 8;
        std::string error;
        EXPECT_TRUE(sample::WriteSampleMesh(path.string().c_str(), options, &error)) << error;
        return path.string();
    }
    // Makes a node tagged with a mesh key. Any extra text goes directly in front of the existing
    // property buffer, so it has to bring its own line break: "wood = oak\r\n" stays a line of its
    // own, while without the break the tag would be joined onto it.
    INode* Mesh(const std::string& name, const std::string& key, const std::string& extra = "") {
        INode* node = Node(name, nullptr, {{"FromVRMesh", key}});
        if (!extra.empty()) {
            TSTR buffer;
            node->GetUserPropBuffer(buffer);
            node->SetUserPropBuffer(TSTR(extra + buffer.str()));
        }
        return node;
    }
    // All these proxies are made with the same path, so the key alone tells their list rows apart.
    INode* TaggedProxy(const std::string& name, const std::string& key) {
        return Proxy(name, "C:\\p.vrmesh", nullptr, {{"FromVRMeshProxy", key}});
    }
};

// The untagged node "plain" stands between the two meshes to show that a node without a key gets
// no row. The radios are enabled here although no proxy is selected: the state that follows the
// selection is applied on a selection change, not on opening.
TEST_F(UtilityDialogTest, OpensWithTheSceneListedAndTheRadiosAsTheTemplateHasThem) {
    Mesh("a", "C:\\m.vrmesh1");
    Node("plain");
    Mesh("b", "C:\\m.vrmesh2");
    TaggedProxy("p", "C:\\p.vrmesh1");
    Open();
    EXPECT_TRUE(IsWindowVisible(theUtility.hDialog));
    EXPECT_EQ(Items(IDC_MESH_LIST), (std::vector<std::string>{"C:\\m.vrmesh1", "C:\\m.vrmesh2"}));
    EXPECT_EQ(Items(IDC_PROXY_LIST), (std::vector<std::string>{"C:\\p.vrmesh1"}));
    EXPECT_TRUE(Enabled(IDC_BOX_RADIO) && Enabled(IDC_PREVIEW_RADIO));
    EXPECT_FALSE(Checked(IDC_BOX_RADIO) || Checked(IDC_PREVIEW_RADIO) || Checked(IDC_GENERATE_MATERIALS));
    // The module keeps the list windows in globals of its own, and these must name the controls of
    // the dialog that is open now.
    EXPECT_EQ(MeshListWnd, Item(IDC_MESH_LIST));
    EXPECT_EQ(ProxyListWnd, Item(IDC_PROXY_LIST));
    EXPECT_EQ(theUtility.Control(0), 0u) << "an open dialog is only focused";
}

// Three clicks take the flag through true, false and true. The checkbox window dies with the
// dialog, so the checked box after reopening can come only from the flag.
TEST_F(UtilityDialogTest, GenerateMaterialsTogglesAndSurvivesReopening) {
    Open();
    ASSERT_TRUE(uiauto::ClickControl(theUtility.hDialog, IDC_GENERATE_MATERIALS));
    EXPECT_TRUE(GenerateMaterials);
    ASSERT_TRUE(uiauto::ClickControl(theUtility.hDialog, IDC_GENERATE_MATERIALS));
    EXPECT_FALSE(GenerateMaterials) << "two clicks leave the flag as it was";
    ASSERT_TRUE(uiauto::ClickControl(theUtility.hDialog, IDC_GENERATE_MATERIALS));
    ASSERT_TRUE(uiauto::ClickControl(theUtility.hDialog, IDC_CLOSE_BUTTON));
    EXPECT_EQ(theUtility.hDialog, nullptr);
    Open();
    EXPECT_TRUE(Checked(IDC_GENERATE_MATERIALS));
    EXPECT_TRUE(GenerateMaterials);
}

// Follows a selection from the lists to the host and back. A push takes the selected rows of both
// lists, proxies before meshes, replaces the host's selection with their nodes and records one
// undo entry for each node selected.
TEST_F(UtilityDialogTest, ListSelectionBecomesTheHostSelectionWithOneUndoEntryPerNode) {
    INode* a = Mesh("a", "C:\\m.vrmesh1");
    INode* b_ = Mesh("b", "C:\\m.vrmesh2");
    INode* c = Mesh("c", "C:\\m.vrmesh3");
    INode* p = TaggedProxy("p", "C:\\p.vrmesh1");
    Open();
    const std::size_t undoBefore = maxsdk::UndoEntryNames().size();
    // Rows 0 and 2 are nodes a and c, which makes two undo entries.
    ASSERT_TRUE(uiauto::SelectListItems(Item(IDC_MESH_LIST), {0, 2}));
    EXPECT_EQ(HostSelection(), (std::vector<INode*>{a, c}));
    // The sweep that the selection change ran shows the host's selection again.
    EXPECT_EQ(uiauto::ListSelection(Item(IDC_MESH_LIST)), (std::vector<int>{0, 2}));

    std::size_t undoNow = maxsdk::UndoEntryNames().size();
    // With no row selected in either list, the push leaves the host alone instead of clearing its
    // selection, so no undo entry appears.
    ASSERT_TRUE(uiauto::SelectListItems(Item(IDC_MESH_LIST), {}));
    EXPECT_EQ(HostSelection(), (std::vector<INode*>{a, c})) << "deselecting every entry keeps the host's selection";
    EXPECT_EQ(maxsdk::UndoEntryNames().size(), undoNow);

    // Selecting the same rows again is pushed in full although the host already has a and c
    // selected, which adds two more undo entries.
    ASSERT_TRUE(uiauto::SelectListItems(Item(IDC_MESH_LIST), {0, 2}));
    ASSERT_TRUE(uiauto::SelectListItems(Item(IDC_PROXY_LIST), {0}));
    EXPECT_EQ(HostSelection(), (std::vector<INode*>{p, a, c})) << "proxies first, then the meshes";
    EXPECT_EQ(uiauto::ListSelection(Item(IDC_PROXY_LIST)), (std::vector<int>{0}));
    const std::vector<std::string> undo = maxsdk::UndoEntryNames();
    // The seven entries are two for a and c, none for the empty selection, two for a and c again,
    // and three for p, a and c once the proxy row is added.
    ASSERT_EQ(undo.size(), undoBefore + 7);
    for (std::size_t i = undoBefore; i < undo.size(); ++i) EXPECT_EQ(undo[i], "Select");

    // A list entry whose node is gone selects nothing and adds no undo entry.
    Ip()->DeleteNode(b_, FALSE);
    undoNow = maxsdk::UndoEntryNames().size();
    // Row 1 still holds the key of the deleted node. The push replaces the selection, so a and c
    // drop out, p is selected again from the proxy list with its one undo entry, and the dead row
    // adds nothing.
    ASSERT_TRUE(uiauto::SelectListItems(Item(IDC_MESH_LIST), {1}));
    EXPECT_EQ(HostSelection(), (std::vector<INode*>{p})) << "the proxy entry is still selected";
    EXPECT_EQ(maxsdk::UndoEntryNames().size(), undoNow + 1);
}

// The two directions match keys differently. Showing the host's selection in the lists ignores
// case, while turning a list row into a node needs the exact key.
TEST_F(UtilityDialogTest, HostSelectionIsShownInTheListsIgnoringCase) {
    Mesh("a", "C:\\m.vrmesh1");
    INode* b = Mesh("b", "C:\\m.vrmesh2");
    INode* twin = Node("twin");
    Open();
    // Selecting in the host is enough to move the list selection, with no call to the dialog from
    // the test.
    maxsdk::actions::SelectNodes({b});
    EXPECT_EQ(uiauto::ListSelection(Item(IDC_MESH_LIST)), (std::vector<int>{1}));
    // A script tags the selected node with a key that differs from a listed one only in case
    // (no event, so the lists are not refilled) and asks for the selection to be shown.
    maxsdk::actions::SelectNodes({twin});
    // The tag is written straight to the node, so the list keeps its two rows and the twin can be
    // matched only through row 0, whose key differs in case.
    twin->SetUserPropString(MeshTagName, "C:\\M.VRMESH1");
    ASSERT_TRUE(Run("updateKorvaneSelection()"));
    EXPECT_EQ(uiauto::ListSelection(Item(IDC_MESH_LIST)), (std::vector<int>{0}));
    // Pushed back, the entry needs the exact key: its node is a, not the twin.
    ASSERT_TRUE(uiauto::SelectListItems(Item(IDC_MESH_LIST), {0}));
    EXPECT_EQ(HostSelection().size(), 1u);
    EXPECT_NE(HostSelection()[0], twin);
}

// The radios are enabled and checked for exactly one selected proxy. With none or several they are
// both unchecked and disabled, even though each proxy has a display value of its own.
TEST_F(UtilityDialogTest, RadioStateFollowsTheOneSelectedProxy) {
    INode* box = TaggedProxy("box", "C:\\p.vrmesh1");
    INode* preview = TaggedProxy("preview", "C:\\p.vrmesh2");
    box->GetObjectRef()->SetProperty("display", maxsdk::PropertyValue(0));
    preview->GetObjectRef()->SetProperty("display", maxsdk::PropertyValue(1));
    Open();
    // One step of a sequence on the same open dialog, so every step starts from the radio state
    // the step before it left.
    struct Case {
        std::vector<int> selection;
        bool box, preview, enabled;
    };
    // The last step repeats the second to show that the radios come back after two steps in which
    // they were disabled.
    const Case cases[] = {
        {{0}, true, false, true},  {{1}, false, true, true}, {{0, 1}, false, false, false},
        {{}, false, false, false}, {{1}, false, true, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(uiauto::SelectListItems(Item(IDC_PROXY_LIST), c.selection));
        SCOPED_TRACE(::testing::Message() << "selection of " << c.selection.size());
        EXPECT_EQ(Checked(IDC_BOX_RADIO), c.box);
        EXPECT_EQ(Checked(IDC_PREVIEW_RADIO), c.preview);
        EXPECT_EQ(Enabled(IDC_BOX_RADIO), c.enabled);
        EXPECT_EQ(Enabled(IDC_PREVIEW_RADIO), c.enabled);
    }
}

TEST_F(UtilityDialogTest, BoxAndPreviewActOnExactlyTheSelectedProxiesWhateverTheirNames) {
    // Equal names, quotes, backslashes, wildcards and a line break: every script addresses the
    // entry's own node.
    const std::string hostile = "it's \"odd\" *?\\ \n$x";
    // This node carries no tag and has no list row. A script that looked the proxies up by name
    // would reach it first and leave their display values unchanged.
    Node(hostile);  // first of the name: what a path name would reach
    INode* first = TaggedProxy(hostile, "C:\\p.vrmesh1");
    INode* second = TaggedProxy(hostile, "C:\\p.vrmesh2");
    // Both proxies start at 0, so a 1 read later proves that the Preview click reached that very
    // node.
    for (INode* n : {first, second}) n->GetObjectRef()->SetProperty("display", maxsdk::PropertyValue(0));
    Open();
    // One entry picked in the list enables the buttons; both picked in the viewport are shown
    // in the list without touching them.
    ASSERT_TRUE(uiauto::SelectListItems(Item(IDC_PROXY_LIST), {0}));
    maxsdk::actions::SelectNodes({first, second});
    ASSERT_EQ(uiauto::ListSelection(Item(IDC_PROXY_LIST)), (std::vector<int>{0, 1}));
    ASSERT_TRUE(uiauto::ClickControl(theUtility.hDialog, IDC_PREVIEW_RADIO));
    EXPECT_EQ(Display(first), 1);
    EXPECT_EQ(Display(second), 1);
    EXPECT_TRUE(Checked(IDC_PREVIEW_RADIO));
    EXPECT_TRUE(uiauto::ListSelection(Item(IDC_PROXY_LIST)).empty()) << "the lists come back without selection";

    // The click left the lists without a selection, so a row has to be picked again before the
    // next button has anything to act on.
    ASSERT_TRUE(uiauto::SelectListItems(Item(IDC_PROXY_LIST), {1}));
    EXPECT_TRUE(Checked(IDC_PREVIEW_RADIO)) << "the radio state script found the node by handle";
    ASSERT_TRUE(uiauto::ClickControl(theUtility.hDialog, IDC_BOX_RADIO));
    // Just the second proxy goes back to 0. The first keeps the 1 from the earlier click, although
    // both nodes have the same name.
    EXPECT_EQ(Display(second), 0);
    EXPECT_EQ(Display(first), 1);
    ASSERT_TRUE(uiauto::SelectListItems(Item(IDC_PROXY_LIST), {1}));
    EXPECT_TRUE(Checked(IDC_BOX_RADIO));
    // The host's script listener starts its error lines with "-- ", so finding none means that the
    // quotes, backslashes and line break in the name did not break any script.
    EXPECT_EQ(Listener().find("-- "), std::string::npos) << Listener();
}

// The proxy starts at 1 because Box would set 0. A value still at 1 afterwards shows that an
// unselected proxy is not touched, while the click still costs one redraw.
TEST_F(UtilityDialogTest, BoxWithNothingSelectedOnlyRedraws) {
    INode* p = TaggedProxy("p", "C:\\p.vrmesh1");
    p->GetObjectRef()->SetProperty("display", maxsdk::PropertyValue(1));
    Open();
    const int redraws = maxsdk::RedrawViewsCount();
    // The click message goes straight to the button, with no row selected beforehand.
    SendMessageA(Item(IDC_BOX_RADIO), BM_CLICK, 0, 0);
    EXPECT_EQ(Display(p), 1);
    EXPECT_EQ(maxsdk::RedrawViewsCount(), redraws + 1);
}

// Merging turns an imported mesh into an ordinary node: its tag line goes, which takes it off the
// list, while the node and its other properties stay.
TEST_F(UtilityDialogTest, MergeDropsOnlyTheMeshTag) {
    INode* kept = Mesh("kept", "C:\\m.vrmesh1", "note = first line\r\n");
    INode* merged = Mesh("merged", "C:\\m.vrmesh2", "wood = oak\r\n");
    Open();
    ASSERT_TRUE(uiauto::SelectListItems(Item(IDC_MESH_LIST), {1}));
    ASSERT_TRUE(uiauto::ClickControl(theUtility.hDialog, IDC_MERGE));
    TSTR buffer;
    merged->GetUserPropBuffer(buffer);
    // The comparison covers the whole buffer including the line break, so a stray blank line or a
    // rewritten "wood" line would fail it.
    EXPECT_EQ(buffer.str(), "wood = oak\r\n");
    EXPECT_EQ(Tag(kept, MeshTagName), "C:\\m.vrmesh1");
    EXPECT_EQ(Items(IDC_MESH_LIST), (std::vector<std::string>{"C:\\m.vrmesh1"}));
    ASSERT_NE(Ip()->GetINodeByHandle(merged->GetHandle()), nullptr) << "the node stays in the scene";
}

// Remove works by key and not by row: selecting one of two rows with the same key deletes both
// nodes behind it.
TEST_F(UtilityDialogTest, RemoveDeletesEveryNodeOfTheKey) {
    Mesh("a", "C:\\m.vrmesh1");
    // Handles are kept because the node pointers must not be used after the deletion, whereas
    // looking up a handle gives null once its node is gone.
    const ULONG twinA = Mesh("twin", "C:\\m.vrmesh2")->GetHandle();
    INode* twin = Mesh("twin", "C:\\m.vrmesh2");
    const ULONG twinB = twin->GetHandle();
    const ULONG proxy = TaggedProxy("p", "C:\\p.vrmesh1")->GetHandle();
    Open();
    // The sweep gave the copy a key of its own; a script gives it the shared key back.
    twin->SetUserPropString(MeshTagName, "C:\\m.vrmesh2");
    // Refilling the lists by this call does not give the copy a new key, so the shared key appears
    // as two rows, one for each node.
    ASSERT_TRUE(Run("populateKorvaneListBoxes()"));
    ASSERT_EQ(Items(IDC_MESH_LIST), (std::vector<std::string>{"C:\\m.vrmesh1", "C:\\m.vrmesh2", "C:\\m.vrmesh2"}));
    int redraws = maxsdk::RedrawViewsCount();
    ASSERT_TRUE(uiauto::ClickControl(theUtility.hDialog, IDC_REMOVE_PROXY));
    EXPECT_EQ(maxsdk::RedrawViewsCount(), redraws) << "the proxy Remove with nothing selected does nothing";
    ASSERT_TRUE(uiauto::ClickControl(theUtility.hDialog, IDC_REMOVE_MESH));
    EXPECT_EQ(maxsdk::RedrawViewsCount(), redraws + 1) << "the mesh Remove always redraws";

    // The row is looked up by its key instead of by a fixed index, because the Remove clicked just
    // before may have refilled the list.
    const std::vector<std::string> keys = Items(IDC_MESH_LIST);
    const auto at = std::find(keys.begin(), keys.end(), "C:\\m.vrmesh2");
    ASSERT_NE(at, keys.end());
    // Selected by a program (no notification), so no selection push runs the sweep, which would
    // give the copy a key of its own first.
    SendMessageA(Item(IDC_MESH_LIST), LB_SETSEL, TRUE, static_cast<LPARAM>(at - keys.begin()));
    ASSERT_TRUE(uiauto::ClickControl(theUtility.hDialog, IDC_REMOVE_MESH));
    // A single row was selected, yet both handles are dead: the key led to the original and to its
    // copy.
    EXPECT_EQ(Ip()->GetINodeByHandle(twinA), nullptr);
    EXPECT_EQ(Ip()->GetINodeByHandle(twinB), nullptr);
    EXPECT_EQ(Items(IDC_MESH_LIST), (std::vector<std::string>{"C:\\m.vrmesh1"}));

    // Here the row is picked as a user would do it. The proxy's key is not shared, so a sweep run
    // by the selection push has no reason to change it.
    ASSERT_TRUE(uiauto::SelectListItems(Item(IDC_PROXY_LIST), {0}));
    redraws = maxsdk::RedrawViewsCount();
    ASSERT_TRUE(uiauto::ClickControl(theUtility.hDialog, IDC_REMOVE_PROXY));
    EXPECT_EQ(Ip()->GetINodeByHandle(proxy), nullptr);
    EXPECT_GT(maxsdk::RedrawViewsCount(), redraws);
    EXPECT_TRUE(Items(IDC_PROXY_LIST).empty());
}

// Both buttons get the same file, so the difference lies entirely in which import they run and
// which list gains a row.
TEST_F(UtilityDialogTest, AddButtonsAskForOneMeshFileAndRunTheirOwnImport) {
    const std::string file = SampleFile("add.vrmesh");
    Open();
    // The answer is queued before the click, because the click does not return until the file
    // dialog it opens has been answered.
    uiauto::QueueFilePath(file);
    ASSERT_TRUE(uiauto::ClickControl(theUtility.hDialog, IDC_ADD_MESH));
    ASSERT_EQ(Items(IDC_MESH_LIST).size(), 1u);
    // The key of an imported node is the file's path with a number behind it, here 1 for the first
    // import.
    EXPECT_EQ(Items(IDC_MESH_LIST)[0], file + "1");
    EXPECT_TRUE(Items(IDC_PROXY_LIST).empty()) << "the mesh Add never reaches the proxy import";
    uiauto::QueueFilePath(file);
    ASSERT_TRUE(uiauto::ClickControl(theUtility.hDialog, IDC_ADD_PROXY));
    EXPECT_EQ(Items(IDC_MESH_LIST).size(), 1u);
    ASSERT_EQ(Items(IDC_PROXY_LIST).size(), 1u);
    // The proxy also gets number 1 although a mesh with that key already exists, so meshes and
    // proxies are numbered apart.
    EXPECT_EQ(Items(IDC_PROXY_LIST)[0], file + "1");

    const std::vector<uiauto::FileDialogRecord> dialogs = uiauto::FileDialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    for (const uiauto::FileDialogRecord& d : dialogs) {
        EXPECT_FALSE(d.save);
        EXPECT_EQ(d.owner, theUtility.hDialog);
        // This is the size of the structure without the members that Windows 2000 added at its
        // end.
        EXPECT_EQ(d.structSize, static_cast<DWORD>(OPENFILENAME_SIZE_VERSION_400A));
        // A filter is made of pairs, the text shown to the user and then the pattern, so one file
        // type gives two strings.
        EXPECT_EQ(d.filter, (std::vector<std::string>{"VRMesh Files (*.vrmesh)", "*.vrmesh"}));
        EXPECT_EQ(d.defaultExtension, ".vrmesh");
        EXPECT_TRUE(d.initialDirectory.empty());
        EXPECT_TRUE(d.title.empty());
        // The flags do not include OFN_ALLOWMULTISELECT, so the dialog returns a single path.
        EXPECT_EQ(d.flags, static_cast<DWORD>(OFN_FILEMUSTEXIST | OFN_READONLY));
        // The capacity counts the terminating zero, which leaves room for a path of 259
        // characters.
        EXPECT_EQ(d.fileCapacity, 260u);
    }
    EXPECT_TRUE(uiauto::MessageBoxes().empty());
}

TEST_F(UtilityDialogTest, CancelledOrOverlongPicksImportNothing) {
    Open();
    uiauto::QueueFileCancel();
    ASSERT_TRUE(uiauto::ClickControl(theUtility.hDialog, IDC_ADD_MESH));
    // The path has 3 + 300 + 7 = 310 characters and does not fit the buffer of 260, so the file
    // dialog cannot hand it back.
    uiauto::QueueFilePath("C:\\" + std::string(300, 'x') + ".vrmesh");
    ASSERT_TRUE(uiauto::ClickControl(theUtility.hDialog, IDC_ADD_PROXY));
    // Both dialogs did run, so the empty lists come from their outcome and not from clicks that
    // went nowhere.
    EXPECT_EQ(uiauto::FileDialogs().size(), 2u);
    EXPECT_TRUE(Items(IDC_MESH_LIST).empty());
    EXPECT_TRUE(Items(IDC_PROXY_LIST).empty());
    EXPECT_TRUE(uiauto::MessageBoxes().empty()) << "nothing is shown";
}

// The dialog procedure is called directly because its own return value is what matters here. It
// claims every WM_COMMAND tried, known or not, and passes on WM_USER.
TEST_F(UtilityDialogTest, CommandsWithoutARowAndListDoubleClicksAreHandledAndIgnored) {
    Mesh("a", "C:\\m.vrmesh1");
    Open();
    const HWND dialog = theUtility.hDialog;
    const int redraws = maxsdk::RedrawViewsCount();
    // None of these ids has an action. TRUE is still expected for each, and the unchanged redraw
    // count below shows that nothing was run on their behalf.
    for (int id : {1010, 1012, 1023, 1024, 4242, 0}) {
        EXPECT_EQ(UtilityDlgProc(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0), TRUE) << id;
    }
    // The selection is pushed on a selection change, so a double click on a row has nothing of its
    // own to do.
    EXPECT_EQ(UtilityDlgProc(dialog, WM_COMMAND, MAKEWPARAM(IDC_MESH_LIST, LBN_DBLCLK), 0), TRUE);
    EXPECT_EQ(UtilityDlgProc(dialog, WM_USER, 0, 0), FALSE);
    EXPECT_EQ(maxsdk::RedrawViewsCount(), redraws);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(Items(IDC_MESH_LIST).size(), 1u);
}

// A refresh can be owed through a flag, and whichever message reaches the dialog next carries it
// out. The flag has to be cleared in doing so, or every later message would refill and redraw
// again.
TEST_F(UtilityDialogTest, AnOwedRefreshIsServedByTheNextMessageOnce) {
    Open();
    const int redraws = maxsdk::RedrawViewsCount();
    SendMessageA(theUtility.hDialog, WM_USER, 0, 0);
    EXPECT_EQ(maxsdk::RedrawViewsCount(), redraws) << "WM_USER without an owed refresh does nothing";
    Mesh("late", "C:\\m.vrmesh1");  // tagged by a script: no event
    PendingRefresh = true;
    // WM_NULL has no meaning of its own, so the refresh that follows can come only from the flag.
    SendMessageA(theUtility.hDialog, WM_NULL, 0, 0);
    EXPECT_FALSE(PendingRefresh);
    EXPECT_EQ(maxsdk::RedrawViewsCount(), redraws + 1);
    EXPECT_EQ(Items(IDC_MESH_LIST), (std::vector<std::string>{"C:\\m.vrmesh1"})) << "the sweep refilled the lists";
    // The same message with the flag now clear leaves the redraw count where it was.
    SendMessageA(theUtility.hDialog, WM_NULL, 0, 0);
    EXPECT_EQ(maxsdk::RedrawViewsCount(), redraws + 1);
}

// The primitives can be called from scripts at any time, also when no dialog is open. The list
// handles therefore have to be null after closing, so that no call reaches a destroyed window.
TEST_F(UtilityDialogTest, ClosingLeavesNoHandleBehindAndThePrimitivesStillWork) {
    Mesh("a", "C:\\m.vrmesh1");
    const HWND dialog = Open();
    // Closes through the window's close message, where the checkbox test uses the Close button.
    ASSERT_TRUE(uiauto::SendClose(dialog));
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(theUtility.hDialog, nullptr);
    EXPECT_EQ(MeshListWnd, nullptr);
    EXPECT_EQ(ProxyListWnd, nullptr);
    Mesh("b", "C:\\m.vrmesh2");
    // Node b was added after the dialog had closed, so a key count of 2 shows that the refresh
    // read the scene again instead of keeping the old list.
    EXPECT_TRUE(Run("populateKorvaneListBoxes(); setKorvaneBoxDisplay(); updateKorvaneSelection()"));
    EXPECT_EQ(MeshKeys.size(), 2u) << "without a dialog the key lists are still refreshed";
    // A fresh dialog: lists refilled, radios enabled and unchecked.
    Open();
    EXPECT_EQ(Items(IDC_MESH_LIST).size(), 2u);
    // Unlike the materials flag, the radio state is not carried over: it comes fresh from the
    // template.
    EXPECT_TRUE(Enabled(IDC_BOX_RADIO) && Enabled(IDC_PREVIEW_RADIO));
    EXPECT_FALSE(Checked(IDC_BOX_RADIO) || Checked(IDC_PREVIEW_RADIO));
}

// ---- Credits ----

POINT Center(HWND control) { return uiauto::CenterOf(control); }

// Hovering is tracked by the dialog and not by the text control, which lets mouse messages through
// to its parent. Entering the text marks the link as hot and shows the hand, and leaving it undoes
// both.
TEST_F(UtilityDialogTest, TheHandShowsOverALinkAndTheSavedCursorComesBackOnLeaving) {
    Open();
    const HWND company = Item(IDC_COMPANY_TEXT);
    ASSERT_NE(HandCursor, nullptr);
    RECT rect{};
    GetWindowRect(company, &rect);
    const POINT in = Center(company);
    EXPECT_EQ(uiauto::MovePointer(in.x, in.y), theUtility.hDialog) << "the static lets the mouse through";
    EXPECT_TRUE(CompanyLinkHot);
    EXPECT_FALSE(StudioLinkHot);
    EXPECT_EQ(GetCursor(), HandCursor);
    uiauto::MovePointer(in.x + 1, in.y);
    EXPECT_EQ(GetCursor(), HandCursor) << "the hand stays while the pointer moves over the link";
    // The right and bottom edges of a window rectangle lie just outside the window, so the last
    // pixel that belongs to it is one less on each axis.
    uiauto::MovePointer(rect.right - 1, rect.bottom - 1);
    EXPECT_TRUE(CompanyLinkHot) << "the last pixel row and column belong to the text";
    // Twenty pixels past the corner is clear of the text, which ends the hover and puts back the
    // cursor saved before the dialog opened.
    uiauto::MovePointer(rect.right + 20, rect.bottom + 20);
    EXPECT_FALSE(CompanyLinkHot);
    EXPECT_EQ(GetCursor(), SavedCursor);
}

// The address opened depends on which link is under the pointer at the time, so the test moves the
// pointer before each click and checks both links and a spot with none.
TEST_F(UtilityDialogTest, ADoubleClickOpensTheAddressOfTheTextUnderThePointerOnly) {
    Open();
    const POINT studio = Center(Item(IDC_STUDIO_TEXT));
    const POINT company = Center(Item(IDC_COMPANY_TEXT));
    RECT dialogRect{};
    GetWindowRect(theUtility.hDialog, &dialogRect);

    // A spot near the lower left corner of the dialog, away from both texts.
    uiauto::MovePointer(dialogRect.left + 30, dialogRect.bottom - 10);
    uiauto::DoubleClickAt(dialogRect.left + 30, dialogRect.bottom - 10);
    EXPECT_TRUE(uiauto::ShellExecutes().empty()) << "elsewhere nothing opens";

    // Crossing the studio text on the way to the company text checks that the first link is let
    // go: if it stayed hot, the double click could open the wrong address.
    uiauto::MovePointer(studio.x, studio.y);
    uiauto::MovePointer(company.x, company.y);
    uiauto::ClickAt(company.x, company.y);
    EXPECT_TRUE(uiauto::ShellExecutes().empty()) << "a single click opens nothing";
    uiauto::DoubleClickAt(company.x, company.y);
    std::vector<uiauto::ShellExecuteRecord> opened = uiauto::ShellExecutes();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].operation, "open");
    EXPECT_EQ(opened[0].file, CompanyAddress);
    EXPECT_TRUE(opened[0].parameters.empty());
    EXPECT_TRUE(opened[0].directory.empty());
    EXPECT_EQ(opened[0].showCommand, SW_SHOWNORMAL);
    // The address is opened on behalf of the host's main window, not of the dialog.
    EXPECT_EQ(opened[0].owner, Ip()->GetMAXHWnd());
    EXPECT_TRUE(CompanyLinkOpened);
    EXPECT_FALSE(StudioLinkOpened);

    uiauto::MovePointer(studio.x, studio.y);
    uiauto::DoubleClickAt(studio.x, studio.y);
    // The records go on adding up within a test, so the second address is at index 1 and the first
    // is still at index 0.
    opened = uiauto::ShellExecutes();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].file, StudioAddress);
    EXPECT_TRUE(StudioLinkOpened);
}

#ifndef _WIN32
// What is drawn is recorded by the stand-in only.
struct LinkDrawing {
    std::string text;
    COLORREF textColor = 0, lineColor = 0;
    bool underlined = false;
};

// Folds the recorded drawing steps of a control into one result. A later step overwrites an
// earlier one of its kind, so after a repaint the latest text and line count. Every step that is
// not text is taken to be the line.
LinkDrawing Drawn(HWND control) {
    LinkDrawing d;
    RECT client{};
    GetClientRect(control, &client);
    for (const uiauto::DrawOp& op : uiauto::Drawing(control)) {
        if (op.kind == uiauto::DrawOp::Text) {
            d.text = op.text;
            d.textColor = op.color;
            EXPECT_EQ(op.format, static_cast<UINT>(DT_CENTER | DT_INTERNAL));
            EXPECT_EQ(op.bkMode, TRANSPARENT);
        } else {
            d.lineColor = op.color;
            // An underline is level, runs the full client width and lies above the bottom edge,
            // which is itself outside the client area: with a height of 13 the lowest visible y is
            // 12.
            d.underlined = op.from.y == op.to.y && op.from.y < client.bottom && op.from.x == client.left &&
                           op.to.x == client.right;
        }
    }
    return d;
}

// The colour comes from the flag that records an opened link, not from the control, so it survives
// closing and reopening the dialog, and it changes just for the link that was opened.
TEST_F(UtilityDialogTest, LinksAreDrawnInTheirColoursAndAnOpenedLinkKeepsItsColour) {
    Open();
    LinkDrawing studio = Drawn(Item(IDC_STUDIO_TEXT));
    LinkDrawing company = Drawn(Item(IDC_COMPANY_TEXT));
    EXPECT_EQ(studio.text, StudioName);
    EXPECT_EQ(company.text, CompanyName);
    EXPECT_EQ(studio.textColor, CreditsLinkColor);
    EXPECT_EQ(studio.lineColor, CreditsLinkColor);
    EXPECT_TRUE(studio.underlined) << "the underline lies inside the client area, where it shows";
    EXPECT_TRUE(company.underlined);

    const POINT at = Center(Item(IDC_STUDIO_TEXT));
    uiauto::MovePointer(at.x, at.y);
    uiauto::DoubleClickAt(at.x, at.y);
    ASSERT_TRUE(uiauto::ClickControl(theUtility.hDialog, IDC_CLOSE_BUTTON));
    Open();
    studio = Drawn(Item(IDC_STUDIO_TEXT));
    company = Drawn(Item(IDC_COMPANY_TEXT));
    EXPECT_EQ(studio.textColor, CreditsOpenedColor);
    EXPECT_EQ(studio.lineColor, CreditsOpenedColor);
    EXPECT_EQ(company.textColor, CreditsLinkColor);
    // Each device context taken while painting, in the first dialog and in the second, must have
    // been given back by now.
    EXPECT_EQ(uiauto::LiveDeviceContexts(), 0);
}
#endif

}  // namespace
}  // namespace KRV
