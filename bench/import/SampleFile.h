// The benchmark sample: about 2 million vertices and 4 million faces in eight geometry voxels and
// one preview voxel, written once into the temporary folder.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "Sample.h"

namespace importbench {

inline vrmesh::SampleOptions BenchOptions() {
    vrmesh::SampleOptions options;
    options.voxels = 8;
    options.facesPerVoxel = 500'000;
    options.materials = 3;
    options.preview = true;
    return options;
}

// Path of the sample, written when it is missing or has another size.
inline std::string SamplePath() {
    const vrmesh::SampleOptions options = BenchOptions();
    const std::string path = (std::filesystem::temp_directory_path() / "korvane-import-bench.vrmesh").string();
    std::error_code ec;
    const auto expected = vrmesh::SampleFileSize(vrmesh::ComputeSampleLayout(options));
    if (!std::filesystem::exists(path, ec) || std::filesystem::file_size(path, ec) != expected) {
        std::string error;
        if (!vrmesh::WriteSampleMesh(path.c_str(), options, &error)) {
            std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
            return {};
        }
    }
    return path;
}

}  // namespace importbench
