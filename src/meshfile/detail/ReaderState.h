// ReaderState: what a VoxelMeshFile holds, kept out of its public header.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "meshfile/MeshOpenError.h"
#include "meshfile/PlatformRawFile.h"
#include "meshfile/detail/GrowArray.h"
#include "meshfile/detail/VoxelEntry.h"

namespace meshfile::detail {

struct ReaderState {
    GrowArray<VoxelEntry> table{1000};
    PlatformRawFile file;
    std::recursive_mutex lock;
    RawFile* source = nullptr;  // &file, or the caller's RawFile; null while closed
    int64_t fileSize = -1;
    uint64_t tableOffset = 0;
    MeshOpenError openError = MeshOpenError::None;
    int32_t openErrorCode = 0;
    int32_t openErrorVoxel = 0;
    uint32_t openVoxelCount = 0;
    int32_t heldRows = 0;  // rows with a refCount above 0, under `lock`
    // Block order (VoxelBlocks.cpp): empty while the blocks start in voxel order, one apart.
    std::unique_ptr<int32_t[]> blockOwner;  // per row, GetVoxelBlockOwner
    std::unique_ptr<int32_t[]> blockNext;   // per row, the owner of the next distinct start or -1
    int32_t sharedFirst = -1;
    int32_t sharedSecond = -1;
    std::vector<uint16_t> onlyChannels;  // SetLoadedChannels, under `lock`
};

}  // namespace meshfile::detail
