// MeshBox: an axis-aligned bounding box, in the order a voxel table entry stores it.
#pragma once

namespace meshfile {

struct MeshBox {
    static constexpr float kEmptyMin = 1e20f;
    static constexpr float kEmptyMax = -1e20f;

    float minX = kEmptyMin, minY = kEmptyMin, minZ = kEmptyMin;
    float maxX = kEmptyMax, maxY = kEmptyMax, maxZ = kEmptyMax;

    static MeshBox Empty() { return MeshBox{}; }
    // Grows this box to hold `other`.
    void Include(const MeshBox& other);
};

}  // namespace meshfile
