// Joining voxels into one mesh: offsets, flags, material ids and names, and damaged channels.
#include <gtest/gtest.h>

#include <climits>

#include "VoxelFixtures.h"
#include "import/MeshAssembly.h"
#include "meshfile/VoxelMeshFile.h"
#include "gateway/HostServices.h"

using meshfile::VOXEL_FLAG_GEOMETRY;
using meshfile::VOXEL_FLAG_PREVIEW;
using meshfile::VoxelMeshFile;

namespace KRV {
namespace {

using namespace importtest;

struct Assembled {
    bool ok = false;
    std::int32_t count = -1;
    std::vector<std::string> names{"caller's"};
    std::string error;
};

Assembled Assemble(VoxelList& list, Mesh& mesh) {
    Assembled a;
    a.ok = AssembleVoxels(list, mesh, &a.count, &a.names, &a.error);
    return a;
}

TEST(MeshAssemblyTest, OffsetsFacesOfLaterVoxelsAndSkipsPreviewVoxelsUnloaded) {
    TestVoxel first = FanVoxel(4);
    first.channels.push_back(MaterialIds({0, 1}));
    TestVoxel second = FanVoxel(3, 10);
    second.channels.push_back(FaceInfo({{0x5, 0xFFFFFFFF, 2}}));
    VoxelList list({first, FanVoxel(5, 0, VOXEL_FLAG_PREVIEW), second});

    Mesh mesh;
    const Assembled a = Assemble(list, mesh);
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_EQ(mesh.getNumVerts(), 7);
    ASSERT_EQ(mesh.getNumFaces(), 3);
    EXPECT_EQ(list.TimesTaken(1), 0);
    EXPECT_EQ(list.MostHeldAtOnce(), 1);
    EXPECT_EQ(list.HeldNow(), 0);

    // The second voxel's only face points at its own vertices, 4 to 6.
    EXPECT_EQ(mesh.faces[2].v[0], 4u);
    EXPECT_EQ(mesh.faces[2].v[1], 5u);
    EXPECT_EQ(mesh.faces[2].v[2], 6u);
    EXPECT_EQ(mesh.getVert(4), Point3(10, 0, 0));
    EXPECT_EQ(mesh.getVert(6), Point3(12, 4, -2));
    // Its face info lands on its own face, after the first voxel's two.
    EXPECT_EQ(mesh.faces[2].getSmGroup(), 0x5u);
    EXPECT_EQ(mesh.faces[2].getMatID(), 2);
    EXPECT_EQ(mesh.faces[1].getMatID(), 1);
    for (int f = 0; f < 3; ++f) EXPECT_EQ(mesh.faces[f].flags & EDGE_ALL, unsigned(EDGE_ALL)) << f;
    EXPECT_EQ(a.count, 3);
    // No name channel anywhere: the caller's list stays.
    EXPECT_EQ(a.names, std::vector<std::string>{"caller's"});
}

TEST(MeshAssemblyTest, CopiesVertexBitsExactly) {
    const std::vector<std::uint32_t> bits{0x7FC00001u, 0x80000000u, 0x00000001u};  // NaN payload, -0, denormal
    std::vector<float> xyz(3);
    std::memcpy(xyz.data(), bits.data(), 12);
    VoxelList list({{VOXEL_FLAG_GEOMETRY, {Vertices(xyz)}}});
    Mesh mesh;
    ASSERT_TRUE(Assemble(list, mesh).ok);
    std::uint32_t got[3];
    std::memcpy(got, &mesh.verts[0], 12);
    EXPECT_EQ(std::vector<std::uint32_t>(got, got + 3), bits);
}

TEST(MeshAssemblyTest, CountsDistinctIdsBelowTheLimitAndKeepsLow16Bits) {
    TestVoxel voxel = FanVoxel(8);  // 6 faces
    voxel.channels.push_back(MaterialIds({0, 0, 2, 999, 1000, 65536 + 3}));
    VoxelList list({voxel});
    Mesh mesh;
    const Assembled a = Assemble(list, mesh);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.count, 3);
    const std::vector<int> expected{0, 0, 2, 999, 1000, 3};
    for (int f = 0; f < 6; ++f) EXPECT_EQ(mesh.faces[f].getMatID(), expected[f]) << f;
}

TEST(MeshAssemblyTest, VoxelsWithoutGeometryGiveAnEmptyMeshAndLeaveNames) {
    VoxelList list({FanVoxel(4, 0, VOXEL_FLAG_PREVIEW), FanVoxel(4, 0, 0)});
    Mesh mesh;
    mesh.setNumVerts(5);
    mesh.setNumFaces(2);
    const Assembled a = Assemble(list, mesh);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(mesh.getNumVerts(), 0);
    EXPECT_EQ(mesh.getNumFaces(), 0);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.names, std::vector<std::string>{"caller's"});
    EXPECT_EQ(list.TimesTaken(0) + list.TimesTaken(1), 0);
}

struct NamesCase {
    const char* what;
    std::vector<TestVoxel> voxels;
    int count;
    std::vector<std::string> names;
};

class MaterialNamesTest : public testing::TestWithParam<NamesCase> {};

