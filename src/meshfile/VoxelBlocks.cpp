// VoxelMeshFile's block layout, from the table alone: where each block may end, shared blocks.
#include <algorithm>
#include <limits>
#include <new>
#include <string>

#include "meshfile/VoxelMeshFile.h"
#include "meshfile/detail/ReaderState.h"

namespace meshfile {

namespace {

struct BlockStart {
    uint64_t offset;
    int32_t index;
};

}  // namespace

// Called for tables whose block offsets do not rise in voxel order (files as the writer makes them
// need nothing stored): the offsets are sorted once, n log n over the table, no block is read.
int32_t VoxelMeshFile::IndexBlocks() {
    const int32_t n = state_->table.GetCount();
    std::unique_ptr<BlockStart[]> starts(new (std::nothrow) BlockStart[size_t(n)]);
    state_->blockOwner.reset(new (std::nothrow) int32_t[size_t(n)]);
    state_->blockNext.reset(new (std::nothrow) int32_t[size_t(n)]);
    if (!starts || !state_->blockOwner || !state_->blockNext) return 0;
    for (int32_t i = 0; i < n; ++i) starts[i] = {state_->table[i].fileOffset, i};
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
        const bool holdsBytes = state_->fileSize < 0 || starts[begin].offset < uint64_t(state_->fileSize);
        for (int32_t k = begin; k < end; ++k) {
            const int32_t i = starts[k].index;
            state_->blockOwner[i] = holdsBytes ? owner : i;
            state_->blockNext[i] = nextOwner;
        }
        if (holdsBytes && end - begin > 1) {
            const int32_t second = starts[begin + 1].index;
            if (state_->sharedSecond < 0 || second < state_->sharedSecond) {
                state_->sharedFirst = owner;
                state_->sharedSecond = second;
            }
        }
        nextOwner = owner;
        end = begin;
    }
    return 1;
}

uint64_t VoxelMeshFile::GetVoxelBlockEnd(int32_t index) const {
    if (index < 0 || index >= state_->table.GetCount()) return 0;
    const uint64_t offset = state_->table[index].fileOffset;
    uint64_t end = state_->fileSize >= 0 ? uint64_t(state_->fileSize) : std::numeric_limits<uint64_t>::max();
    if (offset < state_->tableOffset) end = std::min(end, state_->tableOffset);
    const int32_t next =
        state_->blockNext ? state_->blockNext[index] : (index + 1 < state_->table.GetCount() ? index + 1 : -1);
    if (next >= 0) end = std::min(end, state_->table[next].fileOffset);
    return std::max(end, offset);
}

int32_t VoxelMeshFile::GetVoxelAfter(int32_t index) const {
    if (index < 0 || index >= state_->table.GetCount()) return -1;
    const int32_t next =
        state_->blockNext ? state_->blockNext[index] : (index + 1 < state_->table.GetCount() ? index + 1 : -1);
    const uint64_t end = GetVoxelBlockEnd(index);
    return next >= 0 && end > state_->table[index].fileOffset && state_->table[next].fileOffset == end ? next : -1;
}

int32_t VoxelMeshFile::GetVoxelBlockOwner(int32_t index) const {
    if (index < 0 || index >= state_->table.GetCount()) return -1;
    return state_->blockOwner ? state_->blockOwner[index] : index;
}

bool VoxelMeshFile::GetSharedBlock(int32_t& first, int32_t& second) const {
    if (state_->sharedSecond < 0) return false;
    first = state_->sharedFirst;
    second = state_->sharedSecond;
    return true;
}

std::string VoxelMeshFile::GetSharedBlockText() const {
    int32_t first = -1, second = -1;
    if (!GetSharedBlock(first, second)) return {};
    return "voxels " + std::to_string(first) + " and " + std::to_string(second) + " share the block at offset " +
           std::to_string(state_->table[first].fileOffset);
}

}  // namespace meshfile
