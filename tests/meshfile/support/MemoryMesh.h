// MemoryMesh: a VoxelMesh whose voxels live in memory, to save from; sample builders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "meshfile/MeshVoxel.h"
#include "meshfile/VoxelMesh.h"

struct MemoryChannel {
    uint16_t id = 0;
    int32_t elementSize = 1;
    std::vector<uint8_t> data;  // numElements = data.size() / elementSize
    uint16_t flags = 0;
    uint32_t extra = 0;
};

struct MemoryVoxel {
    meshfile::MeshBox box;
    uint32_t flags = 0;
    std::vector<MemoryChannel> channels;
};

class MemoryMesh final : public meshfile::VoxelMesh {
public:
    explicit MemoryMesh(std::vector<MemoryVoxel> voxels);
    ~MemoryMesh() = default;

    int32_t GetNumVoxels() const override { return int32_t(voxels.size()); }
    meshfile::MeshBox& GetVoxelBBox(meshfile::MeshBox& out, int32_t index) const override;
    uint32_t GetVoxelFlags(int32_t index) const override { return contents[index].flags; }
    meshfile::MeshVoxel* GetVoxel(int32_t index, uint64_t* loadedBytes = nullptr) override;
    void ReleaseVoxel(meshfile::MeshVoxel* voxel, uint64_t* freedBytes = nullptr) override;

    std::vector<MemoryVoxel> contents;
    std::vector<meshfile::MeshVoxel> voxels;
    std::vector<int> holds;
};

// Bytes of `text` as channel data.
std::vector<uint8_t> Bytes(const std::string& text);
std::vector<uint8_t> Bytes(const char* text, size_t size);
// A small mesh of three voxels with channels of several ids, sizes and flags.
std::vector<MemoryVoxel> SampleVoxels();
// The bytes SaveToStream writes for `voxels`.
std::vector<uint8_t> SaveToBytes(const std::vector<MemoryVoxel>& voxels);
