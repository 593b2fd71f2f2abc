// Scene bindings: path names, node construction and properties, copies, handles, user
// properties, selection, materials and the host commands.
#include "ScriptFixture.h"

#include "maxsdk.h"
#include "vray.h"
#include "common/UniqueTemp.h"

namespace {

struct PathCase {
    const char* path;
    const char* found;  // name of the node found, or "undefined"
};

class PathName : public ScriptFixture, public ::testing::WithParamInterface<PathCase> {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        for (const char* name : {"Box01", "box02", "Bip01 L UpperArm", "what the *", "what the hell", "q?", "it's",
                                 "back\\slash", "two\nlines", "under_score", "Box01"})
            maxsdk::actions::CreateNode(new DummyObject)->SetName(name);
        // a child, found anywhere in the hierarchy
        INode* parent = GetCOREInterface()->GetINodeByName("box02");
        INode* child = maxsdk::actions::CreateNode(new DummyObject);
        child->SetName("Deep Child");
        parent->AttachChild(child);
    }
};

TEST_P(PathName, FindsTheFirstMatchingNode) {
    std::string text =
        std::string("p = ") + GetParam().path + "\nif p == undefined then print undefined else print p.name";
    std::string shown = Run(text);
    std::string expected =
        GetParam().found == std::string("undefined") ? "undefined\n" : "\"" + std::string(GetParam().found) + "\"\n";
    EXPECT_EQ(shown, expected) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Matching, PathName,
    ::testing::Values(PathCase{"$Box01", "Box01"}, PathCase{"$BOX01", "Box01"}, PathCase{"$box0?", "Box01"},
                      PathCase{"$*02", "box02"}, PathCase{"$Box03", "undefined"},
                      PathCase{"$'Bip01 L UpperArm'", "Bip01 L UpperArm"},
                      PathCase{"$Bip01_L_UpperArm", "Bip01 L UpperArm"}, PathCase{"$under_score", "under_score"},
                      PathCase{"$'under_score'", "under_score"}, PathCase{"$'under score'", "undefined"},
                      PathCase{"$'what the *'", "what the *"}, PathCase{"$'what the h*'", "what the hell"},
                      PathCase{"$'what the \\*'", "what the *"}, PathCase{"$'what the \\?ell'", "undefined"},
                      PathCase{"$'q\\?'", "q?"}, PathCase{"$'q?'", "q?"}, PathCase{"$'it\\'s'", "it's"},
                      PathCase{"$'back\\\\slash'", "back\\slash"}, PathCase{"$'two\\nlines'", "two\nlines"},
                      PathCase{"$'deep child'", "Deep Child"}, PathCase{"$'*'", "Box01"}));

TEST_F(ScriptFixture, NodeConstructorsTakePropertiesAsKeywords) {
    Run("b = Box name:\"Crate\" length:10 width:20 pos:[1,2,3]\nd = Dummy name:\"Helper\"");
    EXPECT_EQ(Eval("b.name"), "\"Crate\"");
    EXPECT_EQ(Eval("b.length"), "10.0");
    EXPECT_EQ(Eval("b.pos"), "[1,2,3]");
    EXPECT_EQ(Eval("classOf b"), "Box");
    EXPECT_EQ(Eval("classOf d == Dummy"), "true");
    EXPECT_EQ(Eval("objects.count"), "2");
    EXPECT_EQ(Eval("d.parent"), "undefined");
    Run("d.parent = b");
    EXPECT_EQ(Eval("d.parent.name"), "\"Crate\"");
    EXPECT_EQ(Eval("b.children.count"), "1");
    EXPECT_EQ(Run("Box nosuch:1", false).substr(0, 38), "-- Unknown property: \"nosuch\" in $Box:");
    EXPECT_EQ(Run("b.name = 5", false), "-- Unable to convert: 5 to type: String\n");
}

