// Channels and voxels: checksums, block reading and writing, lookup, accounting, safe sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "meshfile/MeshVoxel.h"
#include "support/ByteWriter.h"
#include "support/MemoryMesh.h"
#include "support/MemoryRawFile.h"

using meshfile::MeshChannel;
using meshfile::MeshVoxel;

namespace {

MeshChannel MakeChannel(int32_t elementSize, int32_t numElements, uint16_t id, uint16_t flags, uint32_t extra,
                        const std::string& data) {
    MeshChannel c;
    c.elementSize = elementSize;
    c.numElements = numElements;
    c.channelId = id;
    c.flags = flags;
    c.extra = extra;
    if (!data.empty()) {
        EXPECT_TRUE(c.SetData(data.data(), uint32_t(data.size())));
    }
    return c;
}

std::string HeldText(const MeshChannel* c) {
    if (!c || !c->GetData()) return "<none>";
    return std::string(static_cast<const char*>(c->GetData()), c->GetDataSize());
}

TEST(ChannelTest, ChecksumSumsHeaderWordsAndTrailingBytes) {
    struct Case {
        int32_t elementSize, numElements;
        uint16_t id, flags;
        uint32_t extra;
        std::string data;
        uint32_t checksum;
    };
    for (const Case& c : std::vector<Case>{
             {5, 1, 1, 2, 3, "abcde", 0x646362D2u},
             {1, 3, 7, 0, 0, "abc", 305u},
             {0, 0, 0, 0, 0, "", 0u},
             // High bytes count as unsigned, and the sum wraps.
             {1, 1, 0xFFFF, 0xFFFF, 0xFFFFFFFF, "\xff", 2u + 0xFFFF + 0xFFFF - 1 + 0xFF},
             // A byte count negative as signed sums no data.
             {-1, 3, 0, 0, 0, "", uint32_t(-1 + 3)},
         }) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(MakeChannel(c.elementSize, c.numElements, c.id, c.flags, c.extra, c.data).Checksum(), c.checksum);
    }
}

TEST(ChannelTest, MemUsageCountsHeldBytes) {
    MeshVoxel voxel;
    EXPECT_EQ(voxel.GetMemUsage(), 32u);
    std::vector<uint8_t> vertices(1200, 1);
    ASSERT_NE(voxel.AddChannel(0, 12, 100, vertices.data()), nullptr);
    EXPECT_EQ(voxel.GetMemUsage(), 32u + 20 + 1200);
    voxel.channels[0].FreeData();
    EXPECT_EQ(voxel.GetMemUsage(), 52u);
    voxel.FreeChannels();
    EXPECT_EQ(voxel.GetMemUsage(), 32u);
    EXPECT_EQ(voxel.numChannels, 0);
    EXPECT_EQ(voxel.sorted, 0);
}

// Hand-made block: count, headers, data, checksums.
std::vector<uint8_t> Block(const std::vector<std::pair<uint16_t, std::string>>& channels) {
    ByteWriter w;
    w.U32(uint32_t(channels.size()));
    for (const auto& [id, data] : channels) w.ChannelHeader(1, int32_t(data.size()), id);
    for (const auto& [id, data] : channels) w.Text(data);
    for (const auto& [id, data] : channels) w.U32(0xC0FFEE00u + id);  // not the true sums
    return w.bytes;
}

void Load(MeshVoxel& voxel, const std::vector<uint8_t>& bytes) {
    MemoryRawFile file(bytes);
    voxel.ReadChannels(file, int64_t(bytes.size()));
}

