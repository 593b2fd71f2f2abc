// Where each voxel's block ends and which voxels share one, decided from the table alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "meshfile/VoxelMeshFile.h"
#include "support/ByteWriter.h"
#include "support/MemoryMesh.h"
#include "support/MemoryRawFile.h"

using meshfile::MeshChannel;
using meshfile::MeshVoxel;
using meshfile::VoxelMeshFile;

namespace {

// A block of one channel (id, element size 1) holding `data`, with a checksum word.
std::vector<uint8_t> OneChannelBlock(uint16_t id, const std::string& data) {
    return ByteWriter().U32(1).ChannelHeader(1, int32_t(data.size()), id).Text(data).U32(0).bytes;
}

// Header, `blocks` back to back from offset 12, then a table naming `offsets` (flags 1).
std::vector<uint8_t> FileOf(const std::vector<uint8_t>& blocks, const std::vector<uint64_t>& offsets) {
    ByteWriter w;
    w.Header(12 + blocks.size()).Raw(blocks.data(), blocks.size()).U32(uint32_t(offsets.size()));
    for (uint64_t offset : offsets) w.Entry(offset, 0, 0, 0, 1, 1, 1, 1);
    return w.bytes;
}

std::string Held(const MeshChannel* c) {
    return c && c->GetData() ? std::string(static_cast<const char*>(c->GetData()), c->GetDataSize()) : "<none>";
}

TEST(BlockLayoutTest, WrittenFilesShareNoBlockAndEachEndsWhereTheNextBegins) {
    std::vector<MemoryVoxel> voxels = SampleVoxels();
    voxels.push_back(MemoryVoxel{});  // a voxel without channels: a 4-byte block
    voxels.push_back(SampleVoxels()[0]);
    MemoryRawFile source(SaveToBytes(voxels));
    VoxelMeshFile reader;
    ASSERT_EQ(reader.Open(source), 1);
    const int32_t n = reader.GetNumVoxels();
    ASSERT_EQ(n, int32_t(voxels.size()));
    int32_t first = -1, second = -1;
    EXPECT_FALSE(reader.GetSharedBlock(first, second));
    EXPECT_EQ(reader.GetSharedBlockText(), "");
    for (int32_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reader.GetVoxelBlockOwner(i), i);
        const bool last = i == n - 1;
        EXPECT_EQ(reader.GetVoxelAfter(i), last ? -1 : i + 1);
        EXPECT_EQ(reader.GetVoxelBlockEnd(i), last ? reader.GetTableOffset() : reader.GetVoxelOffset(i + 1));
        // Each block fits its bounds exactly, so every channel loads whole.
        MeshVoxel* voxel = reader.GetVoxel(i);
        ASSERT_NE(voxel, nullptr);
        ASSERT_EQ(voxel->numChannels, int32_t(voxels[size_t(i)].channels.size()));
        for (int32_t k = 0; k < voxel->numChannels; ++k) {
            EXPECT_TRUE(voxel->channels[k].IsComplete()) << k;
            EXPECT_TRUE(voxel->channels[k].hasStoredChecksum) << k;
        }
        reader.ReleaseVoxel(voxel);
    }
    reader.Close();
}

TEST(BlockLayoutTest, RepeatedBlocksAreFoundFromTheTableWithoutReadingABlock) {
    const std::vector<uint8_t> a = OneChannelBlock(0, "aaaa"), b = OneChannelBlock(1, "bb"),
                               c = OneChannelBlock(2, "c");
    std::vector<uint8_t> blocks = a;
    blocks.insert(blocks.end(), b.begin(), b.end());
    blocks.insert(blocks.end(), c.begin(), c.end());
    const uint64_t at = 12, bt = at + a.size(), ct = bt + b.size(), table = ct + c.size();
    // Out of order, with A named twice (voxels 1, 4) and B twice (voxels 0, 2).
    MemoryRawFile source(FileOf(blocks, {bt, at, bt, ct, at}));
    VoxelMeshFile reader;
    ASSERT_EQ(reader.Open(source), 1);
    // The header, the count and the table: nothing else.
    EXPECT_EQ(source.bytesRead, 12u + 4 + 5 * 36);

    int32_t first = -1, second = -1;
    ASSERT_TRUE(reader.GetSharedBlock(first, second));
    // Of the two shared blocks, the one repeated by the earlier voxel is named.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(reader.GetSharedBlockText(), "voxels 0 and 2 share the block at offset " + std::to_string(bt));

    struct Row {
        int32_t owner, after;
        uint64_t end;
    };
    const Row rows[] = {{0, 3, ct}, {1, 0, bt}, {0, 3, ct}, {3, -1, table}, {1, 0, bt}};
    for (int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reader.GetVoxelBlockOwner(i), rows[i].owner);
        EXPECT_EQ(reader.GetVoxelAfter(i), rows[i].after);
        EXPECT_EQ(reader.GetVoxelBlockEnd(i), rows[i].end);
    }
    // The library still loads what each entry names; refusing is the callers' choice.
    MeshVoxel* voxel = reader.GetVoxel(4);
    EXPECT_EQ(Held(voxel->GetChannel(0)), "aaaa");
    reader.ReleaseVoxel(voxel);
    reader.Close();

    // Closing forgets the layout: the next file is judged on its own.
    MemoryRawFile sound(SaveToBytes(SampleVoxels()));
    ASSERT_EQ(reader.Open(sound), 1);
    EXPECT_FALSE(reader.GetSharedBlock(first, second));
    EXPECT_EQ(reader.GetVoxelBlockOwner(2), 2);
    reader.Close();
}

