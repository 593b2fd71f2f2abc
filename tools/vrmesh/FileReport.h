// Walks a mesh file through the reader, voxel by voxel, pairing each loaded channel with the
// header and checksum stored for it in the file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "meshfile/MeshBox.h"
#include "meshfile/MeshOpenError.h"

namespace vrmesh {

struct ChannelReport {
    uint16_t id = 0;
    std::string name;  // what the id holds in files of this system, empty for other ids
    int32_t elementSize = 0;
    int32_t numElements = 0;
    uint16_t flags = 0;
    uint32_t extra = 0;
    bool hasStoredChecksum = false;  // false when the file does not hold it whole
    uint32_t storedChecksum = 0;
    uint32_t checksum = 0;   // computed over the data the reader holds
    bool complete = false;   // the reader holds all of the channel's bytes
    uint32_t heldBytes = 0;  // bytes the reader holds
    int64_t byteCount = -1;  // bytes the header declares, -1 when its sizes are invalid
};

struct VoxelReport {
    int32_t index = 0;
    uint64_t offset = 0;
    meshfile::MeshBox bbox;
    uint32_t flags = 0;
    bool countRead = false;      // the block's channel count lies in the file
    int32_t storedChannels = 0;  // channel count stored in the block
    std::string blockProblem;    // what is wrong with the block as stored, empty when sound
    // The block overlaps another one: it repeats an earlier voxel's block (and is not loaded) or
    // claims bytes past the next block's start. Empty when it keeps to its own bytes.
    std::string overlap;
    std::vector<ChannelReport> channels;  // in the reader's order (sorted by id)
    // The first face-varying pair (normals, texture coordinates) that does not fit the voxel:
    // "channel 9: ...", empty when every pair fits or the voxel has none.
    std::string pairProblem;
};

struct FileReport {
    uint64_t fileSize = 0;
    uint32_t magic = 0;
    uint64_t tableOffset = 0;
    int32_t voxelCount = 0;
    std::string sharedBlock;  // two voxels sharing one block (the reader's text), empty for none
};

// Opens `path`, passes its header to `onHeader`, then calls `visit` for voxel 0, 1, ... holding one voxel at a time;
// a false return from `visit` stops the walk. On a file that does not open, returns false with
// the reader's reason in `error` and its kind in `openError` (None when the open succeeded but
// the file's size could not be had).
bool InspectFile(const std::string& path, const std::function<void(const FileReport&)>& onHeader,
                 const std::function<bool(const VoxelReport&)>& visit, std::string* error,
                 meshfile::MeshOpenError* openError = nullptr);

}  // namespace vrmesh