TEST(ChannelTest, LoadSortsByIdAndFindsByBisection) {
    MeshVoxel voxel;
    Load(voxel, Block({{7, "names"}, {0, "verts"}, {6, "info"}, {1, "faces"}}));
    ASSERT_EQ(voxel.numChannels, 4);
    EXPECT_EQ(voxel.sorted, 1);
    const uint16_t ids[] = {0, 1, 6, 7};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(voxel.channels[i].channelId, ids[i]);
    EXPECT_EQ(voxel.GetChannel(6), &voxel.channels[2]);
    EXPECT_EQ(HeldText(voxel.GetChannel(7)), "names");
    // Wrong stored checksums load like right ones, and are kept for whoever checks them.
    EXPECT_TRUE(voxel.channels[0].hasStoredChecksum);
    EXPECT_EQ(voxel.channels[0].storedChecksum, 0xC0FFEE00u);
    for (int32_t missing : {-1, 2, 5, 8, 65536, 65536 + 6}) EXPECT_EQ(voxel.GetChannel(missing), nullptr);
}

TEST(ChannelTest, DuplicateIdsBothLoadAndLookupFindsTheLastSorted) {
    MeshVoxel voxel;
    Load(voxel, Block({{1, "first"}, {3, "other"}, {1, "second"}}));
    ASSERT_EQ(voxel.numChannels, 3);
    EXPECT_EQ(voxel.GetChannel(1), &voxel.channels[1]);
    EXPECT_EQ(voxel.channels[0].channelId, 1);
    EXPECT_EQ(voxel.channels[1].channelId, 1);
}

TEST(ChannelTest, UnsortedLookupFindsTheFirst) {
    MeshVoxel voxel;
    ASSERT_NE(voxel.AddChannel(4, 1, 1, "a"), nullptr);
    ASSERT_NE(voxel.AddChannel(2, 1, 1, "b"), nullptr);
    ASSERT_NE(voxel.AddChannel(4, 1, 1, "c"), nullptr);
    EXPECT_EQ(voxel.sorted, 0);
    EXPECT_EQ(HeldText(voxel.GetChannel(4)), "a");
    EXPECT_EQ(voxel.GetChannel(3), nullptr);
    voxel.SortChannels();
    EXPECT_EQ(voxel.channels[0].channelId, 2);
}

TEST(ChannelTest, EmptyBlocksAndUnreadableCountsGiveNoChannels) {
    for (const std::vector<uint8_t>& bytes :
         {ByteWriter().U32(0).bytes, std::vector<uint8_t>{}, std::vector<uint8_t>{1, 0},
          ByteWriter().U32(0x80000000u).bytes, ByteWriter().U32(0xFFFFFFFFu).bytes}) {
        MeshVoxel voxel;
        Load(voxel, bytes);
        EXPECT_EQ(voxel.numChannels, 0);
        EXPECT_EQ(voxel.GetChannel(0), nullptr);
        EXPECT_EQ(voxel.GetMemUsage(), 32u);
    }
}

TEST(ChannelTest, DataCutShortIsDroppedAndHeadersKept) {
    std::vector<uint8_t> bytes = Block({{2, "abcd"}, {1, "0123456789"}});
    // Cut inside the second channel's data: 4 + 32 + 4 + 3.
    bytes.resize(4 + 32 + 4 + 3);
    MeshVoxel voxel;
    Load(voxel, bytes);
    ASSERT_EQ(voxel.numChannels, 2);
    const MeshChannel* cut = voxel.GetChannel(1);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->numElements, 10);
    EXPECT_EQ(cut->GetData(), nullptr);
    EXPECT_EQ(cut->GetDataSize(), 0u);
    EXPECT_EQ(cut->GetElementCount(1), 0u);
    EXPECT_FALSE(cut->IsComplete());
    EXPECT_EQ(HeldText(voxel.GetChannel(2)), "abcd");
    EXPECT_TRUE(voxel.GetChannel(2)->IsComplete());
    EXPECT_FALSE(voxel.GetChannel(2)->hasStoredChecksum);
}