TEST(BlockLayoutTest, BlocksPastTheEndHoldNothingToShare) {
    const std::vector<uint8_t> a = OneChannelBlock(0, "aaaa");
    const uint64_t past = uint64_t(1) << 40;
    MemoryRawFile source(FileOf(a, {past, 12, past, past + 1}));
    VoxelMeshFile reader;
    ASSERT_EQ(reader.Open(source), 1);
    int32_t first = -1, second = -1;
    EXPECT_FALSE(reader.GetSharedBlock(first, second));
    EXPECT_EQ(reader.GetVoxelBlockOwner(2), 2);
    EXPECT_EQ(reader.GetVoxelBlockEnd(0), past);
    EXPECT_EQ(reader.GetVoxelAfter(0), -1);
    // The block before the table ends at the table, not at the far entries.
    EXPECT_EQ(reader.GetVoxelBlockEnd(1), 12 + a.size());
    EXPECT_EQ(reader.GetVoxelAfter(1), -1);
    MeshVoxel* voxel = reader.GetVoxel(2);
    EXPECT_EQ(voxel->numChannels, 0);
    reader.ReleaseVoxel(voxel);
    reader.Close();
}

// Blocks that start apart but whose channels claim the bytes of the blocks after them: each
// entry would load most of the file again. Every load stops at the next block's start, so all
// the voxels together hold no more than the file.
TEST(BlockLayoutTest, ABlockIsLoadedOnlyUpToTheNextBlock) {
    struct Case {
        const char* name;
        int32_t nested;  // blocks, each inside the previous one's data
    };
    for (const Case& c : {Case{"two", 2}, Case{"many", 200}}) {
        SCOPED_TRACE(c.name);
        // Block k: count 1, a header whose data runs to the end of the blocks, then block k + 1.
        constexpr uint32_t kStride = 20;  // count and header
        const uint32_t tail = 64;         // the innermost block's own data and checksum
        const uint32_t total = uint32_t(c.nested) * kStride + tail;
        ByteWriter blocks;
        std::vector<uint64_t> offsets;
        for (int32_t k = 0; k < c.nested; ++k) {
            offsets.push_back(12 + blocks.Size());
            const bool innermost = k == c.nested - 1;
            const uint32_t data = innermost ? tail - 4 : total - uint32_t(blocks.Size()) - kStride - 4;
            blocks.U32(1).ChannelHeader(1, int32_t(data), 0);
        }
        blocks.Text(std::string(tail - 4, 'v')).U32(0);
        ASSERT_EQ(blocks.Size(), total);
        MemoryRawFile source(FileOf(blocks.bytes, offsets));
        VoxelMeshFile reader;
        ASSERT_EQ(reader.Open(source), 1);
        uint64_t held = 0;
        for (int32_t k = 0; k < c.nested; ++k) {
            SCOPED_TRACE(k);
            MeshVoxel* voxel = reader.GetVoxel(k);
            const MeshChannel* channel = voxel->GetChannel(0);
            ASSERT_NE(channel, nullptr);
            const bool innermost = k == c.nested - 1;
            EXPECT_EQ(channel->IsComplete(), innermost);
            EXPECT_EQ(Held(channel), innermost ? std::string(tail - 4, 'v') : "<none>");
            held += channel->GetDataSize();
            reader.ReleaseVoxel(voxel);
        }
        EXPECT_LE(held, source.bytes.size());
        reader.Close();
    }
}

}  // namespace
