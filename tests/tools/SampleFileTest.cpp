// Sample files as the reader sees them, and the writer's refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "meshfile/PlatformRawFile.h"
#include "meshfile/VoxelMeshFile.h"
#include "meshfile/VoxelMeshWriter.h"
#include "MeshBytes.h"
#include "sample/Sample.h"

using meshfile::MeshBox;
using meshfile::MeshChannel;
using meshfile::MeshVoxel;
using meshfile::PlatformRawFile;
using meshfile::VoxelMeshFile;
using meshfile::VoxelMeshWriter;

namespace {

using sample::SampleOptions;

SampleOptions Options(int voxels, int faces, int materials, bool preview = true) {
    SampleOptions o;
    o.voxels = voxels;
    o.facesPerVoxel = faces;
    o.materials = materials;
    o.preview = preview;
    return o;
}

// What was generated is what the reader gives back: every voxel's flags, box and channels,
// byte for byte, and the file is exactly as long as the layout says.
TEST(SampleFile, ReaderGivesBackTheGeneratedVoxels) {
    testmesh::TempDir dir;
    const SampleOptions cases[] = {Options(4, 200, 3), Options(1, 1, 1, false), Options(0, 10, 2),
                                   Options(0, 10, 2, false), Options(6, 33, 5)};
    for (const SampleOptions& options : cases) {
        SCOPED_TRACE(std::to_string(options.voxels) + " voxels, " + std::to_string(options.facesPerVoxel) + " faces");
        const std::string path = dir.Path("sample.vrmesh");
        std::string error;
        ASSERT_TRUE(sample::WriteSampleMesh(path.c_str(), options, &error)) << error;
        sample::SampleLayout layout = sample::ComputeSampleLayout(options);
        EXPECT_EQ(std::filesystem::file_size(path), sample::SampleFileSize(layout));

        VoxelMeshFile reader;
        ASSERT_EQ(reader.Open(path.c_str()), 1) << reader.GetOpenErrorText();
        ASSERT_EQ(reader.GetNumVoxels(), layout.totalVoxels());
        for (int i = 0; i < reader.GetNumVoxels(); ++i) {
            sample::SampleVoxel expected;
            sample::MakeSampleVoxel(layout, i, &expected);
            EXPECT_EQ(reader.GetVoxelFlags(i), expected.flags);
            MeshBox box;
            reader.GetVoxelBBox(box, i);
            const float got[6] = {box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ};
            for (int a = 0; a < 6; ++a) EXPECT_EQ(got[a], expected.bbox[a]) << "voxel " << i;
            MeshVoxel* voxel = reader.GetVoxel(i);
            ASSERT_NE(voxel, nullptr);
            ASSERT_EQ(voxel->numChannels, static_cast<int32_t>(expected.channels.size()));
            for (const sample::SampleChannel& c : expected.channels) {
                const MeshChannel* loaded = voxel->GetChannel(c.id);
                ASSERT_NE(loaded, nullptr) << "voxel " << i << " channel " << c.id;
                EXPECT_TRUE(loaded->IsComplete());
                EXPECT_EQ(loaded->elementSize, c.elementSize);
                EXPECT_EQ(loaded->numElements, c.numElements);
                ASSERT_EQ(loaded->GetDataSize(), c.bytes.size());
                EXPECT_EQ(std::memcmp(loaded->GetData(), c.bytes.data(), c.bytes.size()), 0)
                    << "voxel " << i << " channel " << c.id;
            }
            reader.ReleaseVoxel(voxel);
        }
        reader.Close();
    }
}

TEST(SampleFile, SameOptionsWriteTheSameBytes) {
    testmesh::TempDir dir;
    const std::string a = dir.Path("a.vrmesh"), b = dir.Path("b.vrmesh");
    ASSERT_TRUE(sample::WriteSampleMesh(a.c_str(), Options(3, 100, 2), nullptr));
    ASSERT_TRUE(sample::WriteSampleMesh(b.c_str(), Options(3, 100, 2), nullptr));
    EXPECT_EQ(testmesh::ReadBytes(a), testmesh::ReadBytes(b));
}

// Saving holds one generated voxel at a time, and the writer's two paths agree on the bytes.
TEST(SampleFile, SampleMeshHoldsOneVoxelWhileSaving) {
    struct CountingMesh : sample::SampleMesh {
        using SampleMesh::SampleMesh;
        int held = 0, most = 0;
        MeshVoxel* GetVoxel(int32_t index, uint64_t* loaded = nullptr) override {
            MeshVoxel* v = SampleMesh::GetVoxel(index, loaded);
            if (v) most = std::max(most, ++held);
            return v;
        }
        void ReleaseVoxel(MeshVoxel* voxel, uint64_t* freed = nullptr) override {
            if (voxel) --held;
            SampleMesh::ReleaseVoxel(voxel, freed);
        }
    };
    testmesh::TempDir dir;
    CountingMesh mesh(Options(5, 60, 2));
    const std::string whole = dir.Path("whole.vrmesh");
    ASSERT_EQ(mesh.SaveToFile(whole.c_str()), 1);
    EXPECT_EQ(mesh.most, 1);
    EXPECT_EQ(mesh.held, 0);

    const std::string incremental = dir.Path("incremental.vrmesh");
    PlatformRawFile out;
    ASSERT_EQ(out.OpenForWriting(incremental.c_str(), 0), 0);
    VoxelMeshWriter writer(out);
    for (int i = 0; i < mesh.GetNumVoxels(); ++i) {
        MeshVoxel* v = mesh.GetVoxel(i);
        MeshBox box;
        ASSERT_TRUE(writer.Save(*v, mesh.GetVoxelBBox(box, i), mesh.GetVoxelFlags(i)));
        mesh.ReleaseVoxel(v);
    }
    ASSERT_TRUE(writer.Finish());
    ASSERT_EQ(out.Close(), 0);
    EXPECT_EQ(testmesh::ReadBytes(whole), testmesh::ReadBytes(incremental));
}

TEST(SampleFile, SampleMeshRefusesBadIndicesAndForeignVoxels) {
    sample::SampleMesh mesh(Options(2, 10, 1));
    EXPECT_EQ(mesh.GetVoxel(-1), nullptr);
    EXPECT_EQ(mesh.GetVoxel(3), nullptr);
    EXPECT_EQ(mesh.GetVoxelFlags(3), 0u);
    MeshBox box;
    mesh.GetVoxelBBox(box, 7);
    EXPECT_EQ(box.minX, MeshBox::kEmptyMin);
    MeshVoxel stranger;
    uint64_t freed = 99;
    mesh.ReleaseVoxel(&stranger, &freed);  // not one of its voxels: ignored
    EXPECT_EQ(freed, 0u);
    uint64_t loaded = 0;
    MeshVoxel* v = mesh.GetVoxel(1, &loaded);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(loaded, v->GetMemUsage());
    EXPECT_EQ(mesh.GetVoxel(1, &loaded), v);  // a second hold shares the voxel
    EXPECT_EQ(loaded, 0u);
    mesh.ReleaseVoxel(v, &freed);
    EXPECT_EQ(freed, 0u);
    EXPECT_EQ(v->numChannels, 4);
    mesh.ReleaseVoxel(v, &freed);
    EXPECT_GT(freed, 0u);
}

TEST(SampleFile, WritingOverAFileAReaderHoldsLeavesItUntouched) {
    testmesh::TempDir dir;
    const std::string path = dir.Path("held.vrmesh");
    ASSERT_TRUE(sample::WriteSampleMesh(path.c_str(), Options(2, 20, 1), nullptr));
    const std::string before = testmesh::ReadBytes(path);
    VoxelMeshFile reader;
    ASSERT_EQ(reader.Open(path.c_str()), 1);
    std::string error;
    EXPECT_FALSE(sample::WriteSampleMesh(path.c_str(), Options(9, 90, 3), &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    reader.Close();
    EXPECT_EQ(testmesh::ReadBytes(path), before);
}

TEST(SampleFile, RefusalsSayWhy) {
    testmesh::TempDir dir;
    std::string error;
    const std::string missingFolder = dir.Path("no-such-folder/out.vrmesh");
    EXPECT_FALSE(sample::WriteSampleMesh(missingFolder.c_str(), Options(1, 6, 1), &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(missingFolder));

    const std::string path = dir.Path("bad.vrmesh");
    EXPECT_FALSE(sample::WriteSampleMesh(path.c_str(), Options(1, 0, 1), &error));
    EXPECT_NE(error.find("--faces-per-voxel"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path)) << "bad options must not create the file";
}

}  // namespace
