// VoxelMeshFile: voxels loaded on demand under the reader's lock, freed on the last release.
#include "meshfile/VoxelMeshFile.h"

#include <algorithm>
#include <limits>

#include "meshfile/detail/ReaderState.h"

namespace meshfile {

VoxelMeshFile::VoxelMeshFile() : state_(std::make_unique<detail::ReaderState>()) {}

VoxelMeshFile::~VoxelMeshFile() {
    // A set `source` marks the reader as open.
    if (state_->source) Close();
}

// Takes no lock, so no other thread may be loading or releasing voxels meanwhile. With no source
// set, the result is that of closing the reader's own file object.
int32_t VoxelMeshFile::Close() {
    FreeTable();
    if (!state_->source) return state_->file.Close();
    RawFile* closing = state_->source;
    // Cleared before the close, so the reader counts as closed even when that call fails.
    state_->source = nullptr;
    return closing->Close();
}

void VoxelMeshFile::FreeTable() {
    // Rows own channels only while held; with none held, a large table is released without a
    // pass over its rows. Rows still held lose their channels along with the rows.
    if (state_->heldRows == 0) state_->table.FreeOwningNothing();
    else state_->table.Free();
    state_->heldRows = 0;
    // These arrays are sized for the table just freed. Without them block ends are worked out from
    // index + 1, which suits a table whose offsets rise.
    state_->blockOwner.reset();
    state_->blockNext.reset();
    state_->sharedFirst = state_->sharedSecond = -1;
}

// `fileSize` keeps its value after a close, hence the test of `source`.
int64_t VoxelMeshFile::GetFileSize() const { return state_->source ? state_->fileSize : -1; }
uint64_t VoxelMeshFile::GetTableOffset() const { return state_->tableOffset; }
int32_t VoxelMeshFile::GetTableCapacity() const { return state_->table.GetCapacity(); }
MeshOpenError VoxelMeshFile::GetOpenError() const { return state_->openError; }
int32_t VoxelMeshFile::GetOpenErrorCode() const { return state_->openErrorCode; }
int32_t VoxelMeshFile::GetOpenErrorVoxel() const { return state_->openErrorVoxel; }

int32_t VoxelMeshFile::GetNumVoxels() const { return state_->table.GetCount(); }

MeshBox& VoxelMeshFile::GetVoxelBBox(MeshBox& out, int32_t index) const {
    out = index >= 0 && index < state_->table.GetCount() ? state_->table[index].bbox : MeshBox::Empty();
    return out;
}

uint32_t VoxelMeshFile::GetVoxelFlags(int32_t index) const {
    return index >= 0 && index < state_->table.GetCount() ? state_->table[index].flags : 0;
}

uint64_t VoxelMeshFile::GetVoxelOffset(int32_t index) const {
    return index >= 0 && index < state_->table.GetCount() ? state_->table[index].fileOffset : 0;
}

void VoxelMeshFile::ScanVoxelBlock(int32_t index, ScanDepth depth, BlockScan& out, uint32_t firstRead) {
    const uint64_t size = state_->fileSize >= 0 ? uint64_t(state_->fileSize) : std::numeric_limits<uint64_t>::max();
    // The same lock as in GetVoxel: both move the one file position, so a scan must not run
    // between a load's seek and its reads.
    std::lock_guard<std::recursive_mutex> hold(state_->lock);
    if (index < 0 || index >= state_->table.GetCount() || !state_->source) {
        out = BlockScan();
        out.damage = BlockDamage::PastEnd;
        return;
    }
    ScanBlock(*state_->source, state_->table[index].fileOffset, GetVoxelBlockEnd(index), size, depth, out, firstRead);
}

void VoxelMeshFile::SetLoadedChannels(std::vector<uint16_t> ids) {
    std::lock_guard<std::recursive_mutex> hold(state_->lock);
    state_->onlyChannels = std::move(ids);
}

// The lock is held through seek and read. A second thread asking for the same voxel waits, then
// finds refCount at 1 and shares the loaded channels without reading.
MeshVoxel* VoxelMeshFile::GetVoxel(int32_t index, uint64_t* loadedBytes) {
    uint64_t loaded = 0;
    MeshVoxel* voxel = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(state_->lock);
        if (index >= 0 && index < state_->table.GetCount() && state_->source) {
            detail::VoxelEntry& row = state_->table[index];
            if (row.refCount == 0) {
                // A block is read only from where it starts: a refused seek leaves it without channels.
                if (SeekTo(*state_->source, row.fileOffset) == 0) {
                    // Up to the next block at most: a block that claims more overlaps its neighbour.
                    const uint64_t end = GetVoxelBlockEnd(index);
                    // -1 stands for no known bound. Otherwise a block at 100 with the next at 400
                    // gets 300 bytes. The end is never below the offset, so the subtraction cannot
                    // wrap; a block at or past the file's end gets 0.
                    int64_t bytesLeft = -1;
                    if (end != std::numeric_limits<uint64_t>::max())
                        bytesLeft = int64_t(
                            std::min<uint64_t>(end - row.fileOffset, uint64_t(std::numeric_limits<int64_t>::max())));
                    row.voxel.ReadChannels(*state_->source, bytesLeft,
                                           state_->onlyChannels.empty() ? nullptr : &state_->onlyChannels);
                }
                loaded = row.voxel.GetMemUsage();
            }
            // At the largest count the hold is refused and null returned, as one more would
            // overflow. A row loaded just now has count 0, so it is always taken.
            if (row.refCount < std::numeric_limits<int32_t>::max()) {
                // `heldRows` counts rows, not holds: two holders of one voxel add 1. FreeTable
                // relies on it to choose how to free.
                if (row.refCount++ == 0) ++state_->heldRows;
                voxel = &row.voxel;
            }
        }
    }
    if (loadedBytes) *loadedBytes = voxel ? loaded : 0;
    return voxel;
}

void VoxelMeshFile::ReleaseVoxel(MeshVoxel* voxel, uint64_t* freedBytes) {
    uint64_t freed = 0;
    if (voxel) {
        // Reads through the pointer before any check, so it must still point to a live voxel.
        const int32_t index = voxel->index;
        std::lock_guard<std::recursive_mutex> hold(state_->lock);
        // The address must match the row at that index, which turns away a voxel of another reader
        // or a copy carrying the same index.
        if (index >= 0 && index < state_->table.GetCount() && &state_->table[index].voxel == voxel &&
            state_->table[index].refCount > 0) {
            detail::VoxelEntry& row = state_->table[index];
            if (--row.refCount == 0) {
                --state_->heldRows;
                // Measured before FreeChannels, while the channels still exist. Going from 2 holds
                // to 1 frees nothing and reports 0.
                freed = row.voxel.GetMemUsage();
                row.voxel.FreeChannels();
            }
        }
    }
    if (freedBytes) *freedBytes = freed;
}

}  // namespace meshfile
