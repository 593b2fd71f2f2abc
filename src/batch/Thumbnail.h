// A thumbnail of a .vrmesh file: its preview (or whole geometry) drawn from a three-quarter view,
// a few voxels held at a time; geometry voxels shaded by their stored normals where they have them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/TriangleMesh.h"

namespace batch {

struct ThumbnailStats {
    uint64_t faces = 0;  // faces drawn
    // Voxels drawn flat because their normal pair does not fit them: "voxel 3 channel 3: ...
    // (drawn flat)", in voxel order.
    std::vector<std::string> warnings;
};

// Draws `mesh` into `picture` (a .png, size x size pixels), which appears whole or not at all;
// an existing picture is replaced only with `replace`. False with a reason naming nothing but
// the fault (the caller names the file): also for a picture nothing of the mesh covers, and for
// faces that overlap too deeply to draw (the renderer's work budget). `threads` read, set up and
// draw (0: the machine's, up to eight); the picture is the same on every count.
bool MakeThumbnail(const std::string& mesh, const std::string& picture, int size, bool geometry, bool replace,
                   ThumbnailStats* stats, std::string* error, std::string* errorFile,
                   convert::Progress* progress = nullptr, unsigned threads = 0);

}  // namespace batch
