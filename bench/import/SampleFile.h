// The benchmark sample: about 2 million vertices and 4 million faces in eight geometry voxels and
// one preview voxel, written once into the temporary folder.
#pragma once

#include <cmath>
#include <cstdio>
#include <vector>
#include <filesystem>
#include <string>

#include "sample/Sample.h"
#include "meshfile/FileLayout.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"

namespace importbench {

// Sets the shape of the import benchmarks' mesh and hands out paths to two files built from it,
// writing them only when needed. SamplePath computes the expected size from BenchOptions and keeps
// an existing file of that size. PairedSamplePath starts from that path, opens the file and saves
// it again through PairedSample, which adds channels to each geometry voxel as it is asked for.
// Both path functions return an empty string on failure, so callers can test the result before
// opening anything.
inline sample::SampleOptions BenchOptions() {
    sample::SampleOptions options;
    options.voxels = 8;
    options.facesPerVoxel = 500'000;
    options.materials = 3;
    options.preview = true;
    return options;
}

// Path of the sample, written when it is missing or has another size.
inline std::string SamplePath() {
    const sample::SampleOptions options = BenchOptions();
    const std::string path = (std::filesystem::temp_directory_path() / "korvane-import-bench.vrmesh").string();
    std::error_code ec;
    // The size follows from the options alone, so changed options or a partly written file usually
    // show up as a mismatch. A failed file_size returns the largest value of its type, which also
    // leads to a rewrite.
    const auto expected = sample::SampleFileSize(sample::ComputeSampleLayout(options));
    if (!std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) != expected) {
        std::string error;
        if (!sample::WriteSampleMesh(path.c_str(), options, &error)) {
            std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
            return {};
        }
    }
    return path;
}

// The sample with what the converter adds for a textured, smooth source: per geometry voxel a
// normal pair and one texture-coordinate pair, each with a value per vertex and the faces'
// corners as indices (about twice the bytes of channels 0 and 1). Written beside the sample.
class PairedSample final : public meshfile::VoxelMesh {
public:
    // Keeps only a reference: the reader must stay open and outlive this object.
    explicit PairedSample(meshfile::VoxelMeshFile& plain) : plain_(plain) {}
    std::int32_t GetNumVoxels() const override { return plain_.GetNumVoxels(); }
    meshfile::MeshBox& GetVoxelBBox(meshfile::MeshBox& out, std::int32_t i) const override {
        return plain_.GetVoxelBBox(out, i);
    }
    std::uint32_t GetVoxelFlags(std::int32_t i) const override { return plain_.GetVoxelFlags(i); }
    // Rebuilds the one member voxel on each call, so the previous result is overwritten and only
    // one voxel can be held at a time. A null source gives an empty voxel, not a null pointer.
    meshfile::MeshVoxel* GetVoxel(std::int32_t i, std::uint64_t* loaded = nullptr) override {
        meshfile::MeshVoxel* source = plain_.GetVoxel(i, loaded);
        // Without this, the channels of the previous voxel would pile up under the new ones.
        voxel_.FreeChannels();
        for (std::int32_t c = 0; source && c < source->numChannels; ++c) {
            const meshfile::MeshChannel& k = source->channels[c];
            voxel_.AddChannel(k.channelId, k.elementSize, k.numElements, k.GetData(), k.flags, k.extra);
        }
        const meshfile::MeshChannel* v = source ? source->GetChannel(meshfile::format::kVertexChannel) : nullptr;
        const meshfile::MeshChannel* f = source ? source->GetChannel(meshfile::format::kFaceChannel) : nullptr;
        // The preview voxel fails this test and passes through with its own channels only.
        if (v && f && (plain_.GetVoxelFlags(i) & meshfile::VOXEL_FLAG_GEOMETRY)) {
            // An element is 12 bytes, three floats, so n is the vertex count.
            const std::uint32_t n = v->GetElementCount(12);
            const float* xyz = static_cast<const float*>(v->GetData());
            std::vector<float> normals(std::size_t(n) * 3), uvs(std::size_t(n) * 2);
            for (std::uint32_t k = 0; k < n; ++k) {
                const float* p = xyz + 3 * std::size_t(k);
                // The normal is the direction from the origin: (3, 4, 0) has length 5 and gives
                // about (0.6, 0.8, 0). The small term keeps a vertex at the origin from dividing
                // by zero.
                const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) + 1e-6f;
                for (int a = 0; a < 3; ++a) normals[3 * std::size_t(k) + a] = p[a] / length;
                uvs[2 * std::size_t(k)] = p[0] / 16, uvs[2 * std::size_t(k) + 1] = p[1] / 16;
            }
            // Value k belongs to vertex k, so the face channel's vertex indices serve unchanged as
            // corner indices for both pairs.
            voxel_.AddChannel(meshfile::format::kNormalValueChannel, 12, std::int32_t(n), normals.data());
            voxel_.AddChannel(meshfile::format::kNormalCornerChannel, 12, f->numElements, f->GetData());
            voxel_.AddChannel(meshfile::format::UvValueChannel(0), 8, std::int32_t(n), uvs.data());
            voxel_.AddChannel(meshfile::format::UvCornerChannel(0), 12, f->numElements, f->GetData());
        }
        // Released last, because v, f and xyz point into the source voxel.
        if (source) plain_.ReleaseVoxel(source);
        return &voxel_;
    }
    void ReleaseVoxel(meshfile::MeshVoxel*, std::uint64_t* freed = nullptr) override {
        if (freed) *freed = 0;
        voxel_.FreeChannels();
    }

private:
    meshfile::VoxelMeshFile& plain_;
    meshfile::MeshVoxel voxel_;
};

inline std::string PairedSamplePath() {
    const std::string plainPath = SamplePath();
    if (plainPath.empty()) return {};
    const std::string path = (std::filesystem::temp_directory_path() / "korvane-import-bench-pairs.vrmesh").string();
    std::error_code ec;
    // A rewritten sample is newer than the paired file, which is then built again.
    if (std::filesystem::exists(path, ec) &&
        std::filesystem::last_write_time(path, ec) >= std::filesystem::last_write_time(plainPath, ec))
        return path;
    meshfile::VoxelMeshFile plain;
    if (!plain.Open(plainPath.c_str())) return {};
    PairedSample paired(plain);
    // Saving pulls its voxels through the open reader, so it must finish before plain is closed.
    const bool saved = paired.SaveToFile(path.c_str()) != 0;
    plain.Close();
    if (!saved) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return saved ? path : std::string();
}

}  // namespace importbench
