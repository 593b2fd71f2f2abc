// The procedural torus that sample files carry: options, grid layout and per-voxel channel bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "meshfile/FileLayout.h"

namespace sample {

struct SampleOptions {
    int voxels = 8;            // geometry voxels: the torus is cut into this many segments
    int facesPerVoxel = 2000;  // triangles in every geometry voxel, exactly
    int materials = 3;         // material ids 0..materials-1, in bands around the ring
    bool preview = true;       // append one coarse preview voxel (flag 2)
};

// Limits keep every channel's byte count inside 32 bits and the table inside memory.
inline constexpr int kMaxSampleVoxels = 10'000'000;
inline constexpr int kMaxFacesPerVoxel = 16'000'000;
inline constexpr int kMaxSampleMaterials = 1000;
inline constexpr long long kMaxSampleFaces = 2'000'000'000;  // all voxels together

// Element layouts of the channels the mesh import reads.
inline constexpr std::uint16_t kVertexChannel = meshfile::format::kVertexChannel;
inline constexpr std::uint16_t kFaceChannel = meshfile::format::kFaceChannel;  // voxel-local indices
inline constexpr std::uint16_t kFaceInfoChannel = meshfile::format::kFaceInfoChannel;
inline constexpr std::uint16_t kMaterialNameChannel = meshfile::format::kMaterialNameChannel;
inline constexpr int kMaterialNameSize = meshfile::format::kMaterialNameElementSize;

inline constexpr std::uint32_t kGeometryFlag = 1;
inline constexpr std::uint32_t kPreviewFlag = 2;

// Shape of the torus grid behind one options set.
struct SampleLayout {
    int geometryVoxels = 0;
    int ringsPerVoxel = 0;   // quads along the ring in one voxel
    int segmentsAround = 0;  // quads around the tube
    int facesPerVoxel = 0;
    int verticesPerVoxel = 0;
    int materials = 0;
    bool preview = false;
    int totalVoxels() const { return geometryVoxels + (preview ? 1 : 0); }
};

struct SampleChannel {
    std::uint16_t id = 0;
    std::int32_t elementSize = 0;
    std::int32_t numElements = 0;
    std::vector<unsigned char> bytes;  // elementSize * numElements, little-endian elements
};

struct SampleVoxel {
    float bbox[6] = {};  // min x, y, z, max x, y, z
    std::uint32_t flags = 0;
    std::vector<SampleChannel> channels;  // ascending id
};

// Checks ranges; on failure names the option and returns false.
bool ValidateSampleOptions(const SampleOptions& options, std::string* error);

// Layout of valid options.
SampleLayout ComputeSampleLayout(const SampleOptions& options);

// Voxel `index` (0 .. totalVoxels()-1) of the sample; geometry voxels first, preview last.
void MakeSampleVoxel(const SampleLayout& layout, int index, SampleVoxel* out);

// Name of material id `id` as stored in the material-name channel.
std::string SampleMaterialName(int id);

// Exact size of the file the writer produces for this layout.
std::uint64_t SampleFileSize(const SampleLayout& layout);

}  // namespace sample
