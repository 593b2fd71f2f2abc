// Writes a TriangleMesh through Assimp's exporter: one mesh and one named material per
// material id used.
#pragma once

#include <string>
#include <vector>

#include "convert/TriangleMesh.h"

namespace convert {

// Assimp's export format for a file name: "obj", binary PLY, glTF 2 or GLB by extension;
// empty for an extension it cannot write.
std::string ExportFormatFor(const std::string& path);

// The files an export to `path` writes beside it, by name: an OBJ's material library, a
// glTF's buffer.
std::vector<std::string> ExportCompanions(const std::string& path, const std::string& format);
// Whether the file's name can be written into its reference to its companion; false with the
// reason when not.
bool CheckExportName(const std::string& path, const std::string& format, std::string* error);

// Exports to `path` in `format` (from ExportFormatFor). An OBJ's material library is written
// beside it. Every write of every file is checked, to its close: false with the file and the
// system's reason when one fails, else with Assimp's reason when the export fails. Material
// names go into an OBJ with control characters and '#' as '_', kept distinct.
bool ExportScene(const TriangleMesh& mesh, const std::string& path, const std::string& format, std::string* error);

}  // namespace convert