TEST_F(ScriptFixture, NodesAreFoundAgainByHandle) {
    Run("b = Box name:\"same\"\nc = Box name:\"same\"\nh = c.inode.handle");
    EXPECT_EQ(Eval("(maxOps.getNodeByHandle h) == c"), "true");
    EXPECT_EQ(Eval("(maxOps.getNodeByHandle h) == b"), "false");
    EXPECT_EQ(Eval("$same == b"), "true");  // a path name takes the first of equal names
    Run("delete c");
    EXPECT_EQ(Eval("maxOps.getNodeByHandle h"), "undefined");
    EXPECT_EQ(Eval("maxOps.getNodeByHandle -5"), "undefined");
    EXPECT_EQ(Eval("isDeleted c"), "true");
    EXPECT_EQ(Eval("c"), "<Deleted scene node>");
    EXPECT_EQ(Run("c.name", false), "-- Runtime error: Attempt to access deleted scene object\n");
}

TEST_F(ScriptFixture, UserPropertiesKeepTheirLines) {
    Run("b = Box()\nsetUserProp b \"FromVRMesh\" \"C:\\\\m\\\\a.vrmesh1\"\nsetUserProp b \"count\" 5");
    EXPECT_EQ(Eval("getUserProp b \"fromvrmesh\""), "\"C:\\m\\a.vrmesh1\"");
    EXPECT_EQ(Eval("getUserProp b \"count\""), "5");
    EXPECT_EQ(Eval("getUserProp b \"missing\""), "undefined");
    EXPECT_EQ(Eval("getUserPropBuffer b"), "\"FromVRMesh = C:\\m\\a.vrmesh1\r\ncount = 5\r\n\"");
    Run("setUserPropBuffer b \"a = 1\\r\\n\"");
    EXPECT_EQ(Eval("getUserProp b \"a\""), "1");
    // a key or value that would break the buffer's lines is refused, the buffer untouched
    EXPECT_NE(Run("setUserProp b \"x\\ny\" \"v\"", false).find("-- Runtime error:"), std::string::npos);
    EXPECT_EQ(Eval("getUserPropBuffer b"), "\"a = 1\r\n\"");
}

TEST_F(ScriptFixture, CopyClonesTheNodeWithItsUserProperties) {
    Run("b = Box name:\"orig\" height:7\nsetUserProp b \"FromVRMesh\" \"k1\"\nc = copy b");
    EXPECT_EQ(Eval("c == b"), "false");
    EXPECT_EQ(Eval("getUserProp c \"FromVRMesh\""), "\"k1\"");
    EXPECT_EQ(Eval("c.height"), "7.0");
    EXPECT_EQ(Eval("classOf c"), "Box");
    EXPECT_EQ(Eval("objects.count"), "2");
    Run("c.height = 1");
    EXPECT_EQ(Eval("b.height"), "7.0");  // a copy, not an instance
}

TEST_F(ScriptFixture, SelectionFunctions) {
    Run("a = Box name:\"a\"\nb = Box name:\"b\"\nc = Box name:\"c\"");
    Run("select a");
    EXPECT_EQ(Eval("selection.count"), "1");
    EXPECT_EQ(Eval("$.name"), "\"a\"");
    Run("selectMore #(b, c)");
    EXPECT_EQ(Eval("for n in selection collect n.name"), "#(\"a\", \"b\", \"c\")");
    Run("select b");
    EXPECT_EQ(Eval("for n in selection collect n.name"), "#(\"b\")");
    Run("clearSelection()");
    EXPECT_EQ(Eval("selection.count"), "0");
    Run("selectMore a; deselect a");
    EXPECT_EQ(Eval("selection.count"), "0");
    // one #selectionSetChanged per change, none when nothing changes
    Run("callbacks.addScript #selectionSetChanged \"print #changed\"");
    EXPECT_EQ(Run("select #(a, b)"), "#changed\n");
    EXPECT_EQ(Run("select #(a, b)"), "");
    EXPECT_EQ(Run("selectMore a"), "");
    EXPECT_EQ(Run("clearSelection()"), "#changed\n");
    Run("callbacks.removeScripts #selectionSetChanged");
    Run("max select all");
    EXPECT_EQ(Eval("selection.count"), "3");
    Run("max delete");
    EXPECT_EQ(Eval("objects.count"), "0");
    EXPECT_EQ(Eval("max undo"), "OK");  // nothing held to undo: no error
    EXPECT_EQ(Run("max frobnicate", false), "-- Type error: Call needs function or class, got: undefined\n");
}

