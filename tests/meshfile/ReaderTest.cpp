// The reader's voxel holds: load on the first, free on the last, one or two reads per load.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"
#include "support/ByteWriter.h"
#include "support/MemoryMesh.h"
#include "support/MemoryRawFile.h"

using meshfile::MeshBox;
using meshfile::MeshChannel;
using meshfile::MeshVoxel;
using meshfile::VOXEL_FLAG_GEOMETRY;
using meshfile::VOXEL_FLAG_PREVIEW;
using meshfile::VoxelMeshFile;

namespace {

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(reader.Open(source), 1); }
    void TearDown() override { reader.Close(); }

    MemoryRawFile source{SaveToBytes(SampleVoxels())};
    VoxelMeshFile reader;
};

TEST_F(ReaderTest, SecondHoldSharesTheLoadAndLastReleaseFrees) {
    const int readsBefore = source.reads;
    uint64_t loaded = 0, freed = 99;
    MeshVoxel* first = reader.GetVoxel(0, &loaded);
    ASSERT_NE(first, nullptr);
    const int readsOfOneLoad = source.reads - readsBefore;
    EXPECT_EQ(loaded, first->GetMemUsage());
    EXPECT_EQ(loaded, 32u + 3 * 20 + 10 + 24 + 12);
    MeshVoxel* second = reader.GetVoxel(0, &loaded);
    EXPECT_EQ(second, first);
    EXPECT_EQ(loaded, 0u);
    EXPECT_EQ(source.reads - readsBefore, readsOfOneLoad);

    reader.ReleaseVoxel(first, &freed);
    EXPECT_EQ(freed, 0u);
    EXPECT_EQ(first->numChannels, 3);
    reader.ReleaseVoxel(second, &freed);
    EXPECT_EQ(freed, 32u + 3 * 20 + 10 + 24 + 12);
    EXPECT_EQ(first->numChannels, 0);

    // Released by its last holder: the next hold reads the block again.
    MeshVoxel* again = reader.GetVoxel(0);
    EXPECT_EQ(source.reads - readsBefore, 2 * readsOfOneLoad);
    EXPECT_EQ(again->numChannels, 3);
    reader.ReleaseVoxel(again);
}

TEST_F(ReaderTest, LoadReadsTheBlockInFewCalls) {
    const int readsBefore = source.reads;
    MeshVoxel* voxel = reader.GetVoxel(0);
    // A small block comes whole with its count and headers.
    ASSERT_EQ(voxel->numChannels, 3);
    EXPECT_EQ(source.reads - readsBefore, 1);
    reader.ReleaseVoxel(voxel);

    // A large one takes one more read for all of its data and checksums, whatever its channels.
    MemoryVoxel large;
    large.flags = VOXEL_FLAG_GEOMETRY;
    for (uint16_t id = 0; id < 6; ++id)
        large.channels.push_back({id, 4, std::vector<uint8_t>(size_t(20000 + id), uint8_t('a' + id))});
    MemoryRawFile file(SaveToBytes({large}));
    VoxelMeshFile other;
    ASSERT_EQ(other.Open(file), 1);
    const int before = file.reads;
    MeshVoxel* loaded = other.GetVoxel(0);
    EXPECT_EQ(file.reads - before, 2);
    ASSERT_EQ(loaded->numChannels, 6);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(loaded->channels[i].IsComplete());
        EXPECT_TRUE(loaded->channels[i].hasStoredChecksum);
        EXPECT_EQ(loaded->channels[i].storedChecksum, loaded->channels[i].Checksum());
    }
    other.ReleaseVoxel(loaded);
    other.Close();
}

