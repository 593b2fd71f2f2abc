// A thumbnail of a .vrmesh file: its preview (or whole geometry) drawn from a three-quarter view,
// one voxel held at a time.
#pragma once

#include <cstdint>
#include <string>

#include "convert/TriangleMesh.h"

namespace batch {

struct ThumbnailStats {
    uint64_t faces = 0;  // faces drawn
};

// Draws `mesh` into `picture` (a .png, size x size pixels), which appears whole or not at all;
// an existing picture is replaced only with `replace`. False with a reason naming nothing but
// the fault (the caller names the file).
bool MakeThumbnail(const std::string& mesh, const std::string& picture, int size, bool geometry, bool replace,
                   ThumbnailStats* stats, std::string* error, std::string* errorFile,
                   convert::Progress* progress = nullptr);

}  // namespace batch
