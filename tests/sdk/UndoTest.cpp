// Undo entries made with theHold, and the host's undo and redo of selection changes.
#include "HostFixture.h"

namespace {

using Undo = HostTest;

std::vector<ULONG> Selection() {
    std::vector<ULONG> out;
    for (int i = 0; i < GetCOREInterface()->GetSelNodeCount(); ++i)
        out.push_back(GetCOREInterface()->GetSelNode(i)->GetHandle());
    return out;
}

TEST_F(Undo, SelectionPushedUnderHoldIsUndoneAndRedoneStepByStep) {
    INode* a = MakeNode("a");
    INode* b = MakeNode("b");
    INode* c = MakeNode("c");
    ip->SelectNode(c);  // not held: no entry
    // As the dialog pushes its list selection: one named entry per node.
    bool clear = true;
    for (INode* n : {a, b}) {
        theHold.Begin();
        ip->SelectNode(n, clear ? 1 : 0);
        theHold.Accept("Select");
        clear = false;
    }
    EXPECT_EQ(maxsdk::UndoEntryNames(), (std::vector<std::string>{"Select", "Select"}));
    EXPECT_EQ(Selection(), (std::vector<ULONG>{a->GetHandle(), b->GetHandle()}));

    engine.events.clear();
    ASSERT_TRUE(maxsdk::actions::Undo());
    EXPECT_EQ(Selection(), std::vector<ULONG>{a->GetHandle()});
    ASSERT_TRUE(maxsdk::actions::Undo());
    EXPECT_EQ(Selection(), std::vector<ULONG>{c->GetHandle()});
    EXPECT_FALSE(maxsdk::actions::Undo());
    EXPECT_EQ(maxsdk::RedoEntryNames().size(), 2u);
    ASSERT_TRUE(maxsdk::actions::Redo());
    EXPECT_EQ(Selection(), std::vector<ULONG>{a->GetHandle()});
    EXPECT_EQ(engine.events, (std::vector<std::string>{"sceneUndo", "sceneUndo", "sceneRedo"}));

    // A new entry drops what could be redone.
    theHold.Begin();
    ip->SelectNode(c);
    theHold.Accept("Select");
    EXPECT_TRUE(maxsdk::RedoEntryNames().empty());
}

TEST_F(Undo, CancelRestoresAndNestedAcceptsMakeOneEntry) {
    INode* a = MakeNode("a");
    INode* b = MakeNode("b");
    ip->SelectNode(a);
    theHold.Begin();
    ip->SelectNode(b);
    theHold.Cancel();
    EXPECT_EQ(Selection(), std::vector<ULONG>{a->GetHandle()});
    EXPECT_TRUE(maxsdk::UndoEntryNames().empty());
    EXPECT_FALSE(theHold.Holding());

    theHold.Begin();
    theHold.Begin();
    ip->SelectNode(b);
    theHold.Accept("inner");
    EXPECT_TRUE(theHold.Holding());
    theHold.Accept("outer");
    EXPECT_EQ(maxsdk::UndoEntryNames(), std::vector<std::string>{"outer"});
    maxsdk::actions::Undo();
    EXPECT_EQ(Selection(), std::vector<ULONG>{a->GetHandle()});
}

TEST_F(Undo, UndoSkipsNodesDeletedSinceAndStacksEmptyOnNew) {
    INode* a = MakeNode("a");
    INode* b = MakeNode("b");
    ip->SelectNode(a);
    ip->SelectNode(b, 0);
    theHold.Begin();
    ip->ClearNodeSelection();
    theHold.Accept("Select");
    ip->DeleteNode(a);
    maxsdk::actions::Undo();
    EXPECT_EQ(Selection(), std::vector<ULONG>{b->GetHandle()});
    maxsdk::actions::New();
    EXPECT_TRUE(maxsdk::UndoEntryNames().empty());
    EXPECT_TRUE(maxsdk::RedoEntryNames().empty());
}

}  // namespace
