// Every file operation failing in turn while a mesh is assembled: the assembly refuses or builds a
// mesh whose faces all point at its vertices, and never reads or writes outside what it holds.
#include <gtest/gtest.h>

#include "VoxelFixtures.h"
#include "import/MeshAssembly.h"
#include "meshfile/VoxelMeshFile.h"
#include "gateway/HostServices.h"
#include "support/MemoryRawFile.h"

using meshfile::VOXEL_FLAG_PREVIEW;
using meshfile::VoxelMeshFile;

namespace KRV {
namespace {

using namespace importtest;

struct FaultCase {
    const char* what;
    bool shortTransfer;
};

class FaultInjectionTest : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultInjectionTest, EachFailingCallIsRefusedOrGivesASoundMesh) {
    ScratchDir dir;
    const std::string path = dir.File("sample.vrmesh");
    TestVoxel first = FanVoxel(5);
    first.channels.push_back(MaterialIds({0, 1, 2}));
    first.channels.push_back(Names({"Wood", "Glass", "Steel"}));
    ASSERT_TRUE(WriteVoxelFile(path, {first, FanVoxel(4, 0, VOXEL_FLAG_PREVIEW), FanVoxel(4, 3)}));
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);

    int refusedOpen = 0, refusedBuild = 0, built = 0;
    for (int failAt = 1;; ++failAt) {
        FaultRawFile file(bytes);
        file.failAt = failAt;
        file.shortTransfer = GetParam().shortTransfer;
        VoxelMeshFile reader;
        if (reader.Open(file) != 1) {
            ++refusedOpen;
            continue;
        }
        Mesh mesh;
        std::int32_t count = -1;
        std::vector<std::string> names;
        std::string error;
        if (BuildMeshFromVoxels(reader, mesh, &count, &names, &error)) {
            ++built;
            for (int f = 0; f < mesh.getNumFaces(); ++f)
                for (int c = 0; c < 3; ++c) ASSERT_LT(mesh.faces[f].v[c], DWORD(mesh.getNumVerts())) << failAt;
            EXPECT_LE(names.size(), std::size_t(count)) << failAt;
        } else {
            ++refusedBuild;
            EXPECT_EQ(mesh.getNumVerts(), 0);
            EXPECT_EQ(error.rfind("voxel ", 0), 0u) << error;
        }
        if (!file.failed) {
            // Past the last call the whole file was read: the full mesh.
            EXPECT_EQ(mesh.getNumVerts(), 9);
            EXPECT_EQ(mesh.getNumFaces(), 5);
            EXPECT_EQ(count, 3);
            EXPECT_EQ(names, (std::vector<std::string>{"Wood", "Glass", "Steel"}));
            break;
        }
    }
    EXPECT_GT(refusedOpen, 0);
    EXPECT_GT(refusedBuild, 0);
    EXPECT_GT(built, 0);
}

// The assembly itself refuses a table whose entries share a block, before it loads a voxel.
TEST(SharedBlockAssembly, IsRefusedBeforeAnyVoxelIsRead) {
    ScratchDir dir;
    const std::string path = dir.File("shared.vrmesh");
    ASSERT_TRUE(WriteVoxelFile(path, {FanVoxel(5), FanVoxel(4), FanVoxel(4)}));
    std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    std::uint64_t tableOffset, second;
    std::memcpy(&tableOffset, bytes.data() + 4, 8);
    std::memcpy(&second, bytes.data() + tableOffset + 4 + 36, 8);
    std::memcpy(bytes.data() + tableOffset + 4 + 2 * 36, &second, 8);  // voxel 2 names voxel 1's block
    MemoryRawFile file(bytes);
    VoxelMeshFile reader;
    ASSERT_EQ(reader.Open(file), 1);
    const int readsOfTheOpen = file.reads;
    Mesh mesh;
    std::int32_t count = -1;
    std::string error;
    EXPECT_FALSE(BuildMeshFromVoxels(reader, mesh, &count, nullptr, &error));
    EXPECT_EQ(error, "voxels 1 and 2 share the block at offset " + std::to_string(second));
    EXPECT_EQ(file.reads, readsOfTheOpen);
    EXPECT_EQ(mesh.getNumVerts(), 0);
    EXPECT_EQ(count, -1);
    EXPECT_FALSE(file.isOpen);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultInjectionTest,
                         testing::Values(FaultCase{"failing calls move nothing", false},
                                         FaultCase{"failing calls move half first", true}));

}  // namespace
}  // namespace KRV
