// The plug-in's mesh import reads channels 0, 1, 6 and 7 only: normals and texture coordinates,
// whole or broken, change nothing of what it builds.
#include <gtest/gtest.h>

#include <cstring>

#include "VoxelFixtures.h"
#include "import/MeshAssembly.h"
#include "meshfile/FileLayout.h"
#include "meshfile/VoxelMeshFile.h"
#include "support/MemoryRawFile.h"
#include "gateway/HostServices.h"

using meshfile::VOXEL_FLAG_PREVIEW;
using meshfile::VoxelMeshFile;

namespace KRV {
namespace {

using namespace importtest;
using namespace meshfile::format;

struct Built {
    bool ok = false;
    std::int32_t count = -1;
    std::vector<std::string> names;
    std::string error;
    std::vector<std::uint32_t> words;  // every vertex's bits, then every face's fields
};

Built Import(const std::string& path) {
    Built b;
    VoxelMeshFile reader;
    EXPECT_EQ(reader.Open(path.c_str()), 1) << path;
    Mesh mesh;
    b.ok = BuildMeshFromVoxels(reader, mesh, &b.count, &b.names, &b.error);
    for (int v = 0; v < mesh.getNumVerts(); ++v) {
        std::uint32_t bits[3];
        std::memcpy(bits, &mesh.verts[v], 12);
        b.words.insert(b.words.end(), bits, bits + 3);
    }
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const Face& face = mesh.faces[f];
        b.words.insert(b.words.end(), {face.v[0], face.v[1], face.v[2], face.getSmGroup(), face.flags,
                                       std::uint32_t(face.getMatID())});
    }
    return b;
}

TestChannel Channel(int id, std::int32_t elementSize, const std::vector<std::uint32_t>& words) {
    return {std::uint16_t(id), elementSize, std::int32_t(words.size() * 4 / std::size_t(elementSize)), Bytes(words)};
}

TEST(ExtraChannelsTest, BrokenNormalAndTextureChannelsImportExactlyAsWithoutThem) {
    ScratchDir dir;
    TestVoxel first = FanVoxel(5);
    first.channels.push_back(FaceInfo({{1, 7, 0}, {2, 7, 1}, {1, 7, 0}}));
    TestVoxel second = FanVoxel(4, 10);
    second.channels.push_back(FaceInfo({{4, 7, 1}, {4, 7, 1}}));
    second.channels.push_back(Names({"stone", "moss"}));
    ASSERT_TRUE(WriteVoxelFile(dir.File("plain.vrmesh"), {first, second, FanVoxel(3, 0, VOXEL_FLAG_PREVIEW)}));
    const Built plain = Import(dir.File("plain.vrmesh"));
    ASSERT_TRUE(plain.ok) << plain.error;
    ASSERT_EQ(plain.words.size(), 3u * 9 + 6u * 5);

    // Every way a pair can fail to fit its voxel, spread over both voxels and the preview.
    first.channels.push_back(Channel(kNormalValueChannel, 12, {0, 0, 0x3F800000}));
    first.channels.push_back(Channel(kNormalCornerChannel, 12, {0, 0, 0, 0, 0, 5, 0, 0, 0}));  // index past
    first.channels.push_back(Channel(UvValueChannel(0), 12, {0, 0, 0}));                       // wrong size
    first.channels.push_back(Channel(UvCornerChannel(0), 12, {0, 0, 0, 0, 0, 0, 0, 0, 0}));
    second.channels.push_back(Channel(UvValueChannel(0), 8, {0, 0}));
    second.channels.push_back(Channel(UvCornerChannel(0), 12, {0, 0, 0}));           // one face of two
    second.channels.push_back(Channel(UvCornerChannel(1), 12, {0, 0, 0, 0, 0, 0}));  // no values
    TestVoxel preview = FanVoxel(3, 0, VOXEL_FLAG_PREVIEW);
    preview.channels.push_back(Channel(kNormalValueChannel, 12, {1, 2, 3}));  // no corners
    ASSERT_TRUE(WriteVoxelFile(dir.File("extra.vrmesh"), {first, second, preview}));
    const Built extra = Import(dir.File("extra.vrmesh"));
    EXPECT_TRUE(extra.ok) << extra.error;
    EXPECT_EQ(extra.count, plain.count);
    EXPECT_EQ(extra.names, plain.names);
    EXPECT_EQ(extra.words, plain.words);
}

TEST(ExtraChannelsTest, TheImportReadsNoneOfTheirBytes) {
    ScratchDir dir;
    TestVoxel voxel = FanVoxel(50);
    voxel.channels.push_back(FaceInfo(std::vector<FaceInfoEntry>(48, {1, 7, 0})));
    const std::vector<std::uint32_t> values(3 * 20000, 0x3F000000u), corners(3 * 48, 0);
    voxel.channels.push_back(Channel(kNormalValueChannel, 12, values));
    voxel.channels.push_back(Channel(kNormalCornerChannel, 12, corners));
    voxel.channels.push_back(Channel(UvValueChannel(0), 8, values));
    voxel.channels.push_back(Channel(UvCornerChannel(0), 12, corners));
    ASSERT_TRUE(WriteVoxelFile(dir.File("extra.vrmesh"), {voxel}));
    MemoryRawFile file(ReadWholeFile(dir.File("extra.vrmesh")));
    const std::size_t extraBytes = 2 * values.size() * 4 + 2 * corners.size() * 4;
    ASSERT_GT(file.bytes.size(), extraBytes);
    VoxelMeshFile reader;
    ASSERT_EQ(reader.Open(file), 1);
    Mesh mesh;
    std::int32_t count = -1;
    std::string error;
    ASSERT_TRUE(BuildMeshFromVoxels(reader, mesh, &count, nullptr, &error)) << error;
    EXPECT_EQ(mesh.getNumFaces(), 48);
    // The header, the table, the size hint's scan of the headers and the four channels: what a
    // file without the pairs costs, and far less than the pairs themselves.
    EXPECT_LT(file.bytesRead, 2 * (file.bytes.size() - extraBytes));
    EXPECT_LT(file.bytesRead, extraBytes / 100);
}

}  // namespace
}  // namespace KRV