TEST_F(ReaderTest, ChannelsComeBackAsSaved) {
    const std::vector<MemoryVoxel> sample = SampleVoxels();
    for (int32_t i = 0; i < reader.GetNumVoxels(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reader.GetVoxelFlags(i), sample[i].flags);
        MeshVoxel* voxel = reader.GetVoxel(i);
        ASSERT_EQ(voxel->numChannels, int32_t(sample[i].channels.size()));
        EXPECT_EQ(voxel->index, i);
        for (int32_t k = 0; k + 1 < voxel->numChannels; ++k)
            EXPECT_LE(voxel->channels[k].channelId, voxel->channels[k + 1].channelId);
        for (const MemoryChannel& c : sample[i].channels) {
            const MeshChannel* got = voxel->GetChannel(c.id);
            ASSERT_NE(got, nullptr);
            EXPECT_TRUE(got->IsComplete());
            EXPECT_EQ(got->storedChecksum, got->Checksum());
        }
        reader.ReleaseVoxel(voxel);
    }
    // Flags 3 are both geometry and preview.
    EXPECT_EQ(reader.GetVoxelFlags(2) & VOXEL_FLAG_GEOMETRY, VOXEL_FLAG_GEOMETRY);
    EXPECT_EQ(reader.GetVoxelFlags(2) & VOXEL_FLAG_PREVIEW, VOXEL_FLAG_PREVIEW);
}

TEST_F(ReaderTest, ReleasesThatHoldNothingAreIgnored) {
    MeshVoxel stranger;
    uint64_t freed = 99;
    reader.ReleaseVoxel(&stranger, &freed);
    EXPECT_EQ(freed, 0u);
    reader.ReleaseVoxel(nullptr, &freed);
    EXPECT_EQ(freed, 0u);
    MeshVoxel* voxel = reader.GetVoxel(1);
    reader.ReleaseVoxel(voxel);
    reader.ReleaseVoxel(voxel, &freed);  // one more than taken
    EXPECT_EQ(freed, 0u);
    // The count did not go below zero: one hold loads, one release frees.
    voxel = reader.GetVoxel(1);
    EXPECT_EQ(voxel->numChannels, 1);
    reader.ReleaseVoxel(voxel, &freed);
    EXPECT_GT(freed, 0u);
}

TEST_F(ReaderTest, CloseWithHeldVoxelsFreesThemAndReopens) {
    MeshVoxel* voxel = reader.GetVoxel(0);
    ASSERT_NE(voxel, nullptr);
    EXPECT_EQ(reader.Close(), 0);
    EXPECT_EQ(reader.GetNumVoxels(), 0);
    EXPECT_EQ(reader.GetVoxel(0), nullptr);
    MemoryRawFile other{SaveToBytes({})};
    ASSERT_EQ(reader.Open(other), 1);
    EXPECT_EQ(reader.GetNumVoxels(), 0);
    MeshBox box;
    reader.GetBBox(box);
    EXPECT_EQ(box.minX, MeshBox::kEmptyMin);
    EXPECT_EQ(box.maxZ, MeshBox::kEmptyMax);
    reader.Close();
    // The caller's file was closed by the reader; opened again, it reads again.
    EXPECT_FALSE(source.isOpen);
    ASSERT_EQ(source.Open(), 0);
    ASSERT_EQ(reader.Open(source), 1);
    EXPECT_EQ(reader.GetNumVoxels(), 3);
}

TEST_F(ReaderTest, HoldsFromSeveralThreadsLoadOnce) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this] {
            for (int n = 0; n < 200; ++n) {
                MeshVoxel* v = reader.GetVoxel(n % 3);
                ASSERT_NE(v->GetChannel(v->channels[0].channelId), nullptr);
                reader.ReleaseVoxel(v);
            }
        });
    for (std::thread& t : threads) t.join();
    for (int32_t i = 0; i < 3; ++i) {
        uint64_t loaded = 0;
        MeshVoxel* v = reader.GetVoxel(i, &loaded);
        EXPECT_GT(loaded, 0u) << "voxel " << i << " was left held";
        reader.ReleaseVoxel(v);
    }
}

TEST(ReaderBlocksTest, BlocksPastTheEndOrUnreachableLoadEmpty) {
    ByteWriter w;
    w.Header(12)
        .U32(3)
        .Entry(1u << 20, 0, 0, 0, 1, 1, 1, 1)
        .Entry(0x8000000000000000ull, 0, 0, 0, 1, 1, 1, 1)
        .Entry(12 + 4 + 3 * 36, 0, 0, 0, 1, 1, 1, 1);  // exactly at the end
    MemoryRawFile source(w.bytes);
    VoxelMeshFile reader;
    ASSERT_EQ(reader.Open(source), 1);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        uint64_t loaded = 0;
        MeshVoxel* v = reader.GetVoxel(i, &loaded);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->numChannels, 0);
        for (int32_t id : {0, 1, 6, 7}) EXPECT_EQ(v->GetChannel(id), nullptr);
        EXPECT_EQ(loaded, 32u);
        reader.ReleaseVoxel(v);
    }
    reader.Close();
}

}  // namespace

