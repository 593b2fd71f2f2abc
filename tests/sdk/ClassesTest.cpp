// Objects made by class id, the class registry, materials and renderers.
#include "HostFixture.h"

#include "vray.h"

namespace {

using Classes = HostTest;

// A class is found by super class and both halves of its id together, so matching one of them is
// not enough. A miss gives null rather than some default object.
TEST_F(Classes, CreateInstanceMakesTheRegisteredClassOrNothing) {
    struct Case {
        SClass_ID super;
        Class_ID id;
        bool made;
    };
    const Case cases[] = {
        {GEOMOBJECT_CLASS_ID, Class_ID(TRIOBJ_CLASS_ID, 0), true},
        {GEOMOBJECT_CLASS_ID, Class_ID(BOXOBJ_CLASS_ID, 0), true},
        {HELPER_CLASS_ID, Class_ID(DUMMY_CLASS_ID, 0), true},
        {GEOMOBJECT_CLASS_ID, VRAYPROXY_CLASS_ID, true},
        {MATERIAL_CLASS_ID, VRAYMTL_CLASS_ID, true},
        {RENDERER_CLASS_ID, VRAYRENDERER_CLASS_ID, true},
        {MATERIAL_CLASS_ID, Class_ID(TRIOBJ_CLASS_ID, 0), false},  // right id, wrong super class
        {GEOMOBJECT_CLASS_ID, Class_ID(0x12345678, 0x9abcdef0), false},
        {GEOMOBJECT_CLASS_ID, Class_ID(0x6CF53873, 0), false},
    };
    for (const auto& c : cases) {
        Animatable* obj = ip->CreateInstance(c.super, c.id);
        EXPECT_EQ(obj != nullptr, c.made) << std::hex << c.id.PartA();
        if (obj) {
            EXPECT_EQ(obj->ClassID(), c.id);
            EXPECT_EQ(obj->SuperClassID(), c.super);
        }
    }
    // A new TriObject starts with an empty mesh, so callers have to set the vertex and face counts
    // before filling it.
    auto* tri = static_cast<TriObject*>(ip->CreateInstance(GEOMOBJECT_CLASS_ID, Class_ID(TRIOBJ_CLASS_ID, 0)));
    EXPECT_EQ(tri->GetMesh().getNumVerts(), 0);
    EXPECT_EQ(tri->GetMesh().getNumFaces(), 0);
}

// The switch reaches both creation by id and lookup by name, and it works at run time in both
// directions. It is turned on again before the end, and the last check shows that the classes
// return.
TEST_F(Classes, WithVRayOffItsClassesAreGone) {
    maxsdk::vray::SetEnabled(false);
    EXPECT_EQ(ip->CreateInstance(GEOMOBJECT_CLASS_ID, VRAYPROXY_CLASS_ID), nullptr);
    EXPECT_EQ(ip->CreateInstance(MATERIAL_CLASS_ID, VRAYMTL_CLASS_ID), nullptr);
    EXPECT_EQ(ip->CreateInstance(RENDERER_CLASS_ID, VRAYRENDERER_CLASS_ID), nullptr);
    EXPECT_EQ(maxsdk::FindClassByName("VRayProxy"), nullptr);
    // A built-in class is still found, so the nulls above come from the switch and not from an
    // empty registry.
    EXPECT_NE(maxsdk::FindClassByName("box"), nullptr);
    maxsdk::vray::SetEnabled(true);
    EXPECT_NE(maxsdk::FindClassByName("vrayproxy"), nullptr);
}

// Both nodes refer to the same object, and the number in the name counts up per node: Box001, then
// Box002. Deleting the first node leaves the object usable, since a third node is then made from
// it.
TEST_F(Classes, NodesGetUniqueHandlesAndNamesFromTheirClass) {
    auto* box = static_cast<Object*>(ip->CreateInstance(GEOMOBJECT_CLASS_ID, Class_ID(BOXOBJ_CLASS_ID, 0)));
    INode* n1 = ip->CreateObjectNode(box);
    INode* n2 = ip->CreateObjectNode(box);
    EXPECT_NE(n1->GetHandle(), n2->GetHandle());
    EXPECT_STREQ(n1->GetName(), "Box001");
    EXPECT_STREQ(n2->GetName(), "Box002");
    EXPECT_EQ(n1->GetObjectRef(), box);
    EXPECT_EQ(ip->GetINodeByHandle(n2->GetHandle()), n2);
    const ULONG gone = n1->GetHandle();
    ip->DeleteNode(n1);
    EXPECT_EQ(ip->GetINodeByHandle(gone), nullptr);
    INode* n3 = ip->CreateObjectNode(box);
    EXPECT_GT(n3->GetHandle(), n2->GetHandle());  // handles are never reused
}

// Handles must not be treated as positions in the node list. With nodes 1 and 3 of six gone, the
// survivors 2, 4 and 5 move down, and a lookup by old position would return a neighbour or
// nothing.
TEST_F(Classes, HandlesFindTheirNodesAfterDeletedNodesAreReleased) {
    auto* box = static_cast<Object*>(ip->CreateInstance(GEOMOBJECT_CLASS_ID, Class_ID(BOXOBJ_CLASS_ID, 0)));
    std::vector<INode*> made;
    for (int i = 0; i < 6; ++i) made.push_back(ip->CreateObjectNode(box));
    // The handle is read first because the deleted node must not be touched once its memory is
    // released.
    const ULONG gone = made[1]->GetHandle();
    ip->DeleteNode(made[1]);
    ip->DeleteNode(made[3]);
    maxsdk::ReleaseUnusedMemory();  // the node list closes up behind the deleted nodes
    EXPECT_EQ(ip->GetINodeByHandle(gone), nullptr);
    for (int i : {0, 2, 4, 5}) EXPECT_EQ(ip->GetINodeByHandle(made[i]->GetHandle()), made[i]) << i;
    INode* later = ip->CreateObjectNode(box);
    EXPECT_EQ(ip->GetINodeByHandle(later->GetHandle()), later);
    // A handle that has not been given out yet must find nothing, not the last node in the list.
    EXPECT_EQ(ip->GetINodeByHandle(later->GetHandle() + 1), nullptr);
}

// Trailing digits are cut off to get the base, and the clone takes the number after the highest
// one in use for that base, padded to three digits. Rock041 gives base Rock and highest number 41,
// so both Rock and Rock041 yield Rock042, not Rock001. An empty name has an empty base and yields
// 001.
TEST_F(Classes, ClonesAreNamedAfterTheOriginalWithTheNextFreeNumber) {
    MakeNode("Box001");
    MakeNode("Box007x");  // not a number after the base
    MakeNode("sample2");
    MakeNode("Rock041");
    const struct {
        const char* original;
        const char* clone;
    } cases[] = {
        {"Crate", "Crate001"}, {"Box001", "Box002"},   {"sample2", "sample003"},
        {"Rock", "Rock042"},   {"Rock041", "Rock042"}, {"", "001"},
    };
    for (const auto& c : cases) EXPECT_EQ(maxsdk::CloneNodeName(c.original), c.clone) << c.original;

    INode* crate = MakeNode("Crate");
    maxsdk::actions::SelectNodes({crate});
    const std::vector<INode*> copies = maxsdk::actions::CloneSelection();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_STREQ(copies[0]->GetName(), "Crate001");
    // Crate001 now exists, so whether the original or its copy is selected, the base is Crate and
    // the next number is 2.
    EXPECT_STREQ(maxsdk::actions::CloneSelection()[0]->GetName(), "Crate002");
}

TEST_F(Classes, HierarchyKeepsWorldTransformsAndDeletingAParentKeepsItsChildren) {
    INode* parent = MakeNode("parent");
    INode* child = MakeNode("child");
    INode* grandchild = MakeNode("grandchild");
    parent->SetNodeTM(0, TransMatrix(Point3(10, 0, 0)));
    child->SetNodeTM(0, TransMatrix(Point3(0, 5, 0)));
    // Attaching keeps the child's world position: at (0, 5, 0) under a parent at (10, 0, 0), its
    // offset from the parent becomes (-10, 5, 0). Moving the parent to x = 20 therefore puts it at
    // (10, 5, 0).
    parent->AttachChild(child);
    child->AttachChild(grandchild);
    grandchild->AttachChild(parent);  // a cycle is refused
    EXPECT_TRUE(parent->GetParentNode()->IsRootNode());
    EXPECT_EQ(child->GetNodeTM(0).GetTrans(), Point3(0, 5, 0));
    parent->SetNodeTM(0, TransMatrix(Point3(20, 0, 0)));
    EXPECT_EQ(child->GetNodeTM(0).GetTrans(), Point3(10, 5, 0));  // children follow
    EXPECT_EQ(grandchild->GetParentNode(), child);
    // Parents are listed before their children, and the root node is not in the list.
    EXPECT_EQ(maxsdk::AllNodes(), (std::vector<INode*>{parent, child, grandchild}));
    ip->DeleteNode(parent);
    EXPECT_EQ(child->GetParentNode(), ip->GetRootNode());
    EXPECT_EQ(child->GetNodeTM(0).GetTrans(), Point3(10, 5, 0));
    EXPECT_EQ(grandchild->GetParentNode(), child);
    // An index past the last child gives null instead of reading out of range.
    EXPECT_EQ(ip->GetRootNode()->GetChildNode(5), nullptr);
}

// One starting node plus 200000 parents makes a single chain of 200001 levels. Listing and
// clearing it with one recursive call per level could exhaust the stack, so those walks have to be
// iterative.
TEST_F(Classes, AHierarchyDeeperThanTheStackIsWalkedAndCleared) {
    maxsdk::SetScriptEngine(nullptr);
    auto* dummy = static_cast<Object*>(ip->CreateInstance(HELPER_CLASS_ID, Class_ID(DUMMY_CLASS_ID, 0)));
    // Built from the bottom up: each new node becomes the parent of the chain so far, so every
    // link is made between two top-level nodes.
    INode* last = ip->CreateObjectNode(dummy);
    INode* head = last;
    for (int i = 0; i < 200000; ++i) {
        INode* n = ip->CreateObjectNode(dummy);
        n->AttachChild(head, 0);
        head = n;
    }
    EXPECT_EQ(maxsdk::AllNodes().size(), 200001u);
    EXPECT_EQ(maxsdk::AllNodes().back(), last);
    EXPECT_EQ(ip->GetINodeByHandle(last->GetHandle()), last);
    maxsdk::actions::New();
    // The pointer is still read after the scene is cleared, so these checks must stay ahead of
    // ReleaseUnusedMemory.
    EXPECT_TRUE(last->IsDeleted());
    EXPECT_EQ(ip->GetINodeByHandle(last->GetHandle()), nullptr);
    maxsdk::ReleaseUnusedMemory();
}

TEST_F(Classes, MaterialsAndTheSceneLibrary) {
    MultiMtl* multi = NewDefaultMultiMtl();
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->NumSubMtls(), 10);
    multi->SetName("chair1_material");
    multi->SetNumSubMtls(3);
    EXPECT_EQ(multi->NumSubMtls(), 3);
    auto* sub = static_cast<Mtl*>(ip->CreateInstance(MATERIAL_CLASS_ID, VRAYMTL_CLASS_ID));
    sub->SetDiffuse(Color(1 / 255.0f, 0, 0.5f), ip->GetTime());
    // Slots count from 0, so 2 is the last of the three.
    multi->SetSubMtl(2, sub);
    multi->SetSubMtl(3, sub);  // beyond the slots: ignored
    multi->SetSubMtl(-1, sub);
    EXPECT_EQ(multi->GetSubMtl(2), sub);
    EXPECT_EQ(multi->GetSubMtl(3), nullptr);
    EXPECT_EQ(sub->GetDiffuse(), Color(1 / 255.0f, 0, 0.5f));
    multi->SetMtlFlag(0x100008, TRUE);
    EXPECT_EQ(multi->GetMtlFlags(), 0x100008u);

