// VoxelFixtures: test voxels built in memory or written to a file, and a scratch folder.
#include "VoxelFixtures.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "meshfile/MeshBox.h"
#include "meshfile/MeshVoxel.h"

using meshfile::MeshBox;
using meshfile::MeshChannel;
using meshfile::MeshVoxel;

namespace importtest {

namespace {

void Build(const TestVoxel& wanted, MeshVoxel& voxel) {
    voxel.FreeChannels();
    if (wanted.channels.empty()) return;
    voxel.AllocChannels(std::int32_t(wanted.channels.size()));
    for (std::size_t c = 0; c < wanted.channels.size(); ++c) {
        const TestChannel& s = wanted.channels[c];
        MeshChannel& channel = voxel.channels[c];
        channel.channelId = s.id;
        channel.elementSize = s.elementSize;
        channel.numElements = s.numElements;
        if (s.hasData) channel.SetData(s.bytes.data(), std::uint32_t(s.bytes.size()));
    }
    voxel.SortChannels();
}

}  // namespace

VoxelList::VoxelList(std::vector<TestVoxel> voxels) : voxelsWanted_(std::move(voxels)), voxels_(voxelsWanted_.size()) {
    for (std::size_t i = 0; i < voxels_.size(); ++i) voxels_[i].index = std::int32_t(i);
}

VoxelList::~VoxelList() = default;

MeshBox& VoxelList::GetVoxelBBox(MeshBox& out, std::int32_t index) const {
    out = MeshBox{0, 0, 0, 1, 1, 1};
    return out;
}

MeshVoxel* VoxelList::GetVoxel(std::int32_t index, std::uint64_t* loadedBytes) {
    if (index < 0 || index >= GetNumVoxels()) return nullptr;
    ++taken_[index];
    mostHeld_ = std::max(mostHeld_, ++held_);
    Build(voxelsWanted_[index], voxels_[index]);
    if (loadedBytes) *loadedBytes = voxels_[index].GetMemUsage();
    return &voxels_[index];
}

void VoxelList::ReleaseVoxel(MeshVoxel* voxel, std::uint64_t* freedBytes) {
    --held_;
    if (freedBytes) *freedBytes = voxel->GetMemUsage();
    voxel->FreeChannels();
}

int VoxelList::TimesTaken(int index) const {
    const auto it = taken_.find(index);
    return it == taken_.end() ? 0 : it->second;
}

bool WriteVoxelFile(const std::string& path, const std::vector<TestVoxel>& voxels) {
    VoxelList list(voxels);
    return list.SaveToFile(path.c_str()) == 1;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

ScratchDir::ScratchDir() {
    std::random_device seed;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        const auto candidate = base / ("korvane-import-" + std::to_string(seed()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate.string();
            return;
        }
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::File(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

}  // namespace importtest
