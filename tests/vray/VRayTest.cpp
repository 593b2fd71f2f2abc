// V-Ray stand-in: proxy properties and preview extent, and the mesh export read back through
// the mesh file reader.
#include "../sdk/HostFixture.h"
#include "vray.h"

#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "SceneFile.h"

using meshfile::MeshBox;
using meshfile::MeshChannel;
using meshfile::MeshVoxel;
using meshfile::VOXEL_FLAG_GEOMETRY;
using meshfile::VOXEL_FLAG_PREVIEW;
using meshfile::VoxelMesh;
using meshfile::VoxelMeshFile;

namespace {

// Small scenes built in code go through the exporter, and the written file is opened again with
// the mesh file reader, so that channels, voxel flags and boxes can be compared with numbers
// worked out by hand. MeshNode supplies a quad for these scenes, and Words and Floats copy a
// voxel's channel into a vector for the comparison. The proxy tests go the other way: a proxy gets
// a file name, or a voxel mesh held in memory, and its load error, extent and counts are checked.
// Refusals are checked by their message as well as by the result.
class VRay : public HostTest {
protected:
    std::string Temp(const char* name) { return ::testing::TempDir() + name; }

    // A two-triangle quad at height z, material ids 0 and 1.
    INode* MeshNode(float z, const Matrix3& tm = Matrix3()) {
        auto* tri = static_cast<TriObject*>(ip->CreateInstance(GEOMOBJECT_CLASS_ID, Class_ID(TRIOBJ_CLASS_ID, 0)));
        Mesh& m = tri->mesh;
        m.setNumVerts(4);
        m.setVert(0, 0, 0, z);
        m.setVert(1, 2, 0, z);
        m.setVert(2, 2, 3, z);
        m.setVert(3, 0, 3, z);
        m.setNumFaces(2);
        m.faces[0].setVerts(0, 1, 2);
        m.faces[1].setVerts(2, 3, 0);
        for (int i = 0; i < 2; ++i) {
            // The two faces differ in smoothing group (1 and 2) and material id (0 and 1), so a
            // mix-up of faces shows in the exported face data. Visibility 1, 1, 0 hides the edge
            // from the third vertex back to the first, the diagonal that both triangles share.
            m.faces[i].setSmGroup(1u << i);
            m.faces[i].setEdgeVisFlags(1, 1, 0);
            m.faces[i].setMatID(MtlID(i));
        }
        INode* n = ip->CreateObjectNode(tri);
        n->SetNodeTM(0, tm);
        return n;
    }

