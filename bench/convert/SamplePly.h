// The benchmark sample (bench/import/SampleFile.h: 2,008,000 vertices, 4,000,000 faces) as a
// binary PLY, written once into the temporary folder from the sample's geometry voxels.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../import/SampleFile.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"

namespace convertbench {

// `textured` adds per-vertex normals and texture coordinates (the position's direction, and x
// and y over 16), as a textured smooth source has them.
inline std::string SamplePlyPath(bool textured = false) {
    const std::string vrmesh = importbench::SamplePath();
    // An empty path is the failure signal throughout, so callers test for it before they read.
    if (vrmesh.empty()) return {};
    const std::string path = (std::filesystem::temp_directory_path() /
                              (textured ? "korvane-convert-bench-uv.ply" : "korvane-convert-bench.ply"))
                                 .string();
    std::error_code ec;
    // The name alone decides reuse: after a change to the layout written below, an existing file
    // must be deleted or it is returned as it stands.
    if (std::filesystem::exists(path, ec)) return path;
    meshfile::VoxelMeshFile reader;
    if (!reader.Open(vrmesh.c_str())) return {};
    std::vector<float> positions;
    std::vector<uint32_t> faces;
    for (int32_t i = 0; i < reader.GetNumVoxels(); ++i) {
        if (!(reader.GetVoxelFlags(i) & meshfile::VOXEL_FLAG_GEOMETRY)) continue;
        meshfile::MeshVoxel* voxel = reader.GetVoxel(i);
        const meshfile::MeshChannel* v = voxel->GetChannel(0);
        const meshfile::MeshChannel* f = voxel->GetChannel(1);
        // Corners count from the voxel's own first vertex, so the base is taken before this
        // voxel's positions are appended: with 100 vertices already gathered, corner 5 becomes
        // 105.
        const uint32_t base = static_cast<uint32_t>(positions.size() / 3);
        const float* xyz = static_cast<const float*>(v->GetData());
        // An element is 12 bytes, three floats, hence three values per counted vertex.
        positions.insert(positions.end(), xyz, xyz + 3 * std::size_t(v->GetElementCount(12)));
        const uint32_t* corners = static_cast<const uint32_t*>(f->GetData());
        for (std::size_t k = 0; k < 3 * std::size_t(f->GetElementCount(12)); ++k) faces.push_back(base + corners[k]);
        reader.ReleaseVoxel(voxel);
    }
    reader.Close();
    // Written under another name and renamed at the end, so that an interrupted run leaves nothing
    // the existence test above would accept.
    const std::string temp = path + ".part";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return {};
    std::fprintf(out,
                 "ply\nformat binary_little_endian 1.0\nelement vertex %zu\nproperty float x\nproperty float y\n"
                 "property float z\n%selement face %zu\nproperty list uchar int vertex_indices\nend_header\n",
                 positions.size() / 3,
                 textured ? "property float nx\nproperty float ny\nproperty float nz\nproperty float s\n"
                            "property float t\n"
                          : "",
                 faces.size() / 3);
    if (textured) {
        for (std::size_t v = 0; v < positions.size(); v += 3) {
            const float* p = &positions[v];
            // The small term keeps the division defined for a vertex at the origin, whose normal
            // comes out as zero.
            const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) + 1e-6f;
            // The order must match the header's properties. For (3, 0, 4) the length is about 5,
            // the normal about (0.6, 0, 0.8), and s and t are 0.1875 and 0.
            const float row[8] = {p[0], p[1], p[2], p[0] / length, p[1] / length, p[2] / length, p[0] / 16, p[1] / 16};
            std::fwrite(row, 4, 8, out);
        }
    } else {
        std::fwrite(positions.data(), 4, positions.size(), out);
    }
    // One count byte, always 3, then three 4-byte indices from offset 1: 13 bytes without padding,
    // as the header's list declares.
    std::vector<unsigned char> record(13);
    record[0] = 3;
    for (std::size_t t = 0; t < faces.size(); t += 3) {
        std::memcpy(&record[1], &faces[t], 12);
        std::fwrite(record.data(), 1, 13, out);
    }
    if (std::fclose(out) != 0) return {};
    std::filesystem::rename(temp, path, ec);
    return ec ? std::string() : path;
}

}  // namespace convertbench
