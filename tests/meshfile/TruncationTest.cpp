// Every truncation of a sample file opens or fails cleanly, and never shows unread bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "meshfile/PlatformRawFile.h"
#include "meshfile/VoxelMeshFile.h"
#include "support/MemoryMesh.h"
#include "support/MemoryRawFile.h"
#include "support/TempDir.h"

using meshfile::MeshChannel;
using meshfile::MeshOpenError;
using meshfile::MeshVoxel;
using meshfile::PlatformRawFile;
using meshfile::VoxelMeshFile;

namespace {

// Original bytes of each channel, by voxel and position in the loaded order, from the whole file.
struct Reference {
    std::vector<std::vector<std::string>> data;
};

TEST(TruncationTest, EveryLengthOpensOrFailsCleanly) {
    const std::vector<uint8_t> whole = SaveToBytes(SampleVoxels());
    MemoryRawFile full(whole);
    VoxelMeshFile fullReader;
    ASSERT_EQ(fullReader.Open(full), 1);
    const uint64_t tableOffset = fullReader.GetTableOffset();
    Reference ref;
    for (int32_t i = 0; i < fullReader.GetNumVoxels(); ++i) {
        MeshVoxel* v = fullReader.GetVoxel(i);
        std::vector<std::string> channels;
        for (int32_t k = 0; k < v->numChannels; ++k)
            channels.emplace_back(static_cast<const char*>(v->channels[k].GetData()), v->channels[k].GetDataSize());
        ref.data.push_back(channels);
        fullReader.ReleaseVoxel(v);
    }

    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        MemoryRawFile cut(std::vector<uint8_t>(whole.begin(), whole.begin() + long(length)));
        VoxelMeshFile reader;
        const int32_t opened = reader.Open(cut);
        // Blocks come before the table, so every cut loses some of the table.
        EXPECT_EQ(opened, 0);
        EXPECT_FALSE(cut.isOpen);
        EXPECT_EQ(reader.GetNumVoxels(), 0);
        MeshOpenError expected = MeshOpenError::TableCutShort;
        if (length < 12) expected = MeshOpenError::HeaderCutShort;
        else if (length < tableOffset) expected = MeshOpenError::TableOffsetBeyondFile;
        else if (length < tableOffset + 4) expected = MeshOpenError::VoxelCountCutShort;
        EXPECT_EQ(reader.GetOpenError(), expected) << reader.GetOpenErrorText();
        if (expected == MeshOpenError::TableCutShort) {
            EXPECT_EQ(reader.GetOpenErrorVoxel(), int32_t((length - tableOffset - 4) / 36));
        }
    }

    // Cut blocks, whole table: the table moved to the front so truncating blocks keeps it whole.
    // Every voxel then loads what lies before the cut and nothing else.
    const size_t tableBytes = whole.size() - tableOffset;
    for (size_t keep = 12; keep <= tableOffset; ++keep) {
        SCOPED_TRACE("blocks kept " + std::to_string(keep));
        // Layout: header(12) table blocks[12, keep) with the offsets moved by the table's size.
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + 12);
        bytes.insert(bytes.end(), whole.begin() + long(tableOffset), whole.end());
        const uint64_t newTable = 12;
        std::memcpy(bytes.data() + 4, &newTable, 8);
        for (int32_t i = 0; i < 3; ++i) {
            uint64_t offset = 0;
            std::memcpy(&offset, bytes.data() + 12 + 4 + 36 * i, 8);
            offset += tableBytes;
            std::memcpy(bytes.data() + 12 + 4 + 36 * i, &offset, 8);
        }
        bytes.insert(bytes.end(), whole.begin() + 12, whole.begin() + long(keep));
        MemoryRawFile file(bytes);
        VoxelMeshFile reader;
        ASSERT_EQ(reader.Open(file), 1);
        for (int32_t i = 0; i < 3; ++i) {
            MeshVoxel* v = reader.GetVoxel(i);
            ASSERT_TRUE(v->numChannels == 0 || v->numChannels == int32_t(ref.data[i].size()));
            for (int32_t k = 0; k < v->numChannels; ++k) {
                const MeshChannel& c = v->channels[k];
                if (!c.GetData()) continue;
                const std::string held(static_cast<const char*>(c.GetData()), c.GetDataSize());
                bool matches = false;
                for (const std::string& r : ref.data[i]) matches |= r == held;
                EXPECT_TRUE(matches) << "voxel " << i << " channel " << k;
            }
            reader.ReleaseVoxel(v);
        }
        if (keep == tableOffset) {
            for (int32_t i = 0; i < 3; ++i) {
                MeshVoxel* v = reader.GetVoxel(i);
                for (int32_t k = 0; k < v->numChannels; ++k) EXPECT_TRUE(v->channels[k].IsComplete());
                reader.ReleaseVoxel(v);
            }
        }
        reader.Close();
    }
}

// The same on disk, through the platform backend, for the table cuts.
TEST(TruncationTest, CutFilesOnDiskAreClosedAfterRefusal) {
    TempDir dir;
    const std::vector<uint8_t> whole = SaveToBytes(SampleVoxels());
    const std::string name = dir.Path("cut.vrmesh");
    for (size_t length : {size_t(0), size_t(3), size_t(11), whole.size() - 37, whole.size() - 1}) {
        SCOPED_TRACE(length);
        WriteFileBytes(name, std::vector<uint8_t>(whole.begin(), whole.begin() + long(length)));
        VoxelMeshFile reader;
        EXPECT_EQ(reader.Open(name.c_str()), 0);
        EXPECT_NE(reader.GetOpenErrorText(), "");
        PlatformRawFile writer;
        EXPECT_EQ(writer.OpenForWriting(name.c_str(), 0), 0);
        writer.Close();
    }
}

}  // namespace
