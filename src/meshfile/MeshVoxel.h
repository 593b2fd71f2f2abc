// MeshVoxel: the channels of one voxel in memory, and their block on disk.
#pragma once

#include <cstdint>
#include <vector>

#include "meshfile/MeshChannel.h"

namespace meshfile {

class RawFile;

class MeshVoxel {
public:
    int32_t index = 0;
    int32_t numChannels = 0;
    MeshChannel* channels = nullptr;  // owned; numChannels records
    int32_t sorted = 0;

    MeshVoxel() = default;
    // An empty voxel of table row `row`.
    explicit MeshVoxel(int32_t row) : index(row) {}
    // Inline so that tables of empty voxels are freed without a call per row.
    ~MeshVoxel() {
        if (channels) FreeChannels();
    }
    MeshVoxel(const MeshVoxel&) = delete;
    MeshVoxel& operator=(const MeshVoxel&) = delete;
    MeshVoxel(MeshVoxel&& other) noexcept;
    MeshVoxel& operator=(MeshVoxel&& other) noexcept;

    // Loads the block at the file's position into this empty voxel, in one forward pass: the
    // count, all headers, each channel's data straight into its buffer, the stored checksums.
    // `bytesLeft` bounds what the block may claim (-1: unknown). A channel count whose headers
    // cannot fit or be read whole, or cannot be allocated, leaves the voxel without channels.
    // Data that cannot be allocated is skipped over, so the channels after it still load; data
    // cut short (or whose read fails) is dropped, and so is the data of every later channel, which
    // can no longer be in place. Headers are always kept. Ends sorted by id. With `only`, the data
    // of channels whose ids it lacks is sought past, unread: those keep their headers, no data.
    void ReadChannels(RawFile& file, int64_t bytesLeft = -1, const std::vector<uint16_t>* only = nullptr);
    // Writes the block at the file's position. Returns 1, or 0 when a channel's data is absent or
    // does not match its byte count (nothing is written then) or a write failed.
    int32_t WriteChannels(RawFile& file) const;
    void SortChannels();
    // The channel with that id, or null; bisection once sorted (the last of equal ids).
    MeshChannel* GetChannel(int32_t id);
    const MeshChannel* GetChannel(int32_t id) const;
    // 32, plus 20 per channel, plus each channel's held data bytes.
    uint64_t GetMemUsage() const;
    void FreeChannels();

    // Building voxels to write: makes room for `count` zeroed channels (freeing any held);
    // false and empty when that cannot be allocated.
    bool AllocChannels(int32_t count);
    // Appends a channel with a copy of `bytes` (elementSize x numElements of them); null when
    // it cannot be allocated or the sizes are negative or overflow. Clears `sorted`.
    MeshChannel* AddChannel(uint16_t channelId, int32_t elementSize, int32_t numElements, const void* bytes,
                            uint16_t flags = 0, uint32_t extra = 0);
};

}  // namespace meshfile
