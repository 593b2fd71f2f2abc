// World transforms: each node's local transform carried by its ancestors', kept until a
// transform or link above it changes, right however deep the hierarchy.
#include "HostFixture.h"

namespace {

using NodeTransform = HostTest;

// Integer steps stay exact in floats, so deep chains can be checked for equality.
TEST_F(NodeTransform, DeepChainsAreRightAndFollowEveryChange) {
    const int depth = 40000;
    std::vector<INode*> chain;
    for (int i = 0; i < depth; ++i) {
        INode* n = MakeNode("link");
        if (!chain.empty()) chain.back()->AttachChild(n, 0);
        n->SetNodeTM(0, TransMatrix(Point3(static_cast<float>(i + 1), 0, 1)));  // world position
        chain.push_back(n);
    }
    // Reading the chain bottom-up and top-down gives what was set.
    for (int i = depth - 1; i >= 0; i -= 9973)
        EXPECT_TRUE(chain[i]->GetNodeTM(0).Equals(TransMatrix(Point3(float(i + 1), 0, 1)), 0)) << i;
    for (int i = 0; i < depth; ++i) ASSERT_EQ(chain[i]->GetNodeTM(0).GetTrans(), Point3(float(i + 1), 0, 1)) << i;

    // Moving a node carries everything under it, and nothing above.
    chain[100]->SetNodeTM(0, TransMatrix(Point3(101, 5, 1)));
    EXPECT_EQ(chain[99]->GetNodeTM(0).GetTrans(), Point3(100, 0, 1));
    EXPECT_EQ(chain[100]->GetNodeTM(0).GetTrans(), Point3(101, 5, 1));
    EXPECT_EQ(chain[depth - 1]->GetNodeTM(0).GetTrans(), Point3(float(depth), 5, 1));

    // Re-linking without keeping the transform: the local one now rides on the new parent.
    GetCOREInterface()->GetRootNode()->AttachChild(chain[20000], 1);  // kept: still where it was
    EXPECT_EQ(chain[20000]->GetNodeTM(0).GetTrans(), Point3(20001, 5, 1));
    EXPECT_EQ(chain[depth - 1]->GetNodeTM(0).GetTrans(), Point3(float(depth), 5, 1));
    chain[5]->AttachChild(chain[20000], 0);
    EXPECT_TRUE(chain[20000]->GetNodeTM(0).Equals(TransMatrix(Point3(20001, 5, 1)) * chain[5]->GetNodeTM(0), 0));
    EXPECT_EQ(chain[20001]->GetNodeTM(0).GetTrans(), Point3(20001 + 1 + 6, 5 + 0, 2));

    // Deleting a node leaves its children where they were, under the root.
    const Point3 before = chain[10]->GetNodeTM(0).GetTrans();
    GetCOREInterface()->DeleteNode(chain[9]);
    EXPECT_TRUE(chain[10]->GetParentNode()->IsRootNode());
    EXPECT_EQ(chain[10]->GetNodeTM(0).GetTrans(), before);
    EXPECT_EQ(chain[11]->GetNodeTM(0).GetTrans(), Point3(12, 0, 1));
}

TEST_F(NodeTransform, RotationsAndScalesComposeAsTheirProduct) {
    INode* a = MakeNode("a");
    INode* b = MakeNode("b");
    INode* c = MakeNode("c");
    a->AttachChild(b, 0);
    b->AttachChild(c, 0);
    const Matrix3 la = RotateZMatrix(0.5f) * TransMatrix(Point3(3, 0, 0));
    const Matrix3 lb = RotateXMatrix(1.25f) * TransMatrix(Point3(0, 2, 0));
    const Matrix3 lc(Point3(2, 0, 0), Point3(0, 2, 0), Point3(0, 0, 2), Point3(0, 0, 7));
    a->SetNodeTM(0, la);
    b->SetNodeTM(0, lb * la);
    c->SetNodeTM(0, lc * lb * la);
    EXPECT_TRUE(c->GetNodeTM(0).Equals(lc * lb * la, 1e-4f));
    // A change above c shows in c at once.
    a->SetNodeTM(0, TransMatrix(Point3(0, 0, 0)));
    EXPECT_TRUE(c->GetNodeTM(0).Equals(lc * lb, 1e-4f));
}

}  // namespace
