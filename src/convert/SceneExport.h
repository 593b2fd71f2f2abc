// Writes a TriangleMesh through Assimp's exporter: one mesh and one named material per
// material id used.
#pragma once

#include <string>

#include "convert/TriangleMesh.h"

namespace convert {

// Assimp's export format for a file name: "obj", binary PLY, glTF 2 or GLB by extension;
// empty for an extension it cannot write.
std::string ExportFormatFor(const std::string& path);

// Exports to `path` in `format` (from ExportFormatFor). An OBJ's material library is written
// beside it. False with Assimp's reason when the export fails.
bool ExportScene(const TriangleMesh& mesh, const std::string& path, const std::string& format, std::string* error);

}  // namespace convert
