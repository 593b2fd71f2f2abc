// The scene listing: every node on its own block, names that cannot break a line, every user
// property line, and materials with their slots.
#include "ScenePrinter.h"

#include "HostActions.h"
#include "maxsdk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ScenePrinter : public ::testing::Test {
protected:
    void SetUp() override { maxsdk::actions::Reset(); }
    void TearDown() override { maxsdk::actions::Reset(); }

    INode* Make(SClass_ID super, DWORD classA, const char* name) {
        Interface* ip = GetCOREInterface();
        auto* obj = dynamic_cast<Object*>(ip->CreateInstance(super, Class_ID(classA, 0)));
        EXPECT_NE(obj, nullptr);
        INode* node = ip->CreateObjectNode(obj);
        node->SetName(name);
        return node;
    }
};

TEST_F(ScenePrinter, EmptySceneSaysSo) { EXPECT_EQ(maxhost::SceneText(), "scene: 0 nodes\n"); }

TEST_F(ScenePrinter, NodesHierarchySelectionPropertiesAndMaterials) {
    INode* rig = Make(HELPER_CLASS_ID, DUMMY_CLASS_ID, "Rig");
    INode* crate = Make(GEOMOBJECT_CLASS_ID, BOXOBJ_CLASS_ID, "line\nbreak \"quoted\" back\\slash");
    rig->AttachChild(crate);
    crate->SetNodeTM(0, TransMatrix(Point3(1.5f, -2, 0)));
    // The last line has no line end; a blank line in between is kept.
    crate->SetUserPropBuffer("FromVRMesh = C:\\m\\a.vrmesh1\r\n\r\nnote = x = y");
    MultiMtl* multi = NewDefaultMultiMtl();
    multi->SetName("Mix");
    multi->SetNumSubMtls(2);
    multi->SetSubMtlSlotName(0, "wood");
    multi->GetSubMtl(0)->SetName("Wood Mtl");
    multi->GetSubMtl(0)->SetDiffuse(Color(1, 0.5f, 0), 0);
    multi->SetSubMtl(1, nullptr);
    crate->SetMtl(multi);
    GetCOREInterface()->SelectNode(crate);

    std::string expected =
        "scene: 2 nodes\n"
        "node " +
        std::to_string(rig->GetHandle()) +
        " \"Rig\" Dummy parent root\n"
        "node " +
        std::to_string(crate->GetHandle()) + " \"line\\nbreak \\\"quoted\\\" back\\\\slash\" Box parent " +
        std::to_string(rig->GetHandle()) +
        " selected\n"
        "  tm: [1,0,0] [0,1,0] [0,0,1] [1.5,-2,0]\n"
        "  mesh: 8 verts 12 faces\n"
        "  material: \"Mix\" Multimaterial (2 slots)\n"
        "    slot 1 \"wood\": \"Wood Mtl\" Standardmaterial diffuse [1,0.5,0]\n"
        "    slot 2 \"\": none\n"
        "  prop: FromVRMesh = C:\\m\\a.vrmesh1\n"
        "  prop: \n"
        "  prop: note = x = y\n";
    EXPECT_EQ(maxhost::SceneText(), expected);
}

TEST_F(ScenePrinter, DeletedNodesAreGone) {
    INode* a = Make(GEOMOBJECT_CLASS_ID, BOXOBJ_CLASS_ID, "A");
    INode* b = Make(GEOMOBJECT_CLASS_ID, BOXOBJ_CLASS_ID, "B");
    GetCOREInterface()->DeleteNode(a);
    std::string text = maxhost::SceneText();
    EXPECT_EQ(text.find("\"A\""), std::string::npos) << text;
    EXPECT_NE(text.find("node " + std::to_string(b->GetHandle()) + " \"B\""), std::string::npos) << text;
    EXPECT_EQ(text.rfind("scene: 1 node\n", 0), 0u) << text;
}

}  // namespace