    // MAXScript's sceneMaterials[k].names[i] = ... goes through the names property.
    ASSERT_EQ(multi->SetProperty("NAMES", std::vector<std::string>{"Wood", "Gl\"ass"}), maxsdk::PropertyStatus::Ok);
    EXPECT_STREQ(multi->GetSubMtlSlotName(1).data(), "Gl\"ass");
    EXPECT_STREQ(multi->GetSubMtlSlotName(2).data(), "");
    EXPECT_EQ(multi->SetProperty("names", std::vector<std::string>(4, "x")), maxsdk::PropertyStatus::BadValue);

    MtlBaseLib* lib = ip->GetSceneMtls();
    // The count is compared with its starting value, so the test does not depend on what the
    // library already holds. Assigning sub and then multi adds two entries; giving multi to the
    // first node as well adds none, and sub stays listed although no node uses it any more.
    const int before = lib->Count();
    INode* a = MakeNode("a");
    INode* b = MakeNode("b");
    a->SetMtl(sub);
    b->SetMtl(multi);
    a->SetMtl(multi);  // already in the library: stays where it is
    EXPECT_EQ(lib->Count(), before + 2);
    EXPECT_EQ((*lib)[lib->Count() - 1], multi);
    EXPECT_EQ(a->GetMtl(), multi);
}

