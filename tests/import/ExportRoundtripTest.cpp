// V-Ray's mesh export and the mesh import close the loop: the geometry comes back as it was.
#include <gtest/gtest.h>

#include "HostFixture.h"
#include "import/MeshImport.h"
#include "gateway/ModuleState.h"
#include "vray.h"

namespace KRV {
namespace {

using namespace importtest;

class ExportRoundTripTest : public HostTest {};

TEST_F(ExportRoundTripTest, ExportedMeshImportsBackWithTheSameGeometry) {
    auto* object =
        dynamic_cast<TriObject*>(GetCOREInterface()->CreateInstance(GEOMOBJECT_CLASS_ID, Class_ID(TRIOBJ_CLASS_ID, 0)));
    ASSERT_NE(object, nullptr);
    Mesh& source = object->GetMesh();
    const int numVerts = 40, numFaces = 60;
    source.setNumVerts(numVerts);
    for (int i = 0; i < numVerts; ++i) source.setVert(i, float(i) * 0.25f, float(i * i % 17) - 8.5f, -float(i) / 3.0f);
    source.setNumFaces(numFaces);
    for (int f = 0; f < numFaces; ++f) {
        Face& face = source.faces[f];
        face.setVerts(DWORD(f % numVerts), DWORD((f * 7 + 1) % numVerts), DWORD((f * 13 + 2) % numVerts));
        face.setSmGroup(DWORD(1u << (f % 32)));
        face.setEdgeVisFlags(1, 1, 1);
        face.setMatID(MtlID(f % 4));
    }
    INode* original = GetCOREInterface()->CreateObjectNode(object);
    ASSERT_NE(original, nullptr);

    const std::string path = dir.File("exported.vrmesh");
    std::string error;
    ASSERT_TRUE(maxsdk::vray::ExportMeshFile({original}, path, &error)) << error;

    GenerateMaterials = true;
    ASSERT_TRUE(ImportAsMesh(path.c_str()));
    INode* imported = SceneNodes().back();
    ASSERT_NE(imported, original);
    auto* back = dynamic_cast<TriObject*>(imported->GetObjectRef());
    ASSERT_NE(back, nullptr);
    const Mesh& mesh = back->GetMesh();
    ASSERT_EQ(mesh.getNumVerts(), numVerts);
    ASSERT_EQ(mesh.getNumFaces(), numFaces);
    for (int i = 0; i < numVerts; ++i) EXPECT_EQ(mesh.getVert(i), source.getVert(i)) << i;
    for (int f = 0; f < numFaces; ++f) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(mesh.faces[f].v[c], source.faces[f].v[c]) << f;
        EXPECT_EQ(mesh.faces[f].getSmGroup(), source.faces[f].getSmGroup()) << f;
        EXPECT_EQ(mesh.faces[f].getMatID(), source.faces[f].getMatID()) << f;
        EXPECT_EQ(mesh.faces[f].flags & EDGE_ALL, unsigned(EDGE_ALL)) << f;
    }
    // Four ids: a multi/sub-object material with four slots.
    auto* multi = dynamic_cast<MultiMtl*>(imported->GetMtl());
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->NumSubMtls(), 4);
}

}  // namespace
}  // namespace KRV