TEST(ChannelTest, HeadersCutShortDropTheChannels) {
    std::vector<uint8_t> bytes = Block({{2, "abcd"}, {1, "0123456789"}});
    bytes.resize(4 + 16 + 9);
    MeshVoxel voxel;
    Load(voxel, bytes);
    EXPECT_EQ(voxel.numChannels, 0);
    // Without a known size, the short header read drops them too.
    MemoryRawFile file(bytes);
    voxel.ReadChannels(file);
    EXPECT_EQ(voxel.numChannels, 0);
}

TEST(ChannelTest, MissingChecksumsAreReportedMissing) {
    std::vector<uint8_t> bytes = Block({{2, "abcd"}, {1, "xy"}});
    bytes.resize(bytes.size() - 2);
    MeshVoxel voxel;
    Load(voxel, bytes);
    ASSERT_EQ(voxel.numChannels, 2);
    // Stored in header order: id 2 then id 1; only the first sum is whole.
    EXPECT_TRUE(voxel.GetChannel(2)->hasStoredChecksum);
    EXPECT_FALSE(voxel.GetChannel(1)->hasStoredChecksum);
    EXPECT_TRUE(voxel.GetChannel(1)->IsComplete());
}

// Sizes the file claims never size a read: the held bytes do.
TEST(ChannelTest, AccessorsBoundReadsByHeldBytes) {
    struct Case {
        const char* name;
        int32_t elementSize, numElements;
        uint32_t dataBytes;    // bytes the file holds for it (the 32-bit product when positive)
        uint32_t held;         // GetDataSize after loading
        uint32_t elementsOf4;  // GetElementCount(4)
    };
    for (const Case& c : std::vector<Case>{
             {"plain", 4, 3, 12, 12, 3},
             {"product wraps to 4", 4, 0x40000001, 4, 4, 1},
             {"product wraps to 0", 0x10000, 0x10000, 0, 0, 0},
             {"negative count", 4, -3, 0, 0, 0},
             {"negative size", -4, 3, 0, 0, 0},
             {"product negative", 0x10000, 0x8000, 0, 0, 0},
             {"declared element larger than expected", 8, 2, 16, 16, 2},
         }) {
        SCOPED_TRACE(c.name);
        ByteWriter w;
        w.U32(1).ChannelHeader(c.elementSize, c.numElements, 0);
        for (uint32_t i = 0; i < c.dataBytes; ++i) w.bytes.push_back(uint8_t('a' + i % 26));
        w.U32(0);
        MeshVoxel voxel;
        Load(voxel, w.bytes);
        ASSERT_EQ(voxel.numChannels, 1);
        const MeshChannel& ch = voxel.channels[0];
        EXPECT_EQ(ch.GetDataSize(), c.held);
        EXPECT_EQ(ch.GetData() != nullptr, c.held > 0);
        EXPECT_EQ(ch.GetElementCount(4), c.elementsOf4);
        EXPECT_EQ(ch.GetElementCount(0), 0u);
        EXPECT_TRUE(ch.IsComplete());
        EXPECT_TRUE(ch.hasStoredChecksum);
    }
}

TEST(ChannelTest, WriteThenReadGivesTheSameChannelsSorted) {
    MeshVoxel voxel;
    ASSERT_NE(voxel.AddChannel(7, 1, 3, "abc", 0, 0), nullptr);
    ASSERT_NE(voxel.AddChannel(0, 12, 1, "aaaabbbbcccc", 5, 77), nullptr);
    ASSERT_NE(voxel.AddChannel(3, 4, 0, nullptr), nullptr);
    MemoryRawFile out({}, true);
    ASSERT_EQ(voxel.WriteChannels(out), 1);
    EXPECT_EQ(out.bytes.size(), 4u + 3 * 16 + 3 + 12 + 0 + 3 * 4);
    MeshVoxel back;
    Load(back, out.bytes);
    ASSERT_EQ(back.numChannels, 3);
    const uint16_t ids[] = {0, 3, 7};
    for (int i = 0; i < 3; ++i) {
        const MeshChannel& c = back.channels[i];
        const MeshChannel* orig = voxel.GetChannel(ids[i]);
        EXPECT_EQ(c.channelId, ids[i]);
        EXPECT_EQ(c.elementSize, orig->elementSize);
        EXPECT_EQ(c.numElements, orig->numElements);
        EXPECT_EQ(c.flags, orig->flags);
        EXPECT_EQ(c.extra, orig->extra);
        EXPECT_EQ(HeldText(&c), HeldText(orig));
        EXPECT_EQ(c.storedChecksum, orig->Checksum());
    }
}

