// The size hint read from the channel headers: exact for sound files, bounded by the file for
// lying ones, and never changing what the assembly builds.
#include <gtest/gtest.h>

#include "VoxelFixtures.h"
#include "import/MeshAssembly.h"
#include "assembly/MeshSizeHint.h"
#include "meshfile/VoxelMeshFile.h"
#include "gateway/HostServices.h"
#include "support/MemoryRawFile.h"

using meshfile::VOXEL_FLAG_GEOMETRY;
using meshfile::VOXEL_FLAG_PREVIEW;
using meshfile::VoxelMeshFile;

namespace KRV {
namespace {

using namespace importtest;

class MeshSizeHintTest : public testing::Test {
protected:
    std::string Write(const std::vector<TestVoxel>& voxels) {
        const std::string path = dir.File("hint.vrmesh");
        EXPECT_TRUE(WriteVoxelFile(path, voxels));
        return path;
    }
    MeshSizeHint HintOf(const std::string& path) {
        VoxelMeshFile reader;
        EXPECT_EQ(reader.Open(path.c_str()), 1);
        const MeshSizeHint hint = ReadMeshSizeHint(reader);
        reader.Close();
        return hint;
    }
    ScratchDir dir;
};

TEST_F(MeshSizeHintTest, CountsGeometryVoxelsOnly) {
    // The geometry fans give 5 + 4 = 9 vertices and 3 + 2 = 5 faces. Counting the preview as well
    // would give 49 vertices.
    const MeshSizeHint hint = HintOf(Write({FanVoxel(5), FanVoxel(40, 0, VOXEL_FLAG_PREVIEW), FanVoxel(4)}));
    EXPECT_EQ(hint.vertices, 9);
    EXPECT_EQ(hint.faces, 5);
}

TEST_F(MeshSizeHintTest, LyingHeaderIsBoundedByTheFile) {
    const std::string path = Write({FanVoxel(5)});
    std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    // The first channel header (vertices) starts after the magic, table offset and channel count.
    const std::int32_t huge = 0x7FFFFFFF;
    std::memcpy(bytes.data() + 12 + 4 + 4, &huge, 4);
    WriteWholeFile(path, bytes);
    const MeshSizeHint hint = HintOf(path);
    // At 12 bytes per vertex no more vertices can exist than the file has room for. The product is
    // taken in 64 bits because a bad hint near the 32-bit maximum would overflow. The faces keep
    // their true count of 3, so one lying header does not spoil the other total.
    EXPECT_LE(std::int64_t(hint.vertices) * 12, std::int64_t(bytes.size()));
    EXPECT_EQ(hint.faces, 3);
}

// The hint reads through the reader's own file: a reader over bytes that are no file on disk
// gets the same hint, and the import never opens its path a second time.
TEST_F(MeshSizeHintTest, ReadsThroughTheReadersOwnFile) {
    const std::vector<std::uint8_t> bytes =
        ReadWholeFile(Write({FanVoxel(5), FanVoxel(40, 0, VOXEL_FLAG_PREVIEW), FanVoxel(4)}));
    MemoryRawFile memory(bytes);
    VoxelMeshFile reader;
    ASSERT_EQ(reader.Open(memory), 1);
    const int readsBefore = memory.reads;
    const MeshSizeHint hint = ReadMeshSizeHint(reader);
    EXPECT_EQ(hint.vertices, 9);
    EXPECT_EQ(hint.faces, 5);
    EXPECT_EQ(hint.damage, "");
    EXPECT_EQ(memory.reads - readsBefore, 2);  // one per geometry voxel

    // Damage is found through the same handle.
    std::vector<std::uint8_t> damaged = bytes;
    const std::int32_t negative = -1;
    std::memcpy(damaged.data() + 12, &negative, 4);
    MemoryRawFile broken(damaged);
    ASSERT_EQ(reader.Open(broken), 1);
    EXPECT_EQ(ReadMeshSizeHint(reader).damage, "voxel 0: its channel count -1 is negative");
    reader.Close();
}

MeshSizeHint Sizes(int vertices, int faces) {
    MeshSizeHint hint;
    hint.vertices = vertices;
    hint.faces = faces;
    return hint;
}

struct HintCase {
    const char* what;
    MeshSizeHint hint;
};

class HintedAssemblyTest : public testing::TestWithParam<HintCase> {};

// A hint may only affect how arrays are sized ahead. The reference mesh is assembled without one,
// from its own equal voxel list, so the two runs share no list.
TEST_P(HintedAssemblyTest, AnyHintBuildsTheSameMesh) {
    TestVoxel first = FanVoxel(6);
    first.channels.push_back(MaterialIds({0, 1, 2, 3}));
    VoxelList plain({first, FanVoxel(5, 2)});
    VoxelList hinted({first, FanVoxel(5, 2)});
    Mesh expected, got;
    ASSERT_TRUE(AssembleVoxels(plain, expected, nullptr, nullptr));
    ASSERT_TRUE(AssembleVoxels(hinted, got, nullptr, nullptr, nullptr, &GetParam().hint));
    // The counts are checked fatally first, since the loops index both meshes by the count of one.
    ASSERT_EQ(got.getNumVerts(), expected.getNumVerts());
    ASSERT_EQ(got.getNumFaces(), expected.getNumFaces());
    for (int i = 0; i < got.getNumVerts(); ++i) EXPECT_EQ(got.getVert(i), expected.getVert(i));
    for (int f = 0; f < got.getNumFaces(); ++f) {
        EXPECT_EQ(std::vector<DWORD>(got.faces[f].v, got.faces[f].v + 3),
                  std::vector<DWORD>(expected.faces[f].v, expected.faces[f].v + 3));
        EXPECT_EQ(got.faces[f].flags, expected.faces[f].flags);
    }
}

// The fans give 6 + 5 = 11 vertices and 4 + 3 = 7 faces, which is the exact case. A hint below
// that must let the arrays grow, and one above it must leave no surplus elements.
INSTANTIATE_TEST_SUITE_P(Hints, HintedAssemblyTest,
                         testing::Values(HintCase{"exact", Sizes(11, 7)}, HintCase{"too small", Sizes(3, 1)},
                                         HintCase{"too large", Sizes(500, 900)}, HintCase{"none", Sizes(0, 0)}));

TEST(HintedAssemblyRefusalTest, RefusalLeavesNoPresizedArrays) {
    VoxelList list({{VOXEL_FLAG_GEOMETRY, {Vertices({0, 0, 0}), Faces({0, 0, 4})}}});
    Mesh mesh;
    // The list holds one vertex and a face naming vertex 4, so the assembly refuses it. Arrays
    // sized for 100 elements must not be left in the caller's mesh.
    const MeshSizeHint hint = Sizes(100, 100);
    std::string error;
    EXPECT_FALSE(AssembleVoxels(list, mesh, nullptr, nullptr, &error, &hint));
    EXPECT_EQ(mesh.getNumVerts(), 0);
    EXPECT_EQ(mesh.getNumFaces(), 0);
}

}  // namespace
}  // namespace KRV
