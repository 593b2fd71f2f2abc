// MemoryMesh and the sample builders.
#include "MemoryMesh.h"

#include "MemoryRawFile.h"

using meshfile::MeshBox;
using meshfile::MeshVoxel;

MemoryMesh::MemoryMesh(std::vector<MemoryVoxel> given)
    : contents(std::move(given)), voxels(contents.size()), holds(contents.size(), 0) {
    for (size_t i = 0; i < contents.size(); ++i) {
        voxels[i].index = int32_t(i);
        for (const MemoryChannel& c : contents[i].channels) {
            const int32_t count = int32_t(c.data.size() / size_t(c.elementSize));
            voxels[i].AddChannel(c.id, c.elementSize, count, c.data.data(), c.flags, c.extra);
        }
    }
}

MeshBox& MemoryMesh::GetVoxelBBox(MeshBox& out, int32_t index) const {
    out = contents[index].box;
    return out;
}

MeshVoxel* MemoryMesh::GetVoxel(int32_t index, uint64_t* loadedBytes) {
    ++holds[index];
    if (loadedBytes) *loadedBytes = 0;
    return &voxels[index];
}

void MemoryMesh::ReleaseVoxel(MeshVoxel* voxel, uint64_t* freedBytes) {
    --holds[voxel->index];
    if (freedBytes) *freedBytes = 0;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
std::vector<uint8_t> Bytes(const char* text, size_t size) { return {text, text + size}; }

std::vector<MemoryVoxel> SampleVoxels() {
    std::vector<MemoryVoxel> v(3);
    v[0].box = {0, 0, 0, 1, 1, 1};
    v[0].flags = 1;
    v[0].channels = {{7, 1, Bytes("wood\0stone", 10), 0, 0},
                     {0, 12, Bytes("aaaabbbbccccddddeeeeffff"), 2, 9},
                     {1, 4, Bytes("0123456789ab"), 0, 0}};
    v[1].box = {-2, 0.5f, 0, 0, 3, 0.5f};
    v[1].flags = 2;
    v[1].channels = {{0, 12, Bytes("xyzwxyzwxyzw"), 0, 0}};
    v[2].box = {5, 5, 5, 6, 6, 6};
    v[2].flags = 3;
    v[2].channels = {{6, 3, Bytes("mmmnnn"), 1, 0xFFFFFFFF}, {6, 1, Bytes("q"), 0, 0}};
    return v;
}

std::vector<uint8_t> SaveToBytes(const std::vector<MemoryVoxel>& voxels) {
    MemoryMesh mesh(voxels);
    MemoryRawFile out({}, true);
    mesh.SaveToStream(out);
    return out.bytes;
}