// A large block whose wanted channels (ids 0 and 1) lie between channels the caller does not read.
MemoryVoxel InterleavedVoxel() {
    MemoryVoxel v;
    v.flags = VOXEL_FLAG_GEOMETRY;
    for (uint16_t id : {2, 0, 8, 9, 1, 3})
        v.channels.push_back({id, 4, std::vector<uint8_t>(size_t(20000 + 4 * id), uint8_t('a' + id))});
    return v;
}

TEST(ReaderLoadedChannelsTest, OnlyTheListedChannelsDataIsReadTheRestKeepsItsHeader) {
    MemoryRawFile file(SaveToBytes({InterleavedVoxel()}));
    VoxelMeshFile reader;
    ASSERT_EQ(reader.Open(file), 1);
    MeshVoxel* all = reader.GetVoxel(0);
    const uint64_t allBytes = all->GetMemUsage();
    reader.ReleaseVoxel(all);

    reader.SetLoadedChannels({0, 1});
    const uint64_t before = file.bytesRead;
    uint64_t loaded = 0;
    MeshVoxel* voxel = reader.GetVoxel(0, &loaded);
    ASSERT_EQ(voxel->numChannels, 6);
    for (int32_t i = 0; i < voxel->numChannels; ++i) {
        const MeshChannel& c = voxel->channels[i];
        SCOPED_TRACE(c.channelId);
        EXPECT_EQ(c.numElements, 5000 + c.channelId);
        const bool wanted = c.channelId <= 1;
        EXPECT_EQ(c.IsComplete(), wanted);
        EXPECT_EQ(c.GetDataSize(), wanted ? uint32_t(20000 + 4 * c.channelId) : 0u);
        if (wanted) {
            EXPECT_EQ(static_cast<const uint8_t*>(c.GetData())[19999], uint8_t('a' + c.channelId));
        }
        // The stored checksums after the data are still read.
        EXPECT_TRUE(c.hasStoredChecksum);
    }
    EXPECT_EQ(voxel->GetChannel(1)->storedChecksum, voxel->GetChannel(1)->Checksum());
    EXPECT_EQ(loaded, allBytes - (20008 + 20032 + 20036 + 20012));
    // The skipped data is sought past: what is read is the wanted data, the head and the sums.
    EXPECT_LT(file.bytesRead - before, 20000u + 20004u + 1000u);
    reader.ReleaseVoxel(voxel);

    // Back to every channel.
    reader.SetLoadedChannels({});
    voxel = reader.GetVoxel(0);
    EXPECT_TRUE(voxel->GetChannel(8)->IsComplete());
    reader.ReleaseVoxel(voxel);
    reader.Close();
}

TEST(ReaderLoadedChannelsTest, AWantedChannelAfterSkippedDataCutShortIsDroppedAsWithoutTheList) {
    const std::vector<uint8_t> whole = SaveToBytes({InterleavedVoxel()});
    // Cut inside channel 9's data (the fourth array): channels 9, 1 and 3 cannot be in place.
    const size_t dataStart = 12 + 4 + 6 * 16;
    const size_t cut = dataStart + 20008 + 20000 + 20032 + 100;
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered);
        VoxelMeshFile reader;
        MemoryRawFile full(whole);
        ASSERT_EQ(reader.Open(full), 1);
        if (filtered) reader.SetLoadedChannels({0, 1});
        // The table was read: the file is cut under the reader, so reads past the cut come short.
        full.bytes.resize(cut);
        MeshVoxel* voxel = reader.GetVoxel(0);
        ASSERT_EQ(voxel->numChannels, 6);
        EXPECT_TRUE(voxel->GetChannel(0)->IsComplete());
        EXPECT_FALSE(voxel->GetChannel(1)->IsComplete());
        EXPECT_FALSE(voxel->GetChannel(3)->IsComplete());
        reader.ReleaseVoxel(voxel);
        reader.Close();
    }
}
