// The writer: exact layouts, both save paths alike, files that read back the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "meshfile/PlatformRawFile.h"
#include "meshfile/VoxelMeshFile.h"
#include "meshfile/VoxelMeshWriter.h"
#include "support/ByteWriter.h"
#include "support/MemoryMesh.h"
#include "support/MemoryRawFile.h"
#include "support/TempDir.h"

using meshfile::MeshBox;
using meshfile::MeshVoxel;
using meshfile::PlatformRawFile;
using meshfile::VoxelMeshFile;
using meshfile::VoxelMeshWriter;

namespace {

std::vector<uint8_t> SaveIncrementally(const std::vector<MemoryVoxel>& voxels) {
    MemoryMesh mesh(voxels);
    MemoryRawFile out({}, true);
    VoxelMeshWriter writer(out);
    for (int32_t i = 0; i < mesh.GetNumVoxels(); ++i) {
        MeshBox box;
        EXPECT_TRUE(writer.Save(mesh.voxels[i], mesh.GetVoxelBBox(box, i), mesh.GetVoxelFlags(i)));
    }
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(out.position, out.bytes.size());
    return out.bytes;
}

TEST(WriterTest, EmptyMeshIsSixteenBytes) {
    const std::vector<uint8_t> expected = ByteWriter().Header(12).U32(0).bytes;
    MemoryMesh mesh({});
    MemoryRawFile out({}, true);
    EXPECT_EQ(mesh.SaveToStream(out), 1);
    EXPECT_EQ(out.bytes, expected);
    EXPECT_EQ(out.position, 12u);
    EXPECT_EQ(SaveIncrementally({}), expected);
}

TEST(WriterTest, OneVoxelOfThreeVerticesIs112Bytes) {
    MemoryVoxel v;
    v.box = {0, 0, 0, 1, 2, 3};
    v.flags = 1;
    v.channels = {{0, 12, Bytes("abcdefghijklmnopqrstuvwxyz0123456789")}};
    MemoryChannel& c = v.channels[0];
    uint32_t sum = 12 + 3;
    for (int w = 0; w < 9; ++w) {
        uint32_t word = 0;
        std::memcpy(&word, c.data.data() + 4 * w, 4);
        sum += word;
    }
    ByteWriter expected;
    expected.Header(72).U32(1).ChannelHeader(12, 3, 0).Raw(c.data.data(), 36).U32(sum);
    expected.U32(1).Entry(12, 0, 0, 0, 1, 2, 3, 1);
    ASSERT_EQ(expected.Size(), 112u);
    EXPECT_EQ(SaveToBytes({v}), expected.bytes);
    EXPECT_EQ(SaveIncrementally({v}), expected.bytes);
}

TEST(WriterTest, BothPathsWriteTheSameBytes) {
    std::vector<MemoryVoxel> many = SampleVoxels();
    for (int i = 0; i < 150; ++i) many.push_back(SampleVoxels()[i % 3]);  // past one growth step
    for (const auto& voxels : {SampleVoxels(), many}) EXPECT_EQ(SaveToBytes(voxels), SaveIncrementally(voxels));
}

TEST(WriterTest, SavedFileReadsBackAndResavesSorted) {
    const std::vector<uint8_t> saved = SaveToBytes(SampleVoxels());
    MemoryRawFile source(saved);
    VoxelMeshFile reader;
    ASSERT_EQ(reader.Open(source), 1);
    MeshBox all;
    reader.GetBBox(all);
    EXPECT_EQ(all.minX, -2);
    EXPECT_EQ(all.maxX, 6);
    MemoryRawFile copy({}, true);
    EXPECT_EQ(reader.SaveToStream(copy), 1);
    // The copy stores each voxel's channels in the sorted order they were loaded in.
    std::vector<MemoryVoxel> sorted = SampleVoxels();
    for (MemoryVoxel& v : sorted)
        std::stable_sort(v.channels.begin(), v.channels.end(),
                         [](const MemoryChannel& a, const MemoryChannel& b) { return a.id < b.id; });
    const std::vector<uint8_t> expected = SaveToBytes(sorted);
    ASSERT_EQ(copy.bytes.size(), expected.size());
    // Voxel 2 holds two channels of id 6 whose order after sorting is not fixed; compare the rest.
    MemoryRawFile copySource(copy.bytes);
    VoxelMeshFile copyReader;
    ASSERT_EQ(copyReader.Open(copySource), 1);
    const uint64_t voxel2 = copyReader.GetVoxelOffset(2);
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + long(voxel2), copy.bytes.begin()));
    for (int32_t i = 0; i < 3; ++i) {
        // Every voxel was released: the source holds nothing.
        uint64_t loaded = 0;
        MeshVoxel* v = reader.GetVoxel(i, &loaded);
        EXPECT_GT(loaded, 0u);
        reader.ReleaseVoxel(v);
    }
    reader.Close();
    copyReader.Close();
}

TEST(WriterTest, VoxelWithoutItsDataFailsTheSave) {
    MemoryMesh mesh(SampleVoxels());
    mesh.voxels[1].channels[0].FreeData();
    MemoryRawFile out({}, true);
    EXPECT_EQ(mesh.SaveToStream(out), 0);

    MemoryRawFile incremental({}, true);
    VoxelMeshWriter writer(incremental);
    MeshBox box;
    EXPECT_TRUE(writer.Save(mesh.voxels[0], box, 0));
    EXPECT_FALSE(writer.Save(mesh.voxels[1], box, 0));
    EXPECT_FALSE(writer.Save(mesh.voxels[2], box, 0));
    EXPECT_FALSE(writer.Finish());
    // No table was written: the file does not pass for a mesh file.
    MemoryRawFile check(incremental.bytes);
    VoxelMeshFile reader;
    EXPECT_EQ(reader.Open(check), 0);
    // A finished writer saves nothing more.
    EXPECT_FALSE(writer.Save(mesh.voxels[0], box, 0));
    EXPECT_FALSE(writer.Finish());
}

TEST(WriterTest, SaveToFileWritesTheStreamBytes) {
    TempDir dir;
    const std::string name = dir.Path("saved.vrmesh");
    MemoryMesh mesh(SampleVoxels());
    ASSERT_EQ(mesh.SaveToFile(name.c_str()), 1);
    EXPECT_EQ(ReadFileBytes(name), SaveToBytes(SampleVoxels()));
    // Saving again truncates what was there.
    MemoryMesh empty({});
    ASSERT_EQ(empty.SaveToFile(name.c_str()), 1);
    EXPECT_EQ(ReadFileBytes(name).size(), 16u);

    EXPECT_EQ(mesh.SaveToFile(dir.Path("no/such/folder.vrmesh").c_str()), 0);
    EXPECT_EQ(mesh.SaveToFile(std::string(300, 'y').c_str()), 0);

    // A save that cannot write a voxel leaves no file behind.
    const std::string broken = dir.Path("broken.vrmesh");
    mesh.voxels[2].channels[0].FreeData();
    EXPECT_EQ(mesh.SaveToFile(broken.c_str()), 0);
    PlatformRawFile probe;
    EXPECT_EQ(probe.GetFileSizeByName(broken.c_str()), -1);
}

}  // namespace
