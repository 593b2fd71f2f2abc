// Reads the geometry (or the preview) of a .vrmesh file into one TriangleMesh.
#pragma once

#include <string>

#include "convert/TriangleMesh.h"

namespace convert {

// Joins the voxels with the geometry flag (or, with `preview`, the preview flag) by the
// plug-in's own rules (KRV::AssembleMeshFile, assembly/MeshFileAssembly.h): a file the mesh import
// refuses is refused here with the same reason, and what it skips is skipped. `materialIds`
// keeps the file's ids; `materialNames` has an entry for every id up to the largest used, named
// as the plug-in names them where it does, the others "Material_<id>". On top of the plug-in's
// rules, because every id becomes a material of the output: a mesh without triangles and a
// material id above 65535 are refused. False with the reason, and `out` empty, on refusal.
bool ReadVrmesh(const std::string& path, bool preview, TriangleMesh* out, std::string* error,
                Progress* progress = nullptr);

}  // namespace convert
