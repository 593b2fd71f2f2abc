// Fixture meshes, their source files, and the .vrmesh read back.
#include "ConvertFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "vrmesh/Cli.h"
#include "meshfile/VoxelMeshFile.h"

using meshfile::MeshBox;
using meshfile::MeshChannel;
using meshfile::MeshVoxel;
using meshfile::VoxelMeshFile;

namespace convtest {
namespace {

// Multiples of 2^-12 read back exactly through any decimal parser that gets 12 digits right.
// Zero is written as +0: text readers need not keep the sign of a negative zero.
float Quantize(double v) { return static_cast<float>(std::round(v * 4096.0) / 4096.0) + 0.0f; }

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

Triangle MakeTriangle(const std::array<std::array<float, 3>, 3>& corners, const std::string& material) {
    Triangle t;
    for (int c = 0; c < 3; ++c)
        for (int a = 0; a < 3; ++a) t.bits[c][a] = Bits(corners[c][a]);
    auto smallest = std::min_element(t.bits.begin(), t.bits.end()) - t.bits.begin();
    std::rotate(t.bits.begin(), t.bits.begin() + smallest, t.bits.end());
    t.material = material;
    return t;
}

// A grid of `rings` x `segments` quads on a parametric surface, closed around both directions
// where `wrapRings` says so.
template <class Surface>
SourceMesh Grid(int rings, int segments, bool wrapRings, Surface surface, int materials) {
    SourceMesh mesh;
    const int ringPoints = wrapRings ? rings : rings + 1;
    for (int r = 0; r < ringPoints; ++r) {
        for (int s = 0; s < segments; ++s) {
            auto [p, n] = surface(double(r) / rings, double(s) / segments);
            mesh.positions.push_back({Quantize(p[0]), Quantize(p[1]), Quantize(p[2])});
            (void)n;
        }
    }
    auto at = [&](int r, int s) { return static_cast<uint32_t>((r % ringPoints) * segments + (s % segments)); };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            uint32_t a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
            std::string material = "Band_" + std::to_string(r * materials / rings);
            for (auto tri : {std::array<uint32_t, 3>{a, b, c}, std::array<uint32_t, 3>{a, c, d}}) {
                mesh.triangles.push_back(tri);
                mesh.materials.push_back(material);
                for (uint32_t v : tri) {
                    // Smooth: the normal of each corner is its position's own.
                    int vr = static_cast<int>(v) / segments, vs = static_cast<int>(v) % segments;
                    auto [p, n] = surface(double(vr) / rings, double(vs) / segments);
                    (void)p;
                    mesh.cornerNormals.push_back(
                        {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])});
                }
            }
        }
    }
    return mesh;
}

}  // namespace

TempDir::TempDir() {
    static std::mt19937_64 random{std::random_device{}()};
    path = std::filesystem::temp_directory_path() / ("korvane-convert-" + std::to_string(random()));
    std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> TempDir::Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ToolRun Vrmesh(std::vector<std::string> args) {
    std::ostringstream out, err;
    int status = vrmesh::RunVrmesh(args, out, err);
    return {status, out.str(), err.str()};
}

SourceMesh Sphere(int rings, int segments) {
    // Rings run pole to pole; the poles are single points, so the grid is built by hand.
    SourceMesh mesh;
    auto point = [&](int r, int s) {
        double theta = M_PI * r / rings, phi = 2 * M_PI * s / segments;
        return std::array<double, 3>{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
    };
    mesh.positions.push_back({0, 0, 1});
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            auto p = point(r, s);
            mesh.positions.push_back({Quantize(p[0]), Quantize(p[1]), Quantize(p[2])});
        }
    mesh.positions.push_back({0, 0, -1});
    const uint32_t south = static_cast<uint32_t>(mesh.positions.size() - 1);
    auto at = [&](int r, int s) -> uint32_t {
        if (r == 0) return 0;
        if (r == rings) return south;
        return static_cast<uint32_t>(1 + (r - 1) * segments + (s % segments));
    };
    auto normal = [&](uint32_t v) {
        const auto& p = mesh.positions[v];
        double l = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
        return std::array<float, 3>{float(p[0] / l), float(p[1] / l), float(p[2] / l)};
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            uint32_t a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
            std::vector<std::array<uint32_t, 3>> tris;
            if (r != rings - 1) tris.push_back({a, b, c});
            if (r != 0) tris.push_back({a, c, d});
            for (auto t : tris) {
                mesh.triangles.push_back(t);
                mesh.materials.push_back("Skin");
                for (uint32_t v : t) mesh.cornerNormals.push_back(normal(v));
            }
        }
    return mesh;
}

SourceMesh Torus(int rings, int segments, int materials) {
    return Grid(
        rings, segments, true,
        [](double u, double v) {
            double a = 2 * M_PI * u, b = 2 * M_PI * v;
            std::array<double, 3> n{std::cos(b) * std::cos(a), std::cos(b) * std::sin(a), std::sin(b)};
            std::array<double, 3> p{(10 + 3.5 * std::cos(b)) * std::cos(a), (10 + 3.5 * std::cos(b)) * std::sin(a),
                                    3.5 * std::sin(b)};
            return std::pair{p, n};
        },
        materials);
}

SourceMesh FlatCube() {
    SourceMesh mesh;
    for (int i = 0; i < 8; ++i) mesh.positions.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    // Sides as quads (outward winding) with their normal.
    const uint32_t sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int s = 0; s < 6; ++s) {
        for (auto t : {std::array<uint32_t, 3>{sides[s][0], sides[s][1], sides[s][2]},
                       std::array<uint32_t, 3>{sides[s][0], sides[s][2], sides[s][3]}}) {
            mesh.triangles.push_back(t);
            mesh.materials.push_back(s < 2 ? "Lid" : "Wall");
            for (int c = 0; c < 3; ++c) mesh.cornerNormals.push_back({normals[s][0], normals[s][1], normals[s][2]});
        }
    }
    return mesh;
}

