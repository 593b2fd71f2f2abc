// Voxel flag bits; the container stores the flag word without interpreting it.
#pragma once

#include <cstdint>

namespace meshfile {

constexpr uint32_t VOXEL_FLAG_GEOMETRY = 1;  // mesh geometry to import
constexpr uint32_t VOXEL_FLAG_PREVIEW = 2;   // preview geometry for proxies

}  // namespace meshfile
