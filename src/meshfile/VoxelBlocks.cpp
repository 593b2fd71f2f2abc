// VoxelMeshFile's block layout, from the table alone: where each block may end, shared blocks.
#include <algorithm>
#include <limits>
#include <new>
#include <string>

#include "meshfile/VoxelMeshFile.h"

namespace {

struct BlockStart {
    uint64_t offset;
    int32_t index;
};

}  // namespace

// Called for tables whose block offsets do not rise in voxel order (files as the writer makes them
// need nothing stored): the offsets are sorted once, n log n over the table, no block is read.
int32_t VoxelMeshFile::IndexBlocks() {
    const int32_t n = table.GetCount();
    std::unique_ptr<BlockStart[]> starts(new (std::nothrow) BlockStart[size_t(n)]);
    blockOwner.reset(new (std::nothrow) int32_t[size_t(n)]);
    blockNext.reset(new (std::nothrow) int32_t[size_t(n)]);
    if (!starts || !blockOwner || !blockNext) return 0;
    for (int32_t i = 0; i < n; ++i) starts[i] = {table[i].fileOffset, i};
    std::sort(starts.get(), starts.get() + n, [](const BlockStart& a, const BlockStart& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.index < b.index;
    });

    // Groups of equal starts, from the last: each knows the group after it.
    int32_t nextOwner = -1;
    for (int32_t end = n; end > 0;) {
        int32_t begin = end - 1;
        while (begin > 0 && starts[begin - 1].offset == starts[end - 1].offset) --begin;
        const int32_t owner = starts[begin].index;
        // A block at or past the end of the file holds no bytes, so it has nothing to share.
        const bool holdsBytes = fileSize < 0 || starts[begin].offset < uint64_t(fileSize);
        for (int32_t k = begin; k < end; ++k) {
            const int32_t i = starts[k].index;
            blockOwner[i] = holdsBytes ? owner : i;
            blockNext[i] = nextOwner;
        }
        if (holdsBytes && end - begin > 1) {
            const int32_t second = starts[begin + 1].index;
            if (sharedSecond < 0 || second < sharedSecond) {
                sharedFirst = owner;
                sharedSecond = second;
            }
        }
        nextOwner = owner;
        end = begin;
    }
    return 1;
}

uint64_t VoxelMeshFile::GetVoxelBlockEnd(int32_t index) const {
    if (index < 0 || index >= table.GetCount()) return 0;
    const uint64_t offset = table[index].fileOffset;
    uint64_t end = fileSize >= 0 ? uint64_t(fileSize) : std::numeric_limits<uint64_t>::max();
    if (offset < tableOffset) end = std::min(end, tableOffset);
    const int32_t next = blockNext ? blockNext[index] : (index + 1 < table.GetCount() ? index + 1 : -1);
    if (next >= 0) end = std::min(end, table[next].fileOffset);
    return std::max(end, offset);
}

int32_t VoxelMeshFile::GetVoxelAfter(int32_t index) const {
    if (index < 0 || index >= table.GetCount()) return -1;
    const int32_t next = blockNext ? blockNext[index] : (index + 1 < table.GetCount() ? index + 1 : -1);
    const uint64_t end = GetVoxelBlockEnd(index);
    return next >= 0 && end > table[index].fileOffset && table[next].fileOffset == end ? next : -1;
}

int32_t VoxelMeshFile::GetVoxelBlockOwner(int32_t index) const {
    if (index < 0 || index >= table.GetCount()) return -1;
    return blockOwner ? blockOwner[index] : index;
}

bool VoxelMeshFile::GetSharedBlock(int32_t& first, int32_t& second) const {
    if (sharedSecond < 0) return false;
    first = sharedFirst;
    second = sharedSecond;
    return true;
}

std::string VoxelMeshFile::GetSharedBlockText() const {
    int32_t first = -1, second = -1;
    if (!GetSharedBlock(first, second)) return {};
    return "voxels " + std::to_string(first) + " and " + std::to_string(second) + " share the block at offset " +
           std::to_string(table[first].fileOffset);
}