std::string ObjText(const SourceMesh& mesh, bool splitCorners) {
    std::string text = "# fixture\n";
    char line[160];
    const bool normals = !mesh.cornerNormals.empty();
    if (splitCorners) {
        for (const auto& t : mesh.triangles)
            for (uint32_t v : t) {
                std::snprintf(line, sizeof line, "v %.12f %.12f %.12f\n", mesh.positions[v][0], mesh.positions[v][1],
                              mesh.positions[v][2]);
                text += line;
            }
    } else {
        for (const auto& p : mesh.positions) {
            std::snprintf(line, sizeof line, "v %.12f %.12f %.12f\n", p[0], p[1], p[2]);
            text += line;
        }
    }
    for (const auto& n : mesh.cornerNormals) {
        std::snprintf(line, sizeof line, "vn %.9g %.9g %.9g\n", n[0], n[1], n[2]);
        text += line;
    }
    std::string current;
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        if (mesh.materials[t] != current) {
            current = mesh.materials[t];
            text += "usemtl " + current + "\n";
        }
        text += "f";
        for (int c = 0; c < 3; ++c) {
            std::size_t v = splitCorners ? 3 * t + c + 1 : mesh.triangles[t][c] + 1;
            text += " " + std::to_string(v);
            if (normals) text += "//" + std::to_string(3 * t + c + 1);
        }
        text += "\n";
    }
    return text;
}

std::string PlyBinary(const SourceMesh& mesh) {
    std::string text = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(mesh.positions.size()) +
                       "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                       std::to_string(mesh.triangles.size()) + "\nproperty list uchar int vertex_indices\nend_header\n";
    for (const auto& p : mesh.positions) text.append(reinterpret_cast<const char*>(p.data()), 12);
    for (const auto& t : mesh.triangles) {
        text.push_back(3);
        text.append(reinterpret_cast<const char*>(t.data()), 12);
    }
    return text;
}

bool ReadVoxels(const std::string& path, std::vector<ReadVoxel>* out) {
    out->clear();
    VoxelMeshFile reader;
    if (!reader.Open(path.c_str())) return false;
    for (int32_t i = 0; i < reader.GetNumVoxels(); ++i) {
        ReadVoxel v;
        v.flags = reader.GetVoxelFlags(i);
        MeshBox box;
        reader.GetVoxelBBox(box, i);
        const float b[6] = {box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ};
        std::copy(b, b + 6, v.bbox);
        MeshVoxel* voxel = reader.GetVoxel(i);
        auto copy = [](const MeshChannel* c, auto* into) {
            if (!c || !c->GetData()) return;
            into->resize(c->GetElementCount(12));
            std::memcpy(into->data(), c->GetData(), into->size() * 12);
        };
        copy(voxel->GetChannel(0), &v.vertices);
        copy(voxel->GetChannel(1), &v.faces);
        copy(voxel->GetChannel(6), &v.info);
        if (const MeshChannel* names = voxel->GetChannel(7); names && names->GetData()) {
            v.hasNames = true;
            const char* bytes = static_cast<const char*>(names->GetData());
            for (uint32_t k = 0; k < names->GetElementCount(260); ++k)
                v.names.emplace_back(bytes + 260 * k, strnlen(bytes + 260 * k, 260));
        }
        reader.ReleaseVoxel(voxel);
        out->push_back(std::move(v));
    }
    reader.Close();
    return true;
}

std::vector<Triangle> Triangles(const SourceMesh& mesh) {
    std::vector<Triangle> out;
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        out.push_back(MakeTriangle({mesh.positions[tri[0]], mesh.positions[tri[1]], mesh.positions[tri[2]]},
                                   mesh.materials.empty() ? "" : mesh.materials[t]));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Triangle> Triangles(const std::vector<ReadVoxel>& voxels) {
    std::vector<std::string> names;
    for (const ReadVoxel& v : voxels)
        if ((v.flags & 1) && v.hasNames) names = v.names;
    std::vector<Triangle> out;
    for (const ReadVoxel& v : voxels) {
        if (!(v.flags & 1)) continue;
        for (std::size_t f = 0; f < v.faces.size(); ++f) {
            const auto& face = v.faces[f];
            uint32_t id = f < v.info.size() ? v.info[f][2] : 0;
            out.push_back(MakeTriangle({v.vertices.at(face[0]), v.vertices.at(face[1]), v.vertices.at(face[2])},
                                       id < names.size() ? names[id] : "#" + std::to_string(id)));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace convtest