TEST_P(MaterialNamesTest, TakesTheLastNameChannelSizedByIdsSeenSoFar) {
    VoxelList list(GetParam().voxels);
    Mesh mesh;
    const Assembled a = Assemble(list, mesh);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.count, GetParam().count);
    EXPECT_EQ(a.names, GetParam().names);
}

TestVoxel WithChannels(TestVoxel voxel, std::vector<TestChannel> extra) {
    voxel.channels.insert(voxel.channels.end(), extra.begin(), extra.end());
    return voxel;
}

INSTANTIATE_TEST_SUITE_P(
    Voxels, MaterialNamesTest,
    testing::Values(
        NamesCase{"names seen with ids 0 and 1 stay two when later voxels bring 2 and 3",
                  {WithChannels(FanVoxel(4), {MaterialIds({0, 1}), Names({"A", "B", "C", "D"})}),
                   WithChannels(FanVoxel(4), {MaterialIds({2, 3})})},
                  4,
                  {"A", "B"}},
        NamesCase{"a later name channel replaces the earlier one",
                  {WithChannels(FanVoxel(4), {MaterialIds({0, 1}), Names({"A", "B"})}),
                   WithChannels(FanVoxel(3), {MaterialIds({2}), Names({"X", "Y", "Z"})})},
                  3,
                  {"X", "Y", "Z"}},
        NamesCase{"a name channel before any id empties the list", {WithChannels(FanVoxel(3), {Names({"A"})})}, 0, {}},
        NamesCase{"fewer names than ids: only those held",
                  {WithChannels(FanVoxel(5), {MaterialIds({0, 1, 2}), Names({"Wood", "Glass"})})},
                  3,
                  {"Wood", "Glass"}},
        NamesCase{"name channel of a voxel without geometry flag is never read",
                  {WithChannels(FanVoxel(4), {MaterialIds({0, 1}), Names({"A", "B"})}),
                   WithChannels(FanVoxel(3, 0, VOXEL_FLAG_PREVIEW), {Names({"P", "Q"})})},
                  2,
                  {"A", "B"}},
        NamesCase{"unterminated name cut at 259 characters",
                  {WithChannels(FanVoxel(3), {MaterialIds({0}), Names({std::string(260, 'w')})})},
                  1,
                  {std::string(259, 'w')}}));

TEST(MeshAssemblyTest, NamesAreNotReadWhenNotWanted) {
    // A damaged name channel costs nothing when nobody asked for names.
    TestChannel badNames = Names({"A"});
    badNames.elementSize = 3;
    VoxelList list({WithChannels(FanVoxel(3), {MaterialIds({0}), badNames})});
    Mesh mesh;
    std::int32_t count = -1;
    EXPECT_TRUE(AssembleVoxels(list, mesh, &count, nullptr));
    EXPECT_EQ(count, 1);
}

TEST(MeshAssemblyTest, VoxelWithoutVerticesUsesTheLastVertexBase) {
    // Voxel 1 has faces only: they count within voxel 0's vertices (base 0, 4 of them).
    VoxelList list({FanVoxel(4), {VOXEL_FLAG_GEOMETRY, {Faces({3, 2, 1})}}});
    Mesh mesh;
    ASSERT_TRUE(Assemble(list, mesh).ok);
    ASSERT_EQ(mesh.getNumFaces(), 3);
    EXPECT_EQ(mesh.faces[2].v[0], 3u);
}

TEST(MeshAssemblyTest, FaceInfoWithoutFacesLandsOnThePreviousVoxelsFaces) {
    VoxelList list({FanVoxel(4), {VOXEL_FLAG_GEOMETRY, {MaterialIds({7, 8, 9, 10})}}});
    Mesh mesh;
    const Assembled a = Assemble(list, mesh);
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(mesh.getNumFaces(), 2);
    EXPECT_EQ(mesh.faces[0].getMatID(), 7);
    EXPECT_EQ(mesh.faces[1].getMatID(), 8);
    // The two entries without a face are skipped and not counted.
    EXPECT_EQ(a.count, 2);
}

TEST(MeshAssemblyTest, FaceInfoLongerThanFacesSkipsTheExtraEntries) {
    VoxelList list({WithChannels(FanVoxel(3), {MaterialIds({1, 2, 3, 4, 5})})});
    Mesh mesh;
    const Assembled a = Assemble(list, mesh);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(mesh.getNumFaces(), 1);
    EXPECT_EQ(a.count, 1);
}

TEST(MeshAssemblyTest, FacesWithoutFaceInfoKeepTheHostsNewFace) {
    VoxelList list({FanVoxel(4)});
    Mesh mesh;
    ASSERT_TRUE(Assemble(list, mesh).ok);
    EXPECT_EQ(mesh.faces[0].flags, 0u);
    EXPECT_EQ(mesh.faces[0].getSmGroup(), 0u);
}

struct DamageCase {
    const char* what;
    std::vector<TestVoxel> voxels;
    const char* error;  // the whole refusal text
};

class DamagedChannelTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedChannelTest, RefusesNamingVoxelAndChannelAndLeavesTheMeshEmpty) {
    VoxelList list(GetParam().voxels);
    Mesh mesh;
    const Assembled a = Assemble(list, mesh);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, GetParam().error);
    EXPECT_EQ(mesh.getNumVerts(), 0);
    EXPECT_EQ(mesh.getNumFaces(), 0);
    EXPECT_EQ(a.count, -1);
    EXPECT_EQ(a.names, std::vector<std::string>{"caller's"});
    EXPECT_EQ(list.HeldNow(), 0);
}

TestChannel Reshaped(TestChannel c, std::int32_t elementSize, std::int32_t numElements) {
    c.elementSize = elementSize;
    c.numElements = numElements;
    return c;
}

TestChannel WithoutData(TestChannel c) {
    c.hasData = false;
    return c;
}

TestChannel Cut(TestChannel c, std::size_t bytes) {
    c.bytes.resize(bytes);
    return c;
}

const TestVoxel kGood = FanVoxel(4);

INSTANTIATE_TEST_SUITE_P(
    Channels, DamagedChannelTest,
    testing::Values(
        DamageCase{"vertex element size",
                   {kGood, {VOXEL_FLAG_GEOMETRY, {Reshaped(Vertices({0, 0, 0, 1, 1, 1}), 8, 2)}}},
                   "voxel 1, channel 0 (vertices): element size 8, expected 12"},
        DamageCase{"face index beyond the voxel's vertices",
                   {kGood, {VOXEL_FLAG_GEOMETRY, {Vertices({0, 0, 0, 1, 1, 1, 2, 2, 2}), Faces({0, 1, 2, 2, 3, 0})}}},
                   "voxel 1, channel 1 (faces): face 1 refers to vertex 3 of 3"},
        DamageCase{"face index at the top of 32 bits",
                   {{VOXEL_FLAG_GEOMETRY, {Vertices({0, 0, 0}), Faces({0, 0, 0xFFFFFFFFu})}}},
                   "voxel 0, channel 1 (faces): face 0 refers to vertex 4294967295 of 1"},
        DamageCase{"faces without any vertices",
                   {{VOXEL_FLAG_GEOMETRY, {Faces({0, 0, 0})}}},
                   "voxel 0, channel 1 (faces): face 0 refers to vertex 0 of 0"},
        DamageCase{"face data missing",
                   {{VOXEL_FLAG_GEOMETRY, {Vertices({0, 0, 0}), WithoutData(Faces({0, 0, 0}))}}},
                   "voxel 0, channel 1 (faces): its data could not be read"},
        DamageCase{"face count larger than its data",
                   {{VOXEL_FLAG_GEOMETRY, {Vertices({0, 0, 0}), Reshaped(Faces({0, 0, 0}), 12, 5)}}},
                   "voxel 0, channel 1 (faces): holds 12 bytes, 5 elements need 60"},
        DamageCase{"face count wrapping 32 bits",
                   {{VOXEL_FLAG_GEOMETRY, {Vertices({0, 0, 0}), Reshaped(Faces({0, 0, 0}), 12, 0x15555556)}}},
                   "voxel 0, channel 1 (faces): holds 12 bytes, 357913942 elements need 4294967304"},
        DamageCase{"negative vertex count",
                   {{VOXEL_FLAG_GEOMETRY, {Reshaped(Vertices({0, 0, 0}), 12, -3)}}},
                   "voxel 0, channel 0 (vertices): element count -3 is negative"},
        DamageCase{"face info element size",
                   {WithChannels(kGood, {Reshaped(Cut(MaterialIds({1, 2}), 16), 8, 2)})},
                   "voxel 0, channel 6 (face info): element size 8, expected 12"},
        DamageCase{"name element size",
                   {WithChannels(kGood, {MaterialIds({0}), Reshaped(Cut(Names({"A"}), 256), 256, 1)})},
                   "voxel 0, channel 7 (material names): element size 256, expected 260"},
        DamageCase{"name data short",
                   {WithChannels(kGood, {MaterialIds({0}), Cut(Names({"A", "B"}), 300)})},
                   "voxel 0, channel 7 (material names): holds 300 bytes, 2 elements need 520"}));

TEST(MeshAssemblyTest, BuildClosesTheReaderEitherWay) {
    ScratchDir dir;
    const std::string path = dir.File("two.vrmesh");
    ASSERT_TRUE(WriteVoxelFile(path, {FanVoxel(4), FanVoxel(3)}));
    VoxelMeshFile reader;
    ASSERT_EQ(reader.Open(path.c_str()), 1);
    Mesh mesh;
    std::int32_t count = -1;
    std::vector<std::string> names;
    EXPECT_TRUE(BuildMeshFromVoxels(reader, mesh, &count, &names));
    EXPECT_EQ(reader.GetNumVoxels(), 0);
    EXPECT_EQ(mesh.getNumVerts(), 7);
    EXPECT_EQ(mesh.getNumFaces(), 3);
    EXPECT_EQ(count, 0);
    // Closed: the file can be opened again.
    EXPECT_EQ(reader.Open(path.c_str()), 1);
    reader.Close();
}

}  // namespace
}  // namespace KRV
