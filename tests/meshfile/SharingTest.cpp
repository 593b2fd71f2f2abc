// Sharing between readers and writers of one file, through the platform's own rules.
#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "meshfile/PlatformRawFile.h"
#include "meshfile/VoxelMeshFile.h"
#include "support/MemoryMesh.h"
#include "support/TempDir.h"

using meshfile::MeshOpenError;
using meshfile::MeshVoxel;
using meshfile::PlatformRawFile;
using meshfile::RawFile;
using meshfile::SystemErrorText;
using meshfile::VoxelMeshFile;

namespace {

class SharingTest : public ::testing::Test {
protected:
    void SetUp() override { WriteFileBytes(name, original); }

    TempDir dir;
    std::string name = dir.Path("shared.vrmesh");
    std::vector<uint8_t> original = SaveToBytes(SampleVoxels());
    MemoryMesh replacement{{}};
};

TEST_F(SharingTest, SaveOntoAFileAReaderHoldsFailsAndLeavesItUntouched) {
    VoxelMeshFile reader;
    ASSERT_EQ(reader.Open(name.c_str()), 1);
    EXPECT_EQ(replacement.SaveToFile(name.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(name), original);
    // The reader's own save onto its file, too.
    EXPECT_EQ(reader.SaveToFile(name.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(name), original);
    // Appending is refused as well.
    PlatformRawFile append;
    EXPECT_EQ(append.OpenForWriting(name.c_str(), 1), PlatformRawFile::kSharingViolation);
    EXPECT_EQ(append.OpenForWriting(name.c_str(), 0), PlatformRawFile::kSharingViolation);
    EXPECT_EQ(ReadFileBytes(name), original);
    // The reader still reads its voxels.
    MeshVoxel* voxel = reader.GetVoxel(0);
    EXPECT_EQ(voxel->numChannels, 3);
    reader.ReleaseVoxel(voxel);
    reader.Close();
    EXPECT_EQ(replacement.SaveToFile(name.c_str()), 1);
    EXPECT_EQ(ReadFileBytes(name).size(), 16u);
}

TEST_F(SharingTest, FileOpenForWritingCannotBeRead) {
    PlatformRawFile writer;
    ASSERT_EQ(writer.OpenForWriting(name.c_str(), 1), 0);
    VoxelMeshFile reader;
    EXPECT_EQ(reader.Open(name.c_str()), 0);
    EXPECT_EQ(reader.GetOpenError(), MeshOpenError::CannotOpen);
    EXPECT_EQ(reader.GetOpenErrorCode(), PlatformRawFile::kSharingViolation);
    EXPECT_EQ(reader.GetOpenErrorText(), "cannot open: " + SystemErrorText(PlatformRawFile::kSharingViolation));
    // A second writer is refused too.
    PlatformRawFile second;
    EXPECT_NE(second.OpenForWriting(name.c_str(), 0), 0);
    ASSERT_EQ(writer.Close(), 0);
    EXPECT_EQ(ReadFileBytes(name), original);
    EXPECT_EQ(reader.Open(name.c_str()), 1);
    reader.Close();
}

TEST_F(SharingTest, ReadersShare) {
    VoxelMeshFile a, b;
    ASSERT_EQ(a.Open(name.c_str()), 1);
    ASSERT_EQ(b.Open(name.c_str()), 1);
    PlatformRawFile raw;
    EXPECT_EQ(raw.OpenWith(name.c_str(), RawFile::kGenericRead, RawFile::kShareRead, RawFile::kOpenExisting), 0);
    raw.Close();
    a.Close();
    // One reader left is enough to keep writers out.
    EXPECT_EQ(replacement.SaveToFile(name.c_str()), 0);
    b.Close();
    EXPECT_EQ(replacement.SaveToFile(name.c_str()), 1);
}

// No way out of the reader leaves the file held: a failed open, or a reader never closed.
TEST_F(SharingTest, FileIsFreeAfterAFailedOpenAndAfterTheReaderIsGone) {
    std::vector<uint8_t> cut = original;
    cut.resize(cut.size() - 4);  // the last entry loses its flags
    WriteFileBytes(name, cut);
    {
        VoxelMeshFile reader;
        EXPECT_EQ(reader.Open(name.c_str()), 0);
        EXPECT_EQ(reader.GetOpenError(), MeshOpenError::TableCutShort);
        EXPECT_EQ(reader.GetOpenErrorVoxel(), 2);
        EXPECT_EQ(replacement.SaveToFile(name.c_str()), 1);
    }
    {
        VoxelMeshFile reader;
        ASSERT_EQ(reader.Open(name.c_str()), 1);
    }
    EXPECT_EQ(replacement.SaveToFile(name.c_str()), 1);
}

#ifndef _WIN32
// The locks hold between processes, not only between opens of one process.
TEST_F(SharingTest, AnotherProcessCannotWriteWhatAReaderHolds) {
    VoxelMeshFile reader;
    ASSERT_EQ(reader.Open(name.c_str()), 1);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PlatformRawFile writer;
        const int32_t code = writer.OpenForWriting(name.c_str(), 0);
        _exit(code == PlatformRawFile::kSharingViolation ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFileBytes(name), original);
    reader.Close();
}
#endif

}  // namespace
