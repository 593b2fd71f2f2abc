// Small meshes written as source files, and a .vrmesh read back voxel by voxel, for the
// converter's tests.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace convtest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string Path(const std::string& name) const { return (path / name).string(); }
    // File names in the folder, sorted.
    std::vector<std::string> Files() const;

private:
    std::filesystem::path path;
};

void WriteText(const std::string& path, const std::string& text);
// The whole file; empty when it cannot be read.
std::string ReadAll(const std::string& path);

// One run of the vrmesh command in this process: its exit status and what it wrote.
struct ToolRun {
    int status;
    std::string out, err;
};
ToolRun Vrmesh(std::vector<std::string> args);

// A source mesh: positions, triangles, a material name per triangle, normals per corner
// (empty for none).
struct SourceMesh {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<std::string> materials;               // per triangle
    std::vector<std::array<float, 3>> cornerNormals;  // 3 per triangle, or empty
};

// A UV sphere of `rings` x `segments` quads (two triangles each), radius 1, smooth normals.
SourceMesh Sphere(int rings, int segments);
// A torus of major radius 10, tube 3.5, in `materials` bands, smooth normals.
SourceMesh Torus(int rings, int segments, int materials);
// A unit cube (8 corners) with one normal per side: six flat sides.
SourceMesh FlatCube();

// OBJ text: every corner its own "v" (as exporters with UV seams write), positions with
// enough digits to read back exactly, "usemtl" per triangle run, "vn" when normals are given.
std::string ObjText(const SourceMesh& mesh, bool splitCorners);
// Binary little-endian PLY of positions and triangles.
std::string PlyBinary(const SourceMesh& mesh);

// What a converted file holds, as the plug-in reads it.
struct ReadVoxel {
    uint32_t flags = 0;
    float bbox[6] = {};
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<uint32_t, 3>> faces;
    std::vector<std::array<uint32_t, 3>> info;  // smoothing, edges, material id
    std::vector<std::string> names;             // channel 7, when present
    bool hasNames = false;
};
// All voxels; false when the file does not open.
bool ReadVoxels(const std::string& path, std::vector<ReadVoxel>* out);

// A triangle as positions in its own winding, rotated so the smallest corner comes first, with
// its material name: equal triangles compare equal whatever their vertex numbering.
struct Triangle {
    std::array<std::array<uint32_t, 3>, 3> bits;
    std::string material;
    bool operator<(const Triangle& o) const { return bits != o.bits ? bits < o.bits : material < o.material; }
    bool operator==(const Triangle& o) const { return bits == o.bits && material == o.material; }
};
std::vector<Triangle> Triangles(const SourceMesh& mesh);
// The geometry voxels' triangles, material names from the last names channel.
std::vector<Triangle> Triangles(const std::vector<ReadVoxel>& voxels);

}  // namespace convtest
