// Which host action sends which event, and that SDK setters send none.
#include "HostFixture.h"

#include <functional>

namespace {

using Events = HostTest;

// Each row of the table runs one action on two fresh, unselected nodes and compares the whole list
// the recording engine collected. An extra, missing or reordered event therefore fails the row,
// and an empty list means the action must stay silent. Actions called through maxsdk::actions
// stand for the user, calls on Interface or INode for a plug-in.
TEST_F(Events, EachUserActionBroadcastsItsEvent) {
    struct Case {
        const char* what;
        std::function<void(INode* a, INode* b)> act;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"new", [](INode*, INode*) { maxsdk::actions::New(); }, {"systemPostNew"}},
        {"reset", [](INode*, INode*) { maxsdk::actions::Reset(); }, {"systemPostReset"}},
        {"select", [](INode* a, INode*) { maxsdk::actions::SelectNodes({a}); }, {"selectionSetChanged"}},
        {"select same again",
         [](INode* a, INode*) {
             // Two calls, one expected event: selecting what is already selected changes nothing
             // and must not broadcast again.
             maxsdk::actions::SelectNodes({a});
             maxsdk::actions::SelectNodes({a});
         },
         {"selectionSetChanged"}},
        {"delete empty selection", [](INode*, INode*) { maxsdk::actions::DeleteSelection(); }, {}},
        {"object properties",
         [](INode* a, INode*) { maxsdk::actions::EditObjectProperties(a, "renamed", "k = v\r\n"); },
         {"postNodeGeneralPropChanged"}},
        {"create",
         [](INode*, INode*) {
             Interface* ip = GetCOREInterface();
             maxsdk::actions::CreateNode(
                 static_cast<Object*>(ip->CreateInstance(HELPER_CLASS_ID, Class_ID(DUMMY_CLASS_ID, 0))));
         },
         {"nodeCreated"}},
        {"plug-in creates a node",
         [](INode*, INode*) {
             Interface* ip = GetCOREInterface();
             ip->CreateObjectNode(
                 static_cast<Object*>(ip->CreateInstance(GEOMOBJECT_CLASS_ID, Class_ID(TRIOBJ_CLASS_ID, 0))));
         },
         {"nodeCreated"}},
        {"plug-in selects",
         [](INode* a, INode* b) {
             // The second argument 0 leaves the current selection in place, so b joins a. Each of
             // the two calls changes the selection and sends its own event.
             GetCOREInterface()->SelectNode(a);
             GetCOREInterface()->SelectNode(b, 0);
         },
         {"selectionSetChanged", "selectionSetChanged"}},
        {"clone",
         [](INode* a, INode*) {
             // The first selectionSetChanged comes from this call. The clone then sends
             // nodeCreated before its own selectionSetChanged, and that order is part of the
             // expectation.
             GetCOREInterface()->SelectNode(a);
             maxsdk::actions::CloneSelection();
         },
         {"selectionSetChanged", "nodeCreated", "selectionSetChanged"}},
        {"sdk setters",
         [](INode* a, INode* b) {
             a->SetName("x");
             a->SetUserPropString("k", "v");
             a->SetUserPropBuffer("");
             a->SetMtl(
                 static_cast<Mtl*>(GetCOREInterface()->CreateInstance(MATERIAL_CLASS_ID, Class_ID(DMTL_CLASS_ID, 0))));
             // Deleting through the interface is silent too, unlike DeleteSelection, which
             // broadcasts once it has removed something.
             GetCOREInterface()->DeleteNode(b);
         },
         {}},
    };
    for (const auto& c : cases) {
        // Reset broadcasts systemPostReset itself, as the "reset" row shows, so the engine is
        // detached first and attached again only when the row's nodes are ready.
        maxsdk::SetScriptEngine(nullptr);
        maxsdk::actions::Reset();
        INode* a = MakeNode("a");
        INode* b = MakeNode("b");
        // One engine serves all the rows, so the events of the row before must go.
        engine.events.clear();
        maxsdk::SetScriptEngine(&engine);
        c.act(a, b);
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the label
        // tells which row failed.
        EXPECT_EQ(engine.events, c.events) << c.what;
    }
}

TEST_F(Events, DeletingTheSelectionRemovesItsNodesThenBroadcasts) {
    INode* a = MakeNode("a");
    INode* b = MakeNode("b");
    INode* keep = MakeNode("keep");
    maxsdk::actions::SelectNodes({a, b});
    engine.events.clear();
    struct Probe : RecordingEngine {
        std::vector<size_t> sizes;
        // Takes the node count at the moment of the broadcast, which a check after the action
        // could not see. Three nodes less the two selected leaves the expected 1.
        void BroadcastEvent(const char* e) override {
            RecordingEngine::BroadcastEvent(e);
            sizes.push_back(maxsdk::AllNodes().size());
        }
    } probe;
    maxsdk::SetScriptEngine(&probe);
    maxsdk::actions::DeleteSelection();
    EXPECT_EQ(probe.events, std::vector<std::string>{"selectedNodesPostDelete"});
    EXPECT_EQ(probe.sizes, std::vector<size_t>{1});  // the callback sees the scene without them
    // The pointers are still read after the deletion: a deleted node has to stay readable and
    // report its state.
    EXPECT_TRUE(a->IsDeleted());
    EXPECT_TRUE(b->IsDeleted());
    EXPECT_EQ(ip->GetSelNodeCount(), 0);
    EXPECT_EQ(ip->GetRootNode()->GetChildNode(0), keep);
}

TEST_F(Events, MergeAndImportBroadcastOnlyWhenTheFileWasRead) {
    const std::string path = ::testing::TempDir() + "events_scene.txt";
    MakeNode("saved");
    ASSERT_TRUE(maxsdk::actions::Save(path));
    // Drops whatever came before, so that the final list holds what Merge and Import sent.
    engine.events.clear();
    EXPECT_TRUE(maxsdk::actions::Merge(path));
    EXPECT_TRUE(maxsdk::actions::Import(path));
    // The missing file must return false and add no third event to the list checked below.
    EXPECT_FALSE(maxsdk::actions::Merge(path + ".missing"));
    EXPECT_EQ(engine.events, (std::vector<std::string>{"filePostMerge", "postImport"}));
}

TEST_F(Events, ScriptsAndRedrawsReachTheHost) {
    struct Utility : GUP {
        DWORD Start() override { return 0; }
        void Stop() override {}
    } gup;
    engine.result = false;
    EXPECT_FALSE(gup.ExecuteStringScript("broken()"));
    engine.result = true;
    EXPECT_TRUE(gup.ExecuteStringScript("populateKorvaneListBoxes()"));
    EXPECT_EQ(engine.scripts.back(), "populateKorvaneListBoxes()");
    // The engine's result is still true at this point, so the false below can come only from there
    // being no engine.
    maxsdk::SetScriptEngine(nullptr);
    EXPECT_FALSE(gup.ExecuteStringScript("x"));  // no interpreter

    ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL, nullptr);
    ip->ForceCompleteRedraw(TRUE);
    ip->ForceCompleteRedraw(TRUE);
    // SetUp zeroed both counters. They count separately: one RedrawViews call and two forced
    // complete redraws give 1 and 2.
    EXPECT_EQ(maxsdk::RedrawViewsCount(), 1);
    EXPECT_EQ(maxsdk::CompleteRedrawCount(), 2);
}

}  // namespace