    // A null channel gives an empty vector, so a missing channel fails the comparison instead of
    // crashing the test. The bytes are copied because the channel's data comes as an untyped
    // pointer; a size that is not a multiple of 4 loses its last bytes.
    static std::vector<uint32_t> Words(const MeshChannel* c) {
        std::vector<uint32_t> out(c ? c->GetDataSize() / 4 : 0);
        if (!out.empty()) std::memcpy(out.data(), c->GetData(), out.size() * 4);
        return out;
    }
    static std::vector<float> Floats(const MeshChannel* c) {
        std::vector<float> out(c ? c->GetDataSize() / 4 : 0);
        if (!out.empty()) std::memcpy(out.data(), c->GetData(), out.size() * 4);
        return out;
    }
};

TEST_F(VRay, ExportWritesOneGeometryVoxelPerNodeInWorldSpaceAndAPreview) {
    INode* a = MeshNode(0);
    // The transform moves this quad by 10 in x only, so world-space output is told apart from
    // object-space output: corner (2, 3, 1) must come back as (12, 3, 1).
    INode* b = MeshNode(1, TransMatrix(Point3(10, 0, 0)));
    MultiMtl* multi = NewDefaultMultiMtl();
    multi->SetNumSubMtls(2);
    multi->SetSubMtlSlotName(0, "Wood");
    multi->SetSubMtlSlotName(1, std::string(300, 'n'));  // longer than a name field
    a->SetMtl(multi);
    const std::string path = Temp("vray_export.vrmesh");
    std::string error;
    ASSERT_TRUE(maxsdk::vray::ExportMeshFile({a, b}, path, &error)) << error;

    VoxelMeshFile file;
    ASSERT_TRUE(file.Open(path.c_str())) << file.GetOpenErrorText();
    ASSERT_EQ(file.GetNumVoxels(), 3);
    EXPECT_EQ(file.GetVoxelFlags(0), VOXEL_FLAG_GEOMETRY);
    EXPECT_EQ(file.GetVoxelFlags(1), VOXEL_FLAG_GEOMETRY);
    EXPECT_EQ(file.GetVoxelFlags(2), VOXEL_FLAG_PREVIEW);

    MeshVoxel* v1 = file.GetVoxel(1);
    ASSERT_NE(v1, nullptr);
    EXPECT_EQ(Floats(v1->GetChannel(0)), (std::vector<float>{10, 0, 1, 12, 0, 1, 12, 3, 1, 10, 3, 1}));
    EXPECT_EQ(Words(v1->GetChannel(1)), (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
    // Three words per face: smoothing group, edge visibility bits, material id. Visibility 1, 1, 0
    // becomes 1 + 2 = 3, so face 0 is 1, 3, 0 and face 1, with group 1 << 1, is 2, 3, 1.
    EXPECT_EQ(Words(v1->GetChannel(6)), (std::vector<uint32_t>{1, 3, 0, 2, 3, 1}));
    EXPECT_EQ(v1->GetChannel(7), nullptr);  // no material on that node
    file.ReleaseVoxel(v1);

    MeshVoxel* v0 = file.GetVoxel(0);
    const MeshChannel* names = v0->GetChannel(7);
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->elementSize, 260);
    ASSERT_EQ(names->numElements, 2);
    // The names lie one after another in fields of 260 bytes, so the second starts at text + 260.
    // Of its 300 letters 259 fit, with the last byte kept for the terminator.
    const char* text = static_cast<const char*>(names->GetData());
    EXPECT_STREQ(text, "Wood");
    EXPECT_EQ(std::strlen(text + 260), 259u);  // cut to the field, still terminated
    file.ReleaseVoxel(v0);

    MeshBox box;
    // The preview box is the union of both quads: x runs from 0 to the moved quad's 10 + 2 = 12, y
    // up to 3, and z from 0 to 1.
    file.GetVoxelBBox(box, 2);
    EXPECT_EQ(box.minX, 0);
    EXPECT_EQ(box.maxX, 12);
    EXPECT_EQ(box.maxY, 3);
    EXPECT_EQ(box.maxZ, 1);
    file.Close();

    // A proxy on that file knows its extent from the preview voxel.
    auto* proxy = static_cast<VRayProxy*>(ip->CreateInstance(GEOMOBJECT_CLASS_ID, VRAYPROXY_CLASS_ID));
    EXPECT_EQ(proxy->GetFileName(), "");
    ASSERT_EQ(proxy->SetProperty("FileName", std::string(path)), maxsdk::PropertyStatus::Ok);
    EXPECT_EQ(proxy->LoadError(), "");
    EXPECT_EQ(proxy->PreviewExtent().pmin, Point3(0, 0, 0));
    EXPECT_EQ(proxy->PreviewExtent().pmax, Point3(12, 3, 1));
    // 8 corners and 6 sides of two triangles make a box. The two quads would also have 8 vertices
    // but only 4 faces, so the face count is what tells the preview from the meshes themselves.
    EXPECT_EQ(proxy->PreviewVertexCount(), 8);
    EXPECT_EQ(proxy->PreviewFaceCount(), 12);
}

TEST_F(VRay, ProxyPropertiesAndFilesItCannotPreview) {
    auto* proxy = static_cast<VRayProxy*>(ip->CreateInstance(GEOMOBJECT_CLASS_ID, VRAYPROXY_CLASS_ID));
    maxsdk::PropertyValue v;
    ASSERT_EQ(proxy->GetProperty("display", v), maxsdk::PropertyStatus::Ok);
    EXPECT_EQ(std::get<int>(v), 0);
    // Names are matched without regard to case, values strictly by type: the text "1" is refused
    // for the integer property below rather than converted.
    EXPECT_EQ(proxy->SetProperty("DISPLAY", 1), maxsdk::PropertyStatus::Ok);
    EXPECT_EQ(proxy->GetDisplay(), 1);
    EXPECT_EQ(proxy->SetProperty("display", std::string("1")), maxsdk::PropertyStatus::WrongType);
    EXPECT_EQ(proxy->SetProperty("filename", 3), maxsdk::PropertyStatus::WrongType);
    EXPECT_EQ(proxy->SetProperty("colour", 3), maxsdk::PropertyStatus::Unknown);

    const std::string junk = Temp("vray_junk.vrmesh");
    std::ofstream(junk, std::ios::binary) << "this is no mesh file at all, just text";
    proxy->SetFileName(junk);
    EXPECT_EQ(proxy->GetFileName(), junk);
    EXPECT_NE(proxy->LoadError().find(junk), std::string::npos);
    EXPECT_TRUE(proxy->PreviewExtent().IsEmpty());
    proxy->SetFileName(Temp("vray_absent.vrmesh"));
    EXPECT_NE(proxy->LoadError(), "");
}

#ifndef _WIN32
// A named pipe as a proxy's file, set by a script or named by a scene being opened: the preview
// read refuses it at once instead of waiting for a writer. SIGALRM (no SA_RESTART) interrupts a
// blocking open, so a regression fails here rather than holding the test.
TEST_F(VRay, APipeAsTheProxyFileIsRefusedWithoutWaiting) {
    const std::string pipe = Temp("vray_pipe.vrmesh");
    std::remove(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct sigaction action = {}, saved = {};
    // The handler does nothing but has to be there: the default action of SIGALRM would end the
    // whole test program, and an ignored signal would not interrupt the open.
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &saved);
    alarm(20);

    auto* proxy = static_cast<VRayProxy*>(ip->CreateInstance(GEOMOBJECT_CLASS_ID, VRAYPROXY_CLASS_ID));
    EXPECT_EQ(proxy->SetProperty("filename", pipe), maxsdk::PropertyStatus::Ok);
    EXPECT_EQ(proxy->LoadError(), "\"" + pipe + "\": cannot open: not a regular file");
    // The node puts the proxy into the scene, so that the saved file names the pipe and loading it
    // meets the same refusal a second time.
    ip->CreateObjectNode(proxy);
    const std::string scene = Temp("vray_pipe_scene.txt");
    std::string error;
    ASSERT_TRUE(maxsdk::SaveSceneFile(scene, &error)) << error;
    std::vector<INode*> added;
    EXPECT_TRUE(maxsdk::LoadSceneFile(scene, &added, &error)) << error;
    ASSERT_EQ(added.size(), 1u);
    auto* opened = dynamic_cast<VRayProxy*>(added[0]->GetObjectRef());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetFileName(), pipe);
    EXPECT_EQ(opened->LoadError(), "\"" + pipe + "\": cannot open: not a regular file");

    // The alarm is cancelled before the old handling returns; the other way round, an alarm going
    // off in between would meet that old handling, by default the end of the process.
    alarm(0);
    sigaction(SIGALRM, &saved, nullptr);
    std::remove(scene.c_str());
    std::remove(pipe.c_str());
}
#endif

TEST_F(VRay, ExportRefusesWhatItCannotWriteAndSaysWhy) {
    std::string error;
    INode* dummy =
        ip->CreateObjectNode(static_cast<Object*>(ip->CreateInstance(HELPER_CLASS_ID, Class_ID(DUMMY_CLASS_ID, 0))));
    EXPECT_FALSE(maxsdk::vray::ExportMeshFile({dummy}, Temp("vray_none.vrmesh"), &error));
    EXPECT_NE(error.find("no mesh"), std::string::npos) << error;

    INode* broken = MeshNode(0);
    static_cast<TriObject*>(broken->GetObjectRef())->mesh.faces[1].v[2] = 99;
    const std::string path = Temp("vray_broken.vrmesh");
    EXPECT_FALSE(maxsdk::vray::ExportMeshFile({broken}, path, &error));
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;

    // doVRayMeshExport with nothing selected asks for no file.
    EXPECT_FALSE(doVRayMeshExport(&error));
    EXPECT_NE(error.find("no mesh objects selected"), std::string::npos) << error;
}

TEST_F(VRay, BoxesExportAsTheirMesh) {
    auto* box = static_cast<BoxObject*>(ip->CreateInstance(GEOMOBJECT_CLASS_ID, Class_ID(BOXOBJ_CLASS_ID, 0)));
    box->SetProperty("width", 10);
    box->SetProperty("length", 20.0f);
    box->SetProperty("height", 5);
    INode* n = ip->CreateObjectNode(box);
    const std::string path = Temp("vray_box.vrmesh");
    std::string error;
    ASSERT_TRUE(maxsdk::vray::ExportMeshFile({n}, path, &error)) << error;
    VoxelMeshFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    MeshBox b;
    file.GetVoxelBBox(b, 0);
    // The box is centred in x and y and stands on z = 0: width 10 gives -5 as the lowest x, length
    // 20 gives 10 as the highest y, and height 5 is the top.
    EXPECT_EQ(b.minX, -5);
    EXPECT_EQ(b.maxY, 10);
    EXPECT_EQ(b.maxZ, 5);
    MeshVoxel* v = file.GetVoxel(0);
    EXPECT_EQ(v->GetChannel(1)->numElements, 12);
    file.ReleaseVoxel(v);
}

// Many preview voxels that all hand out one voxel: large totals without large memory.
class SharedVoxelMesh final : public VoxelMesh {
public:
    SharedVoxelMesh(int32_t count, MeshBox box) : count_(count), box_(box) {}
    // Public so that a test can add channels to it directly. The mesh keeps ownership: GetVoxel
    // returns the address of this one member for each index, and ReleaseVoxel must not free it.
    MeshVoxel voxel;

