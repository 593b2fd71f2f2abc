// Reads a mesh scene through Assimp into one world-space TriangleMesh.
#pragma once

#include <string>

#include "convert/TriangleMesh.h"

namespace convert {

struct ImportOptions {
    // The source's up axis, 'y' or 'z', in place of what its format says; 0 takes the format's.
    char up = 0;
    // Every position is multiplied by it (exactly, when it is a power of two).
    double scale = 1;
    // Big meshes are gathered on this many threads (0: the machine's, up to eight).
    unsigned threads = 0;
};

// Which way was up in the source, and what the file says of its unit.
struct ImportInfo {
    char sourceUp = 'Y';         // 'X', 'Y' or 'Z'
    bool upNegative = false;     // up is the axis's negative direction (FBX UpAxisSign -1)
    std::string upSource;        // where that comes from: "glTF", "--up", "OBJ's exporters", ...
    bool turned = false;         // turned into the host's Z up (Y up: (x, y, z) -> (x, -z, y))
    std::string unit;            // the unit the source declares and where, e.g. "metre (glTF)"; or empty
    std::string UpLine() const;  // "up: Y (glTF), turned to Z"
};

// Loads every mesh of the scene at `path` with its node transform applied, polygons
// triangulated, points and lines dropped, turned Z up (the host's) from the source's up axis and
// scaled. Material ids are the source materials that triangles use, numbered from 0 in source
// order. False with a reason (Assimp's own where it gives one) when the file cannot be read,
// holds no triangle, or has a non-finite position.
bool ImportScene(const std::string& path, TriangleMesh* out, std::string* error, Progress* progress = nullptr,
                 const ImportOptions& options = {}, ImportInfo* info = nullptr);

// The up axis of each export format's convention (all Y: glTF by its own definition, OBJ and PLY
// by their tools' custom), for turning a Z-up mesh back: (x, y, z) -> (x, z, -y), the inverse of
// the import's turn, bit for bit. Normals turn with the positions.
void TurnZUpToYUp(TriangleMesh* mesh);
// Multiplies every position by `scale`.
void ScalePositions(TriangleMesh* mesh, double scale);

// True when Assimp has a reader for the file name's extension.
bool CanImportExtension(const std::string& path);

}  // namespace convert