TEST(ChannelTest, ChannelWithoutItsDataIsNotWritten) {
    MeshVoxel voxel;
    ASSERT_NE(voxel.AddChannel(0, 1, 4, "abcd"), nullptr);
    ASSERT_NE(voxel.AddChannel(1, 1, 4, "efgh"), nullptr);
    voxel.channels[1].FreeData();
    MemoryRawFile out({}, true);
    EXPECT_EQ(voxel.WriteChannels(out), 0);
    EXPECT_TRUE(out.bytes.empty());
}

TEST(ChannelTest, AddChannelRefusesImpossibleSizes) {
    MeshVoxel voxel;
    EXPECT_EQ(voxel.AddChannel(0, -1, 2, "ab"), nullptr);
    EXPECT_EQ(voxel.AddChannel(0, 0x10000, 0x10000, "ab"), nullptr);
    EXPECT_EQ(voxel.AddChannel(0, 4, 2, nullptr), nullptr);
    EXPECT_EQ(voxel.numChannels, 0);
}

TEST(ChannelTest, MovedVoxelsKeepTheirChannelsOnce) {
    MeshVoxel a;
    ASSERT_NE(a.AddChannel(1, 1, 2, "hi"), nullptr);
    MeshVoxel b(std::move(a));
    EXPECT_EQ(a.numChannels, 0);
    EXPECT_EQ(a.channels, nullptr);
    ASSERT_EQ(b.numChannels, 1);
    EXPECT_EQ(HeldText(b.GetChannel(1)), "hi");
}

}  // namespace

namespace {

// Small and large blocks (the large one's data passes the loader's first read) load the same with
// and without a known size, and neither load reads a byte past the block.
TEST(ChannelTest, BoundedAndUnboundedLoadsAgreeAndStayInTheBlock) {
    for (size_t size : {3u, 300u, 70000u}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> bytes = Block({{5, std::string(size, 'a')}, {2, "xyz"}, {9, std::string(size + 1, 'b')}});
        const size_t blockBytes = bytes.size();
        bytes.insert(bytes.end(), 64, 'J');  // the next block's bytes
        MeshVoxel bounded, unbounded;
        MemoryRawFile first(bytes), second(bytes);
        bounded.ReadChannels(first, int64_t(blockBytes));
        unbounded.ReadChannels(second);
        EXPECT_LE(first.bytesRead, blockBytes);
        EXPECT_EQ(second.position, blockBytes);
        ASSERT_EQ(bounded.numChannels, 3);
        ASSERT_EQ(unbounded.numChannels, 3);
        for (int32_t i = 0; i < 3; ++i) {
            const MeshChannel& a = bounded.channels[i];
            const MeshChannel& b = unbounded.channels[i];
            EXPECT_EQ(a.channelId, b.channelId);
            ASSERT_TRUE(a.IsComplete());
            ASSERT_TRUE(b.IsComplete());
            EXPECT_EQ(HeldText(&a), HeldText(&b));
            EXPECT_TRUE(a.hasStoredChecksum);
            EXPECT_TRUE(b.hasStoredChecksum);
            EXPECT_EQ(a.storedChecksum, 0xC0FFEE00u + a.channelId);
            EXPECT_EQ(b.storedChecksum, a.storedChecksum);
        }
        EXPECT_EQ(HeldText(bounded.GetChannel(9)), std::string(size + 1, 'b'));
    }
}

}  // namespace
