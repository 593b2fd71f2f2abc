// Mesh access functions on a mesh built here, so that every stored field is known: indices from
// 1, material ids one above the stored ones, smoothing groups as 32-bit integers, edge flags.
#include "ScriptFixture.h"

#include "maxsdk.h"

namespace {

class MeshAccess : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        auto* tri = new TriObject;
        Mesh& m = tri->GetMesh();
        m.setNumVerts(4);
        for (int i = 0; i < 4; ++i) m.setVert(i, float(i), float(10 * i), -0.5f);
        m.setNumFaces(2);
        m.faces[0].setVerts(0, 1, 2);
        m.faces[0].setSmGroup(0x80000001u);  // groups 1 and 32
        m.faces[0].setMatID(0xFFFF);
        m.faces[0].setEdgeVisFlags(1, 0, 1);
        m.faces[1].setVerts(3, 2, 1);
        m.faces[1].setSmGroup(0);
        m.faces[1].setMatID(0);
        m.faces[1].setEdgeVisFlags(0, 1, 0);
        maxsdk::actions::CreateNode(tri)->SetName("Shape");
        auto* empty = new TriObject;
        maxsdk::actions::CreateNode(empty)->SetName("Empty");
    }
};

TEST_F(MeshAccess, ReadsEveryStoredFieldCountingFromOne) {
    struct Case {
        const char* expr;
        const char* value;
    };
    for (const Case& c : {Case{"getNumVerts $Shape", "4"}, Case{"getNumFaces $Shape.mesh", "2"},
                          Case{"$Shape.numVerts", "4"}, Case{"$Shape.mesh.numFaces", "2"},
                          Case{"getVert $Shape 1", "[0,0,-0.5]"}, Case{"getVert $Shape.mesh 4", "[3,30,-0.5]"},
                          Case{"getFace $Shape 1", "[1,2,3]"}, Case{"getFace $Shape 2", "[4,3,2]"},
                          Case{"getFaceMatID $Shape 1", "65536"}, Case{"getFaceMatID $Shape 2", "1"},
                          Case{"getFaceSmoothGroup $Shape 1", "-2147483647"}, Case{"getFaceSmoothGroup $Shape 2", "0"},
                          Case{"getEdgeVis $Shape 1 1", "true"}, Case{"getEdgeVis $Shape 1 2", "false"},
                          Case{"getEdgeVis $Shape 1 3", "true"}, Case{"getEdgeVis $Shape 2 2", "true"},
                          Case{"getVert $Shape 2.0", "[1,10,-0.5]"}, Case{"getNumFaces $Empty", "0"}})
        EXPECT_EQ(Eval(c.expr), c.value) << c.expr;
}

TEST_F(MeshAccess, IndexOutsideTheMeshIsAnErrorNamingFunctionAndIndex) {
    struct Case {
        const char* expr;
        const char* error;
    };
    for (const Case& c :
         {Case{"getVert $Shape 5", "-- Runtime error: getVert: vertex index out of range: 5 (the mesh has 4 vertices)"},
          Case{"getVert $Empty 1", "-- Runtime error: getVert: vertex index out of range: 1 (the mesh has 0 vertices)"},
          Case{"getFace $Shape 0", "-- Runtime error: getFace: face index out of range: 0 (the mesh has 2 faces)"},
          Case{"getFaceMatID $Shape 3",
               "-- Runtime error: getFaceMatID: face index out of range: 3 (the mesh has 2 faces)"},
          Case{"getFaceSmoothGroup $Shape 4294967297",
               "-- Runtime error: getFaceSmoothGroup: face index out of range: 4294967297 (the mesh has 2 faces)"},
          Case{"getEdgeVis $Shape 3 1",
               "-- Runtime error: getEdgeVis: face index out of range: 3 (the mesh has 2 faces)"},
          Case{"getEdgeVis $Shape 1 -1", "-- Runtime error: getEdgeVis: edge index out of range: -1 (1 to 3)"},
          Case{"getFace $Shape 1e300", "-- Unable to convert: 1e+300 to type: Integer"},
          Case{"getNumVerts \"Shape\"", "-- Unable to convert: \"Shape\" to type: Mesh"},
          Case{"getEdgeVis $Shape 1", "-- Argument count error: getEdgeVis wanted 3, got 2"}}) {
        std::string shown = Run(std::string("try (") + c.expr + ") catch (format \"%\\n\" (getCurrentException()))");
        EXPECT_EQ(shown, std::string(c.error) + "\n") << c.expr;
    }
}

TEST_F(MeshAccess, TriMeshReadsTheNodeItCameFrom) {
    Run("m = $Shape.mesh\nbox1 = Box()\nb = box1.mesh\n$Shape.name = \"Renamed\"");
    EXPECT_EQ(Eval("getVert m 4"), "[3,30,-0.5]");
    EXPECT_EQ(Eval("getNumFaces b"), "12");
    EXPECT_EQ(Eval("m == $Renamed.mesh"), "true");
    Run("delete $Renamed");
    EXPECT_EQ(Run("getNumVerts m", false), "-- Runtime error: Attempt to access deleted scene object\n");
}

// Calls that are not for this class of object keep MAXScript's own error.
TEST_F(MeshAccess, ObjectsWithoutATriangleMeshHaveNoMeshProperties) {
    Run("d = Dummy()");
    EXPECT_EQ(Run("d.numVerts", false).rfind("-- Unknown property: \"numverts\" in $Dummy:", 0), 0u);
    EXPECT_EQ(Run("d.mesh", false).rfind("-- Unknown property: \"mesh\" in $Dummy:", 0), 0u);
}

}  // namespace