// Assigning the current renderer leaves the draft role on the original, so each role has to be set
// by its own call. Reset brings back the very same original object, not a new one of its class.
TEST_F(Classes, RenderersAreAssignedPerRoleAndResetRestoresTheDefault) {
    Renderer* original = ip->GetCurrentRenderer();
    ASSERT_NE(original, nullptr);
    EXPECT_NE(original->ClassID(), VRAYRENDERER_CLASS_ID);
    auto* vray = static_cast<Renderer*>(ip->CreateInstance(RENDERER_CLASS_ID, VRAYRENDERER_CLASS_ID));
    ip->AssignCurRenderer(vray);
    ip->AssignMEditRenderer(vray);
    EXPECT_EQ(ip->GetCurrentRenderer(), vray);
    EXPECT_EQ(ip->GetMEditRenderer(), vray);
    EXPECT_EQ(ip->GetDraftRenderer(), original);
    ip->AssignDraftRenderer(vray);
    ip->AssignProductionRenderer(vray);
    EXPECT_EQ(ip->GetProductionRenderer(), vray);
    maxsdk::actions::Reset();
    EXPECT_EQ(ip->GetCurrentRenderer(), original);
}

TEST_F(Classes, ViewportsGiveTheirKindAndTransform) {
    maxsdk::SetActiveView(maxsdk::ViewKind::Front);
    ViewExp* vp = ip->GetActiveViewport();
    ASSERT_NE(vp, nullptr);
    EXPECT_FALSE(vp->IsPerspView());
    Matrix3 tm;
    vp->GetAffineTM(tm);
    // Front view: world up (Z) is screen up (Y).
    EXPECT_TRUE((Point3(0, 0, 1) * tm == Point3(0, 1, 0)));
    // Every viewport obtained must be handed back with ReleaseViewport, and the held count shows
    // whether that happened. With no active view the result is null and there is nothing to
    // release.
    EXPECT_EQ(maxsdk::ViewportsHeld(), 1);
    ip->ReleaseViewport(vp);
    EXPECT_EQ(maxsdk::ViewportsHeld(), 0);
    maxsdk::SetActiveView(maxsdk::ViewKind::Perspective);
    vp = ip->GetActiveViewport();
    EXPECT_TRUE(vp->IsPerspView());
    ip->ReleaseViewport(vp);
    maxsdk::SetActiveView(maxsdk::ViewKind::None);
    EXPECT_EQ(ip->GetActiveViewport(), nullptr);
}

TEST_F(Classes, HostFoldersComeFromTheHostProgram) {
    maxsdk::SetHostDir(APP_STARTUPSCRIPTS_DIR, "/tmp/startup");
    EXPECT_STREQ(ip->GetDir(APP_STARTUPSCRIPTS_DIR), "/tmp/startup");
    // A folder id that was not set gives an empty string rather than null, so the result can be
    // used as text without a check.
    EXPECT_STREQ(ip->GetDir(99), "");
}

}  // namespace
