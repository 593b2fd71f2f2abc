// Fuzz target: arbitrary bytes opened as a mesh file, every voxel and channel loaded and read.
// Every block is loaded once (a voxel that repeats another's block is a caller's to refuse, as
// the imports and vrmesh do): together the loads may hold no more bytes than the file has.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "meshfile/VoxelMeshFile.h"
#include "support/MemoryRawFile.h"
#include "support/MeshFileMutator.h"

using meshfile::MeshBox;
using meshfile::MeshChannel;
using meshfile::MeshVoxel;
using meshfile::VoxelMeshFile;

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    return meshfuzz::MutateMeshFile(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryRawFile source(std::vector<uint8_t>(data, data + size));
    VoxelMeshFile reader;
    if (!reader.Open(source)) {
        if (reader.GetOpenErrorText().empty()) __builtin_trap();
        return 0;
    }
    volatile uint32_t sink = 0;
    MeshBox box;
    reader.GetBBox(box);
    uint64_t held = 0;
    int32_t first = -1, second = -1;
    const bool shared = reader.GetSharedBlock(first, second);
    if (shared != !reader.GetSharedBlockText().empty()) __builtin_trap();
    if (shared && (first >= second || reader.GetVoxelOffset(first) != reader.GetVoxelOffset(second))) __builtin_trap();
    for (int32_t i = 0; i < reader.GetNumVoxels(); ++i) {
        const int32_t owner = reader.GetVoxelBlockOwner(i);
        if (owner < 0 || owner > i || reader.GetVoxelOffset(owner) != reader.GetVoxelOffset(i)) __builtin_trap();
        if (reader.GetVoxelBlockEnd(i) < reader.GetVoxelOffset(i)) __builtin_trap();
        if (owner != i) continue;
        uint64_t loaded = 0, freed = 0;
        MeshVoxel* voxel = reader.GetVoxel(i, &loaded);
        if (!voxel) __builtin_trap();
        for (int32_t k = 0; k < voxel->numChannels; ++k) {
            const MeshChannel& c = voxel->channels[k];
            const uint8_t* bytes = static_cast<const uint8_t*>(c.GetData());
            for (uint32_t b = 0; b < c.GetDataSize(); ++b) sink = sink + bytes[b];
            sink = sink + c.Checksum() + c.GetElementCount(12);
            held += c.GetDataSize();
            if (voxel->GetChannel(c.channelId) == nullptr) __builtin_trap();
        }
        reader.ReleaseVoxel(voxel, &freed);
        if (freed != loaded) __builtin_trap();
        // Loaded again with only the import's channels: the same headers, each listed channel
        // with what the full load gave it, the others with nothing.
        std::vector<uint32_t> sizes;
        voxel = reader.GetVoxel(i);
        for (int32_t k = 0; k < voxel->numChannels; ++k) sizes.push_back(voxel->channels[k].GetDataSize());
        reader.ReleaseVoxel(voxel);
        reader.SetLoadedChannels({0, 1, 6, 7});
        voxel = reader.GetVoxel(i);
        if (size_t(voxel->numChannels) != sizes.size()) __builtin_trap();
        for (int32_t k = 0; k < voxel->numChannels; ++k) {
            const MeshChannel& c = voxel->channels[k];
            const bool listed = c.channelId <= 1 || c.channelId == 6 || c.channelId == 7;
            if (listed ? c.GetDataSize() != sizes[size_t(k)] : c.GetDataSize() != 0) __builtin_trap();
        }
        reader.ReleaseVoxel(voxel);
        reader.SetLoadedChannels({});
    }
    if (held > size) __builtin_trap();  // blocks read each other's bytes
    // Saving what was read must not read outside it either. (A table that shares blocks would be
    // written out with a copy of the block per entry, as many times the file's size.)
    if (!shared) {
        MemoryRawFile copy({}, true);
        reader.SaveToStream(copy);
        if (copy.bytes.size() > 2 * size + 64) __builtin_trap();
    }
    reader.Close();
    return 0;
}
