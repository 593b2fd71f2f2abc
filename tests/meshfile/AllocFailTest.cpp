// Allocations that fail: the loader and the reader go on without what could not be allocated.
// This program replaces the nothrow allocations, which the library uses for every buffer and
// table, so that requests of a chosen size or more fail.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "meshfile/VoxelMeshFile.h"
#include "support/ByteWriter.h"
#include "support/MemoryMesh.h"
#include "support/MemoryRawFile.h"

using meshfile::MeshChannel;
using meshfile::MeshOpenError;
using meshfile::MeshVoxel;
using meshfile::VoxelMeshFile;

namespace {
size_t failFrom = 0;  // 0: nothing fails

struct FailAllocationsFrom {
    explicit FailAllocationsFrom(size_t size) { failFrom = size; }
    ~FailAllocationsFrom() { failFrom = 0; }
};
}  // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (failFrom != 0 && size >= failFrom) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (failFrom != 0 && size >= failFrom) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

std::string Held(const MeshChannel* c) {
    return c && c->GetData() ? std::string(static_cast<const char*>(c->GetData()), c->GetDataSize()) : "<none>";
}

TEST(AllocFailTest, DataThatCannotBeAllocatedIsSkippedAndLaterChannelsStayInPlace) {
    const std::string big(5000, 'B');
    ByteWriter w;
    w.U32(3).ChannelHeader(1, 4, 0).ChannelHeader(1, int32_t(big.size()), 1).ChannelHeader(1, 3, 2);
    w.Text("zero").Text(big).Text("two").U32(10).U32(11).U32(12);
    MemoryRawFile file(w.bytes);
    MeshVoxel voxel;
    {
        FailAllocationsFrom guard(4000);
        voxel.ReadChannels(file, int64_t(w.Size()));
    }
    ASSERT_EQ(voxel.numChannels, 3);
    EXPECT_EQ(Held(voxel.GetChannel(0)), "zero");
    EXPECT_EQ(Held(voxel.GetChannel(1)), "<none>");
    EXPECT_EQ(voxel.GetChannel(1)->numElements, 5000);
    EXPECT_EQ(Held(voxel.GetChannel(2)), "two");
    EXPECT_EQ(voxel.GetChannel(2)->storedChecksum, 12u);
    EXPECT_EQ(voxel.GetMemUsage(), 32u + 3 * 20 + 4 + 3);
}

TEST(AllocFailTest, ChannelArrayThatCannotBeAllocatedLeavesNoChannels) {
    ByteWriter w;
    w.U32(200);
    for (int i = 0; i < 200; ++i) w.ChannelHeader(1, 1, uint16_t(i));
    for (int i = 0; i < 200; ++i) w.Text("x");
    MemoryRawFile file(w.bytes);
    MeshVoxel voxel;
    {
        FailAllocationsFrom guard(3000);  // the 3200 header bytes, the channel records
        voxel.ReadChannels(file, int64_t(w.Size()));
    }
    EXPECT_EQ(voxel.numChannels, 0);
    EXPECT_EQ(voxel.channels, nullptr);
}

TEST(AllocFailTest, TableThatCannotBeAllocatedFailsTheOpen) {
    MemoryRawFile source(SaveToBytes(SampleVoxels()));
    VoxelMeshFile reader;
    {
        FailAllocationsFrom guard(1000);
        EXPECT_EQ(reader.Open(source), 0);
    }
    EXPECT_EQ(reader.GetOpenError(), MeshOpenError::OutOfMemory);
    EXPECT_EQ(reader.GetOpenErrorText(), "out of memory for a table of 3 voxels");
    EXPECT_FALSE(source.isOpen);
    EXPECT_EQ(reader.GetNumVoxels(), 0);
}

// Reports a size far beyond the bytes it holds, as a sparse file does.
class SparseFile : public MemoryRawFile {
public:
    SparseFile(std::vector<uint8_t> contents, int64_t size) : MemoryRawFile(std::move(contents)), claimed(size) {}
    int64_t GetSize() override { return isOpen ? claimed : -1; }
    int64_t claimed;
};

// A 5 GiB file of a few real bytes whose count claims 2^32 - 1 voxels: the bytes after the table
// offset hold at most 149,130,808 entries, so the count is refused before a row is made or an
// entry read, however much memory there is.
TEST(AllocFailTest, ACountTheFileCannotHoldIsRefusedWithoutAllocatingOrReading) {
    SparseFile source(ByteWriter().Header(12).U32(0xFFFFFFFFu).bytes, int64_t(5) << 30);
    VoxelMeshFile reader;
    {
        FailAllocationsFrom guard(1 << 20);
        EXPECT_EQ(reader.Open(source), 0);
    }
    EXPECT_EQ(reader.GetOpenError(), MeshOpenError::TableCutShort);
    EXPECT_EQ(reader.GetOpenErrorVoxel(), 149130808);
    EXPECT_EQ(reader.GetOpenErrorText(), "voxel table cut short at voxel 149130808 of 4294967295");
    EXPECT_EQ(source.bytesRead, 16u);
    EXPECT_FALSE(source.isOpen);
}

TEST(AllocFailTest, SaveThatCannotAllocateReportsIt) {
    std::vector<MemoryVoxel> sample = SampleVoxels();
    MemoryMesh mesh(sample);
    MemoryRawFile out({}, true);
    {
        FailAllocationsFrom guard(16);
        EXPECT_EQ(mesh.SaveToStream(out), 0);
    }
    MemoryRawFile again({}, true);
    EXPECT_EQ(mesh.SaveToStream(again), 1);
}

TEST(AllocFailTest, AddChannelThatCannotAllocateAddsNothing) {
    MeshVoxel voxel;
    ASSERT_NE(voxel.AddChannel(0, 1, 2, "ok"), nullptr);
    const std::string big(100, 'b');
    {
        FailAllocationsFrom guard(50);
        EXPECT_EQ(voxel.AddChannel(1, 1, 100, big.data()), nullptr);
    }
    EXPECT_EQ(voxel.numChannels, 1);
    EXPECT_EQ(Held(voxel.GetChannel(0)), "ok");
}

}  // namespace
