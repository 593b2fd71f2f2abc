// Reads a mesh scene through Assimp into one world-space TriangleMesh.
#pragma once

#include <string>

#include "convert/TriangleMesh.h"

namespace convert {

// Loads every mesh of the scene at `path` with its node transform applied, polygons
// triangulated, points and lines dropped. Material ids are the source materials that triangles
// use, numbered from 0 in source order. False with a reason (Assimp's own where it gives one)
// when the file cannot be read, holds no triangle, or has a non-finite position. Big meshes are
// gathered on `threads` threads (0: the machine's, up to eight).
bool ImportScene(const std::string& path, TriangleMesh* out, std::string* error, Progress* progress = nullptr,
                 unsigned threads = 0);

// True when Assimp has a reader for the file name's extension.
bool CanImportExtension(const std::string& path);

}  // namespace convert
