// One file converted, as `vrmesh convert IN OUT` does it: into .vrmesh from what Assimp reads, or
// out of .vrmesh to OBJ, PLY or glTF, the output whole or absent. The command, the batch and the
// Python module all convert through here.
#pragma once

#include <cstdint>
#include <string>

#include "convert/TriangleMesh.h"
#include "convert/TrianglesToVrmesh.h"

namespace convert {

// An option that changes the output's bytes belongs in batch::OptionsKey and the batch job's JSON
// too (src/batch/Batch.cpp), so that reruns and farm workers see it.
struct ConvertOptions {
    uint32_t facesPerVoxel = kDefaultFacesPerVoxel;  // into .vrmesh
    uint32_t previewFaces = kDefaultPreviewFaces;    // into .vrmesh
    bool setFacesPerVoxel = false;                   // given by the caller, not the default
    bool setPreviewFaces = false;
    bool preview = false;  // out of .vrmesh: the preview voxel instead of the geometry
    bool replace = false;  // an existing output is replaced (--force)
    // The up axis, 'y' or 'z', of the source (into .vrmesh) or of the output (out of it), in
    // place of its format's; 0 takes the format's (see SceneImport).
    char up = 0;
    double scale = 1;      // every position multiplied by it (--scale)
    unsigned threads = 0;  // 0: the machine's, up to eight
};

struct ConvertReport {
    bool toVrmesh = false;
    VrmeshWriteStats stats;  // into .vrmesh: what was written
    // Both ways: the mesh written (into .vrmesh) or exported (out of it).
    uint64_t vertices = 0;
    uint64_t faces = 0;
    uint32_t materials = 0;
    double seconds = 0;
    // A conversion that succeeded with something its user should know (more materials than the
    // plug-in has slots for); empty when none.
    std::string warning;
    // "up: Y (glTF), turned to Z" into .vrmesh, "up: Y (glTF), turned from Z" out of it.
    std::string up;
    std::string unit;  // into .vrmesh: the unit the source declares, and where; or empty
};

struct ConvertFailure {
    // A usage error: the pair of names or the options do not make a conversion (the command's
    // exit status 2); `path` is empty then.
    bool usage = false;
    std::string path;  // the file at fault, as given
    std::string reason;
};

// True when `path` ends in .vrmesh (any case).
bool IsVrmeshName(const std::string& path);

// Converts `in` to `out`, the direction chosen by their extensions. False with the failure.
bool ConvertFile(const std::string& in, const std::string& out, const ConvertOptions& options, ConvertReport* report,
                 ConvertFailure* failure, Progress* progress = nullptr);

}  // namespace convert
