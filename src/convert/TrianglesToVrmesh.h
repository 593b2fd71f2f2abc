// Writes a TriangleMesh as a .vrmesh file: spatially coherent geometry voxels with vertices
// welded by position, smoothing groups, material ids and names, then one preview voxel.
#pragma once

#include <cstdint>
#include <string>

#include "convert/TriangleMesh.h"

namespace convert {

inline constexpr uint32_t kDefaultFacesPerVoxel = 20000;
inline constexpr uint32_t kDefaultPreviewFaces = 10000;
// The largest voxel whose channels keep their byte counts inside 32 bits.
inline constexpr uint32_t kMaxFacesPerVoxel = 100'000'000;

// The material slots the plug-in's import makes: faces on higher ids get no material of their own.
inline constexpr uint32_t kPluginMaterialSlots = 1000;
// The host keeps a face's material id in 16 bits: more materials than this are refused.
inline constexpr uint32_t kMaxMaterials = 65536;

// A warning for a mesh of `materials` materials that the plug-in cannot give one slot each;
// empty when it can.
std::string MaterialCountWarning(uint32_t materials);

struct VrmeshWriteOptions {
    uint32_t facesPerVoxel = kDefaultFacesPerVoxel;  // at least 1
    uint32_t previewFaces = kDefaultPreviewFaces;    // at least 1
    // Threads for the cuts, the voxels and the preview's first reduction; 0 takes the
    // machine's, up to eight. The file's bytes are the same for every count.
    unsigned threads = 0;
};

struct VrmeshWriteStats {
    uint32_t geometryVoxels = 0;
    uint64_t vertices = 0;  // geometry vertices, summed over voxels
    uint64_t faces = 0;
    uint32_t previewVertices = 0;
    uint32_t previewFaces = 0;
    uint32_t materials = 0;
};

// Writes `mesh` to `path`, which must not exist yet; the file is created, written voxel by
// voxel through the incremental save and closed. On failure returns false with a reason; the
// caller removes what was written (see PendingOutput). `mesh` is emptied as it is consumed.
// Refused before any work: more than kMaxMaterials materials, a material name holding a zero
// byte (names are stored zero-terminated). Running out of memory is a failure with a reason.
bool WriteVrmesh(TriangleMesh& mesh, const std::string& path, const VrmeshWriteOptions& options,
                 VrmeshWriteStats* stats, std::string* error, Progress* progress = nullptr);

}  // namespace convert