    int32_t GetNumVoxels() const override { return count_; }
    MeshBox& GetVoxelBBox(MeshBox& out, int32_t) const override { return out = box_; }
    uint32_t GetVoxelFlags(int32_t) const override { return VOXEL_FLAG_PREVIEW; }
    MeshVoxel* GetVoxel(int32_t, uint64_t* loaded) override {
        if (loaded) *loaded = 0;
        return &voxel;
    }
    void ReleaseVoxel(MeshVoxel*, uint64_t* freed) override {
        if (freed) *freed = 0;
    }

private:
    int32_t count_;
    MeshBox box_;
};

TEST_F(VRay, PreviewCountsPastTheHostsRangeAreRefusedAndOddLayoutsHoldNothing) {
    const MeshBox box{-1, -2, -3, 4, 5, 6};
    const std::vector<uint8_t> corner(12, 0);  // one vertex at the origin, or face (0, 0, 0)
    struct Case {
        const char* what;
        int32_t voxels;
        int32_t vertexSize, vertexCount;  // 0: no vertex channel
        int32_t faceSize, faceCount;
        int verts, faces;   // expected totals; -1: refused
        const char* error;  // expected in LoadError, "" for none
    };
    // 100,000 voxels of 21,475 faces each are 2,147,500,000: just past INT_MAX.
    const Case cases[] = {
        {"faces add past INT_MAX", 100000, 0, 0, 12, 21475, -1, -1, "more faces than the host can hold"},
        {"just inside INT_MAX", 100000, 0, 0, 12, 21474, 0, 2147400000, ""},
        {"vertex elements of 4 bytes", 3, 4, 9, 12, 1, 0, 3, ""},
        {"face elements of 4 bytes", 3, 12, 1, 4, 9, 3, 0, ""},
    };
    for (const Case& c : cases) {
        SharedVoxelMesh mesh(c.voxels, box);
        std::vector<uint8_t> bytes;
        // The buffer has to cover the larger of the two channels, which AddChannel gets as a bare
        // pointer. For 21,475 faces of 12 bytes that is 257,700 / 12 + 1 = 21,476 copies of
        // corner, one more than needed.
        for (int k = 0; k < std::max(c.vertexCount * c.vertexSize, c.faceCount * c.faceSize) / 12 + 1; ++k)
            bytes.insert(bytes.end(), corner.begin(), corner.end());
        if (c.vertexSize) mesh.voxel.AddChannel(0, c.vertexSize, c.vertexCount, bytes.data());
        if (c.faceSize) mesh.voxel.AddChannel(1, c.faceSize, c.faceCount, bytes.data());
        VRayProxy proxy;
        proxy.ReadPreview(mesh, "big.vrmesh");
        // A refusal leaves nothing behind: the counts are 0 and the extent is empty, not the
        // totals reached before the limit.
        if (c.verts < 0) {
            EXPECT_EQ(proxy.PreviewVertexCount(), 0) << c.what;
            EXPECT_EQ(proxy.PreviewFaceCount(), 0) << c.what;
            EXPECT_TRUE(proxy.PreviewExtent().IsEmpty()) << c.what;
        } else {
            EXPECT_EQ(proxy.PreviewVertexCount(), c.verts) << c.what;
            // 21,474 faces in 100,000 voxels are 2,147,400,000, still under 2,147,483,647.
            // Elements of 4 bytes instead of 12 add nothing to their total, while the other
            // channel still counts: 3 voxels of one face each give 3.
            EXPECT_EQ(proxy.PreviewFaceCount(), c.faces) << c.what;
        }
        if (*c.error) {
            EXPECT_NE(proxy.LoadError().find(c.error), std::string::npos) << c.what << ": " << proxy.LoadError();
            EXPECT_NE(proxy.LoadError().find("\"big.vrmesh\""), std::string::npos) << proxy.LoadError();
        } else {
            EXPECT_EQ(proxy.LoadError(), "") << c.what;
        }
        if (c.vertexSize == 4) {
            // No vertices read from a layout that is not 3 floats: the table's box stands in.
            EXPECT_EQ(proxy.PreviewExtent().pmin, Point3(-1, -2, -3)) << c.what;
            EXPECT_EQ(proxy.PreviewExtent().pmax, Point3(4, 5, 6)) << c.what;
        }
    }
}

}  // namespace

