// The normals and texture-coordinate sets of a .vrmesh file's geometry, onto a TriangleMesh that
// ReadVrmesh joined from the same file.
#pragma once

#include <string>

#include "convert/TriangleMesh.h"

namespace convert {

// Walks the geometry voxels with faces as ReadVrmesh does and joins each face-varying pair into
// one set of values with per-corner indices; a pair some voxels lack gives their corners zeros.
// Then splits the vertices whose corners differ in any pair, so that `mesh` gets per-vertex
// normals and texture coordinates (and keeps every corner's position). A file without pairs
// leaves `mesh` as it is. False with "voxel V channel C: ..." for a pair that does not fit its
// voxel, or when the file no longer matches `mesh`.
bool ReadFaceVarying(const std::string& path, TriangleMesh* mesh, std::string* error);

}  // namespace convert
