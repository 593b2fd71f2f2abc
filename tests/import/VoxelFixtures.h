// Small voxel sources for the import tests: channels of any shape, sound or damaged, in memory
// or written to a .vrmesh file.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMesh.h"

namespace importtest {

struct TestChannel {
    std::uint16_t id = 0;
    std::int32_t elementSize = 0;
    std::int32_t numElements = 0;
    std::vector<std::uint8_t> bytes;  // the data held; may disagree with the header
    bool hasData = true;
};

struct TestVoxel {
    std::uint32_t flags = meshfile::VOXEL_FLAG_GEOMETRY;
    std::vector<TestChannel> channels;
};

template <typename T>
std::vector<std::uint8_t> Bytes(const std::vector<T>& values) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

inline TestChannel Vertices(const std::vector<float>& xyz) { return {0, 12, std::int32_t(xyz.size() / 3), Bytes(xyz)}; }

inline TestChannel Faces(const std::vector<std::uint32_t>& corners) {
    return {1, 12, std::int32_t(corners.size() / 3), Bytes(corners)};
}

struct FaceInfoEntry {
    std::uint32_t smoothing = 0;
    std::uint32_t unused = 0;
    std::uint32_t materialId = 0;
};

inline TestChannel FaceInfo(const std::vector<FaceInfoEntry>& entries) {
    std::vector<std::uint32_t> words;
    for (const FaceInfoEntry& e : entries) words.insert(words.end(), {e.smoothing, e.unused, e.materialId});
    return {6, 12, std::int32_t(entries.size()), Bytes(words)};
}

// Material ids only, smoothing 0.
inline TestChannel MaterialIds(const std::vector<std::uint32_t>& ids) {
    std::vector<FaceInfoEntry> entries;
    for (std::uint32_t id : ids) entries.push_back({0, 0, id});
    return FaceInfo(entries);
}

inline TestChannel Names(const std::vector<std::string>& names) {
    std::vector<std::uint8_t> bytes(names.size() * 260, 0);
    for (std::size_t i = 0; i < names.size(); ++i)
        std::memcpy(bytes.data() + i * 260, names[i].data(), std::min<std::size_t>(names[i].size(), 260));
    return {7, 260, std::int32_t(names.size()), bytes};
}

// A triangle fan of n vertices: n - 2 faces, within the voxel's own vertices.
inline TestVoxel FanVoxel(int n, float offset = 0, std::uint32_t flags = meshfile::VOXEL_FLAG_GEOMETRY) {
    std::vector<float> xyz;
    std::vector<std::uint32_t> corners;
    for (int i = 0; i < n; ++i) xyz.insert(xyz.end(), {offset + float(i), float(i * i), -float(i)});
    for (int i = 1; i + 1 < n; ++i) corners.insert(corners.end(), {0u, std::uint32_t(i), std::uint32_t(i + 1)});
    return {flags, {Vertices(xyz), Faces(corners)}};
}

// A VoxelMesh over voxels, counting how often each voxel is taken.
class VoxelList final : public meshfile::VoxelMesh {
public:
    explicit VoxelList(std::vector<TestVoxel> voxels);
    ~VoxelList();

    std::int32_t GetNumVoxels() const override { return std::int32_t(voxelsWanted_.size()); }
    meshfile::MeshBox& GetVoxelBBox(meshfile::MeshBox& out, std::int32_t index) const override;
    std::uint32_t GetVoxelFlags(std::int32_t index) const override { return voxelsWanted_.at(index).flags; }
    meshfile::MeshVoxel* GetVoxel(std::int32_t index, std::uint64_t* loadedBytes = nullptr) override;
    void ReleaseVoxel(meshfile::MeshVoxel* voxel, std::uint64_t* freedBytes = nullptr) override;

    int TimesTaken(int index) const;
    int HeldNow() const { return held_; }
    int MostHeldAtOnce() const { return mostHeld_; }

private:
    std::vector<TestVoxel> voxelsWanted_;
    std::vector<meshfile::MeshVoxel> voxels_;
    std::map<int, int> taken_;
    int held_ = 0;
    int mostHeld_ = 0;
};

// Writes voxels as a .vrmesh file through the library's writer; false when it could not.
bool WriteVoxelFile(const std::string& path, const std::vector<TestVoxel>& voxels);

std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A fresh folder for one test's files, removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    std::string File(const std::string& name) const;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace importtest
