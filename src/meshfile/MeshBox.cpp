// MeshBox growth.
#include "meshfile/MeshBox.h"

#include <algorithm>

namespace meshfile {

void MeshBox::Include(const MeshBox& other) {
    minX = std::min(minX, other.minX);
    minY = std::min(minY, other.minY);
    minZ = std::min(minZ, other.minZ);
    maxX = std::max(maxX, other.maxX);
    maxY = std::max(maxY, other.maxY);
    maxZ = std::max(maxZ, other.maxZ);
}

}  // namespace meshfile
