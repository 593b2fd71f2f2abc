// ArraySource: the caller's arrays copied into one voxel at a time for the writer.
#include "ArraySource.h"

#include <cstring>

#include "assembly/ChannelLayout.h"

using meshfile::MeshBox;
using meshfile::MeshVoxel;

namespace pyvrmesh {

MeshBox VertexExtent(const float* vertices, std::int64_t count) {
    MeshBox box = MeshBox::Empty();
    float* mins[3] = {&box.minX, &box.minY, &box.minZ};
    float* maxs[3] = {&box.maxX, &box.maxY, &box.maxZ};
    bool seen[3] = {false, false, false};
    for (std::int64_t k = 0; k < count; ++k) {
        for (int axis = 0; axis < 3; ++axis) {
            const float v = vertices[k * 3 + axis];
            if (v != v) continue;
            if (!seen[axis]) {
                *mins[axis] = *maxs[axis] = v;
                seen[axis] = true;
            } else if (v < *mins[axis]) {
                *mins[axis] = v;
            } else if (v > *maxs[axis]) {
                *maxs[axis] = v;
            }
        }
    }
    return box;
}

MeshBox& ArraySource::GetVoxelBBox(MeshBox& out, std::int32_t index) const {
    out = InRange(index) ? voxels_[std::size_t(index)].box : MeshBox::Empty();
    return out;
}

std::uint32_t ArraySource::GetVoxelFlags(std::int32_t index) const {
    return InRange(index) ? voxels_[std::size_t(index)].flags : 0;
}

MeshVoxel* ArraySource::GetVoxel(std::int32_t index, std::uint64_t* loadedBytes) {
    if (loadedBytes) *loadedBytes = 0;
    if (!InRange(index)) return nullptr;
    const VoxelArrays& v = voxels_[std::size_t(index)];
    current_.FreeChannels();
    current_.index = index;
    // A voxel whose copy cannot be allocated is not given out: the save then fails instead of
    // writing it short.
    bool whole = current_.AddChannel(KRV::kVertexChannel, KRV::kVertexElementSize, v.numVertices, v.vertices) &&
                 current_.AddChannel(KRV::kFaceChannel, KRV::kFaceElementSize, v.numFaces, v.faces);
    if (whole && v.faceInfo)
        whole = current_.AddChannel(KRV::kFaceInfoChannel, KRV::kFaceInfoElementSize, v.numFaces, v.faceInfo);
    if (whole && v.hasMaterialNames) {
        std::vector<std::uint8_t> fields(v.materialNames.size() * KRV::kMaterialNameElementSize, 0);
        for (std::size_t k = 0; k < v.materialNames.size(); ++k)
            std::memcpy(fields.data() + k * KRV::kMaterialNameElementSize, v.materialNames[k].data(),
                        v.materialNames[k].size());
        whole = current_.AddChannel(KRV::kMaterialNameChannel, KRV::kMaterialNameElementSize,
                                    std::int32_t(v.materialNames.size()), fields.data());
    }
    for (const VoxelArrays::Pair& pair : v.pairs) {
        whole = whole &&
                current_.AddChannel(std::uint16_t(pair.ids.valueChannel), pair.ids.valueSize, pair.numValues,
                                    pair.values) &&
                current_.AddChannel(std::uint16_t(pair.ids.cornerChannel), meshfile::format::kCornerElementSize,
                                    v.numFaces, pair.corners);
    }
    if (!whole) {
        current_.FreeChannels();
        return nullptr;
    }
    if (loadedBytes) *loadedBytes = current_.GetMemUsage();
    return &current_;
}

void ArraySource::ReleaseVoxel(MeshVoxel* voxel, std::uint64_t* freedBytes) {
    if (freedBytes) *freedBytes = voxel == &current_ ? current_.GetMemUsage() : 0;
    if (voxel == &current_) current_.FreeChannels();
}

}  // namespace pyvrmesh