#include "UiAutomation.h"

namespace {

TEST_F(VRay, DoVRayMeshExportAsksForTheFileAndWritesTheSelection) {
    uiauto::SetEnabled(true);
    uiauto::ClearRecords();
    INode* a = MeshNode(0);
    MeshNode(5);  // not selected: not exported
    ip->SelectNode(a);

    // The cancelled dialog comes first and the answered one second, which is why the accepted save
    // is looked up as dialogs[1] further down.
    uiauto::QueueFileCancel();
    std::string message;
    EXPECT_FALSE(doVRayMeshExport(&message));
    EXPECT_NE(message.find("cancelled"), std::string::npos) << message;

    const std::string path = Temp("vray_dialog.vrmesh");
    uiauto::QueueFilePath(path);
    ASSERT_TRUE(doVRayMeshExport(&message)) << message;
    const auto dialogs = uiauto::FileDialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_TRUE(dialogs[1].save);
    EXPECT_EQ(dialogs[1].defaultExtension, "vrmesh");

    VoxelMeshFile file;
    ASSERT_TRUE(file.Open(path.c_str())) << file.GetOpenErrorText();
    EXPECT_EQ(file.GetNumVoxels(), 2);  // the selected node and the preview
    MeshBox box;
    file.GetVoxelBBox(box, 0);
    EXPECT_EQ(box.maxZ, 0);
    file.Close();
    uiauto::ClearRecords();
}

}  // namespace