TEST_F(ScriptFixture, ForLoopsSeeTheCollectionAsItWasWhenTheyStarted) {
    Run("for i = 1 to 3 do Box name:(\"n\" + i as string)");
    EXPECT_EQ(Eval("for o in objects collect o.name"), "#(\"n1\", \"n2\", \"n3\")");
    Run("for o in objects do delete o");
    EXPECT_EQ(Eval("objects.count"), "0");
}

TEST_F(ScriptFixture, SceneMaterialSlotNamesAreWritable) {
    MultiMtl* multi = NewDefaultMultiMtl();
    multi->SetName("N_multi");
    Run("b = Box()");
    INode* node = GetCOREInterface()->GetSelNodeCount() ? nullptr : maxsdk::AllNodes().front();
    node->SetMtl(multi);
    EXPECT_EQ(Eval("sceneMaterials.count"), "1");
    EXPECT_EQ(Eval("sceneMaterials[1].name"), "\"N_multi\"");
    Run("try(sceneMaterials[1].names[1] = \"Wood\")catch()\ntry(sceneMaterials[1].names[3] = \"Gl\\\"a\\\\ss\")catch()");
    EXPECT_EQ(std::string(multi->GetSubMtlSlotName(0).data()), "Wood");
    EXPECT_EQ(std::string(multi->GetSubMtlSlotName(2).data()), "Gl\"a\\ss");
    EXPECT_EQ(Eval("sceneMaterials[1].names[1]"), "\"Wood\"");
    // no such material or slot: the statement's own try swallows it, the run succeeds
    Run("try(sceneMaterials[2].names[1] = \"x\")catch()\ntry(sceneMaterials[1].names[99] = \"x\")catch()");
    EXPECT_EQ(Eval("b.material.name"), "\"N_multi\"");
}

TEST_F(ScriptFixture, SceneFilesRoundTrip) {
    std::string path = UniqueTempPath("maxscript-scene-test.max").string();
    Run("b = Box name:\"kept\"\nsetUserProp b \"k\" \"v\"");
    std::string esc;
    for (char c : path) esc += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_EQ(Eval("saveMaxFile \"" + esc + "\""), "true");
    Run("resetMaxFile #noPrompt");
    EXPECT_EQ(Eval("objects.count"), "0");
    EXPECT_EQ(Eval("loadMaxFile \"" + esc + "\""), "true");
    EXPECT_EQ(Eval("getUserProp $kept \"k\""), "\"v\"");
    EXPECT_EQ(Eval("mergeMaxFile \"" + esc + "\""), "true");
    EXPECT_EQ(Eval("objects.count"), "2");
    std::filesystem::remove(path);
    EXPECT_EQ(Eval("loadMaxFile \"" + esc + "\"").substr(0, 3), "-- ");
}

TEST_F(ScriptFixture, VRayNamesExistOnlyWithVRay) {
    ASSERT_TRUE(maxsdk::vray::IsEnabled());
    Run("p = VRayProxy name:\"px\"");
    EXPECT_EQ(Eval("classOf p"), "VRayProxy");
    EXPECT_EQ(Eval("p.filename"), "\"\"");
    EXPECT_EQ(Eval("p.display"), "0");
    Run("p.display = 1");
    EXPECT_EQ(Eval("p.display"), "1");
    EXPECT_EQ(Eval("classOf doVRayMeshExport"), "Primitive");
    EXPECT_EQ(Run("doVRayMeshExport 1", false), "-- Argument count error: doVRayMeshExport wanted 0, got 1\n");
    Run("kept = doVRayMeshExport");
    maxsdk::vray::SetEnabled(false);
    EXPECT_EQ(Run("VRayProxy()", false), "-- Type error: Call needs function or class, got: undefined\n");
    EXPECT_EQ(Eval("doVRayMeshExport"), "undefined");
    // A function kept from before fails as a plug-in's does once its plug-in is gone.
    EXPECT_EQ(Run("kept()", false),
              "-- Runtime error: The function doVRayMeshExport is no longer defined (its plug-in was unloaded)\n");
    maxsdk::vray::SetEnabled(true);
    EXPECT_EQ(Eval("kept()"), "false");  // V-Ray back: nothing is selected, so nothing is written
}

}  // namespace
