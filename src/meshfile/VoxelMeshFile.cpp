// VoxelMeshFile: voxels loaded on demand under the reader's lock, freed on the last release.
#include "meshfile/VoxelMeshFile.h"

#include <algorithm>
#include <limits>

VoxelMeshFile::VoxelMeshFile() = default;

VoxelMeshFile::~VoxelMeshFile() {
    if (source) Close();
}

int32_t VoxelMeshFile::Close() {
    FreeTable();
    if (!source) return file.Close();
    RawFile* closing = source;
    source = nullptr;
    return closing->Close();
}

void VoxelMeshFile::FreeTable() {
    // Rows own channels only while held; with none held, a large table is released without a
    // pass over its rows. Rows still held lose their channels along with the rows.
    if (heldRows == 0) table.FreeOwningNothing();
    else table.Free();
    heldRows = 0;
    blockOwner.reset();
    blockNext.reset();
    sharedFirst = sharedSecond = -1;
}

int32_t VoxelMeshFile::GetNumVoxels() const { return table.GetCount(); }

MeshBox& VoxelMeshFile::GetVoxelBBox(MeshBox& out, int32_t index) const {
    out = index >= 0 && index < table.GetCount() ? table[index].bbox : MeshBox::Empty();
    return out;
}

uint32_t VoxelMeshFile::GetVoxelFlags(int32_t index) const {
    return index >= 0 && index < table.GetCount() ? table[index].flags : 0;
}

uint64_t VoxelMeshFile::GetVoxelOffset(int32_t index) const {
    return index >= 0 && index < table.GetCount() ? table[index].fileOffset : 0;
}

void VoxelMeshFile::ScanVoxelBlock(int32_t index, ScanDepth depth, BlockScan& out, uint32_t firstRead) {
    const uint64_t size = fileSize >= 0 ? uint64_t(fileSize) : std::numeric_limits<uint64_t>::max();
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (index < 0 || index >= table.GetCount() || !source) {
        out = BlockScan();
        out.damage = BlockDamage::PastEnd;
        return;
    }
    ScanBlock(*source, table[index].fileOffset, GetVoxelBlockEnd(index), size, depth, out, firstRead);
}

void VoxelMeshFile::SetLoadedChannels(std::vector<uint16_t> ids) {
    std::lock_guard<std::recursive_mutex> hold(lock);
    onlyChannels = std::move(ids);
}

MeshVoxel* VoxelMeshFile::GetVoxel(int32_t index, uint64_t* loadedBytes) {
    uint64_t loaded = 0;
    MeshVoxel* voxel = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(lock);
        if (index >= 0 && index < table.GetCount() && source) {
            VoxelEntry& row = table[index];
            if (row.refCount == 0) {
                // A block is read only from where it starts: a refused seek leaves it without channels.
                if (SeekTo(*source, row.fileOffset) == 0) {
                    // Up to the next block at most: a block that claims more overlaps its neighbour.
                    const uint64_t end = GetVoxelBlockEnd(index);
                    int64_t bytesLeft = -1;
                    if (end != std::numeric_limits<uint64_t>::max())
                        bytesLeft = int64_t(
                            std::min<uint64_t>(end - row.fileOffset, uint64_t(std::numeric_limits<int64_t>::max())));
                    row.voxel.ReadChannels(*source, bytesLeft, onlyChannels.empty() ? nullptr : &onlyChannels);
                }
                loaded = row.voxel.GetMemUsage();
            }
            if (row.refCount < std::numeric_limits<int32_t>::max()) {
                if (row.refCount++ == 0) ++heldRows;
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
        const int32_t index = voxel->index;
        std::lock_guard<std::recursive_mutex> hold(lock);
        if (index >= 0 && index < table.GetCount() && &table[index].voxel == voxel && table[index].refCount > 0) {
            VoxelEntry& row = table[index];
            if (--row.refCount == 0) {
                --heldRows;
                freed = row.voxel.GetMemUsage();
                row.voxel.FreeChannels();
            }
        }
    }
    if (freedBytes) *freedBytes = freed;
}
