// Reads the geometry (or the preview) of a .vrmesh file into one TriangleMesh.
#pragma once

#include <string>

#include "convert/TriangleMesh.h"

namespace convert {

// Joins the voxels with the geometry flag (or, with `preview`, the preview flag) as the
// plug-in's mesh assembly does: each voxel's faces offset to its own vertices, material ids
// from the face-info channel (0 without one), names from the last voxel that has them.
// `materialIds` keeps the file's ids; `materialNames` has an entry for every id up to the
// largest used, unnamed ones as "Material_<id>". False with a reason when the file does not
// open, a voxel's data is incomplete, a face refers past its voxel's vertices, or there is no
// triangle.
bool ReadVrmesh(const std::string& path, bool preview, TriangleMesh* out, std::string* error,
                Progress* progress = nullptr);

}  // namespace convert
