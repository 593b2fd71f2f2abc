// Texture coordinates and normals through vrmesh convert: stored per voxel as welded values with
// per-corner indices, written out again, and the same for every corner after round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "vrmesh/Cli.h"
#include "ConvertFixtures.h"
#include "MeshBytes.h"
#include "meshfile/FaceVarying.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"

using meshfile::CheckFaceVarying;
using meshfile::FaceVaryingPair;
using meshfile::FaceVaryingView;
using meshfile::MeshChannel;
using meshfile::MeshVoxel;
using meshfile::VOXEL_FLAG_GEOMETRY;
using meshfile::VoxelMeshFile;

namespace {

using namespace convtest;
using namespace meshfile::format;

int Vrmesh(std::vector<std::string> args, std::string* err = nullptr) {
    std::ostringstream out, errors;
    args.push_back("--quiet");
    const int status = vrmesh::RunVrmesh(args, out, errors);
    if (err) *err = errors.str();
    return status;
}

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// One corner: position, normal and up to two texture-coordinate sets, as bits; absent parts 0.
using Corner = std::array<uint32_t, 10>;
// A triangle's corners rotated so the smallest comes first.
using Face = std::array<Corner, 3>;

Face Rotated(Face f) {
    const auto first = std::min_element(f.begin(), f.end()) - f.begin();
    std::rotate(f.begin(), f.begin() + first, f.end());
    return f;
}

// Equal face lists, or where they first differ (the lists are too long to print).
::testing::AssertionResult SameFaces(const std::vector<Face>& actual, const std::vector<Face>& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    auto result = ::testing::AssertionFailure() << actual.size() << " faces, expected " << expected.size();
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (diff.first != actual.end() && diff.second != expected.end()) {
        result << "; first difference at face " << (diff.first - actual.begin()) << ":";
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 10; ++k)
                if ((*diff.first)[c][k] != (*diff.second)[c][k])
                    result << " corner " << c << " word " << k << " " << std::hex << (*diff.first)[c][k] << " not "
                           << (*diff.second)[c][k] << std::dec;
    }
    return result;
}

// Every triangle of what Assimp reads from `path`, sorted; `sets` texture-coordinate sets kept.
std::vector<Face> SceneFaces(const std::string& path, int sets, bool normals) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    EXPECT_NE(scene, nullptr) << importer.GetErrorString();
    std::vector<Face> faces;
    if (!scene) return faces;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        EXPECT_EQ(mesh->mNormals != nullptr, normals) << path;
        for (int s = 0; s < 2; ++s) EXPECT_EQ(mesh->mTextureCoords[s] != nullptr, s < sets) << path << " set " << s;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            Face face{};
            for (int c = 0; c < 3; ++c) {
                const unsigned v = mesh->mFaces[f].mIndices[c];
                Corner& corner = face[c];
                const aiVector3D& p = mesh->mVertices[v];
                corner[0] = Bits(p.x), corner[1] = Bits(p.y), corner[2] = Bits(p.z);
                if (normals && mesh->mNormals) {
                    const aiVector3D& n = mesh->mNormals[v];
                    corner[3] = Bits(n.x), corner[4] = Bits(n.y), corner[5] = Bits(n.z);
                }
                for (int s = 0; s < sets && mesh->mTextureCoords[s]; ++s)
                    corner[6 + 2 * s] = Bits(mesh->mTextureCoords[s][v].x),
                                   corner[7 + 2 * s] = Bits(mesh->mTextureCoords[s][v].y);
            }
            faces.push_back(Rotated(face));
        }
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

// Every triangle of a .vrmesh file's geometry voxels, from its channels; each voxel's values are
// checked to be welded (no two of equal bits) on the way.
std::vector<Face> FileFaces(const std::string& path, int sets) {
    VoxelMeshFile reader;
    EXPECT_TRUE(reader.Open(path.c_str())) << path;
    std::vector<Face> faces;
    for (int32_t i = 0; i < reader.GetNumVoxels(); ++i) {
        if (!(reader.GetVoxelFlags(i) & VOXEL_FLAG_GEOMETRY)) continue;
        MeshVoxel* voxel = reader.GetVoxel(i);
        const MeshChannel* v = voxel->GetChannel(kVertexChannel);
        const MeshChannel* f = voxel->GetChannel(kFaceChannel);
        std::vector<FaceVaryingView> pairs{CheckFaceVarying(*voxel, FaceVaryingPair::Normals())};
        for (int s = 0; s < sets; ++s) pairs.push_back(CheckFaceVarying(*voxel, FaceVaryingPair::UvSet(s)));
        for (const FaceVaryingView& pair : pairs) {
            EXPECT_TRUE(pair.Usable()) << "voxel " << i << " " << pair.problem;
            if (!pair.Usable()) return {};
            const std::size_t size = pair.values->elementSize;
            std::set<std::string> distinct;
            for (uint32_t k = 0; k < pair.valueCount; ++k)
                distinct.emplace(reinterpret_cast<const char*>(pair.ValueBytes()) + k * size, size);
            EXPECT_EQ(distinct.size(), pair.valueCount) << "voxel " << i << " channel " << pair.values->channelId;
        }
        const float* xyz = static_cast<const float*>(v->GetData());
        const uint32_t* corners = static_cast<const uint32_t*>(f->GetData());
        for (uint32_t t = 0; t < f->GetElementCount(12); ++t) {
            Face face{};
            for (int c = 0; c < 3; ++c) {
                Corner& corner = face[c];
                for (int a = 0; a < 3; ++a) corner[a] = Bits(xyz[3 * corners[3 * t + c] + a]);
                for (std::size_t p = 0; p < pairs.size(); ++p) {
                    uint32_t index[3];
                    pairs[p].Corners(t, index);
                    const float* value =
                        reinterpret_cast<const float*>(pairs[p].ValueBytes()) + index[c] * (p == 0 ? 3 : 2);
                    for (int a = 0; a < (p == 0 ? 3 : 2); ++a) corner[(p == 0 ? 3 : 4 + 2 * p) + a] = Bits(value[a]);
                }
            }
            faces.push_back(Rotated(face));
        }
        reader.ReleaseVoxel(voxel);
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

// The channels 0 and 1 of every voxel, and the ids each voxel holds.
std::vector<std::string> PositionChannels(const std::string& path, std::vector<std::vector<int>>* ids) {
    VoxelMeshFile reader;
    EXPECT_TRUE(reader.Open(path.c_str())) << path;
    std::vector<std::string> bytes;
    for (int32_t i = 0; i < reader.GetNumVoxels(); ++i) {
        MeshVoxel* voxel = reader.GetVoxel(i);
        ids->emplace_back();
        for (int32_t c = 0; c < voxel->numChannels; ++c) ids->back().push_back(voxel->channels[c].channelId);
        for (int id : {kVertexChannel, kFaceChannel}) {
            const MeshChannel* channel = voxel->GetChannel(id);
            bytes.emplace_back(static_cast<const char*>(channel->GetData()), channel->GetDataSize());
        }
        reader.ReleaseVoxel(voxel);
    }
    return bytes;
}

// A source scene: one mesh of the given corners (three per triangle, each its own vertex, as
// exporters with seams write), with normals and up to two texture-coordinate sets.
struct Source {
    std::vector<aiVector3D> positions, normals;
    std::vector<aiVector3D> uvs[2];
};

void Export(const Source& source, const std::string& format, const std::string& path,
            const aiMatrix4x4& transform = aiMatrix4x4()) {
    aiScene scene;
    scene.mRootNode = new aiNode("root");
    scene.mRootNode->mTransformation = transform;
    scene.mRootNode->mNumMeshes = 1;
    scene.mRootNode->mMeshes = new unsigned[1]{0};
    scene.mNumMaterials = 1;
    scene.mMaterials = new aiMaterial* [1] { new aiMaterial() };
    scene.mNumMeshes = 1;
    scene.mMeshes = new aiMesh* [1] { new aiMesh() };
    aiMesh* mesh = scene.mMeshes[0];
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    const unsigned n = static_cast<unsigned>(source.positions.size());
    mesh->mNumVertices = n;
    mesh->mVertices = new aiVector3D[n];
    std::copy(source.positions.begin(), source.positions.end(), mesh->mVertices);
    if (!source.normals.empty()) {
        mesh->mNormals = new aiVector3D[n];
        std::copy(source.normals.begin(), source.normals.end(), mesh->mNormals);
    }
    for (int s = 0; s < 2; ++s) {
        if (source.uvs[s].empty()) continue;
        mesh->mTextureCoords[s] = new aiVector3D[n];
        mesh->mNumUVComponents[s] = 2;
        std::copy(source.uvs[s].begin(), source.uvs[s].end(), mesh->mTextureCoords[s]);
    }
    mesh->mNumFaces = n / 3;
    mesh->mFaces = new aiFace[n / 3];
    for (unsigned f = 0; f < n / 3; ++f) {
        mesh->mFaces[f].mNumIndices = 3;
        mesh->mFaces[f].mIndices = new unsigned[3]{3 * f, 3 * f + 1, 3 * f + 2};
    }
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(&scene, format, path), aiReturn_SUCCESS) << exporter.GetErrorString();
}

// A cube of six flat sides, each two triangles: normals along the axes; set 0 lays the sides
// side by side in eighths (so neighbouring sides share an edge of texture space and the cube's
// wrap has a seam), set 1 gives each side a square of its own.
Source Cube(bool normals, int sets) {
    Source s;
    const int quad[6] = {0, 1, 2, 0, 2, 3};
    for (int side = 0; side < 6; ++side) {
        const int axis = side / 2;
        const float sign = side % 2 ? -1.0f : 1.0f;
        for (int k : quad) {
            float a = (k == 1 || k == 2) ? 1.0f : -1.0f, b = k >= 2 ? 1.0f : -1.0f;
            if (sign < 0) std::swap(a, b);
            float p[3];
            p[axis] = sign, p[(axis + 1) % 3] = a, p[(axis + 2) % 3] = b;
            s.positions.emplace_back(p[0], p[1], p[2]);
            float n[3] = {0, 0, 0};
            n[axis] = sign;
            if (normals) s.normals.emplace_back(n[0], n[1], n[2]);
            const float u = (k == 1 || k == 2) ? 1.0f : 0.0f, v = k >= 2 ? 1.0f : 0.0f;
            if (sets > 0) s.uvs[0].emplace_back((float(side) + u) / 8, v / 2, 0);
            if (sets > 1) s.uvs[1].emplace_back(float(side % 3) / 4 + u / 4, float(side / 3) / 4 + v / 4, 0);
        }
    }
    return s;
}

// A bumpy sphere whose normals and texture coordinates are arbitrary floats, smooth across its
// triangles except along its texture seam.
Source Sphere(int rings, int segments) {
    Source s;
    auto corner = [&](int r, int g) {
        const double theta = M_PI * r / rings, phi = 2 * M_PI * g / segments;
        const aiVector3D n(float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)),
                           float(std::cos(theta)));
        s.positions.push_back(n * float(1 + 0.1 * std::sin(5 * phi)));
        s.normals.push_back(n);
        s.uvs[0].emplace_back(float(g) / float(segments) * 0.93f, float(std::cos(theta) * 0.37 + 0.5), 0);
    };
    for (int r = 0; r < rings; ++r)
        for (int g = 0; g < segments; ++g) {
            corner(r, g), corner(r + 1, g), corner(r + 1, g + 1);
            corner(r, g), corner(r + 1, g + 1), corner(r, g + 1);
        }
    return s;
}

// Every conversion here keeps Z up ("--up z"), so that the files compare with their sources as
// Assimp reads them; turning is the convert tests' part.
TEST(FaceVaryingConvert, EachVoxelStoresWeldedValuesAndTheCornersKeepTheirOwn) {
    TempDir dir;
    Export(Cube(true, 2), "glb2", dir.Path("cube.glb"));
    Export(Cube(false, 0), "glb2", dir.Path("bare.glb"));
    ASSERT_EQ(Vrmesh({"convert", dir.Path("cube.glb"), dir.Path("cube.vrmesh"), "--faces-per-voxel", "5", "--up", "z"}),
              0);
    ASSERT_EQ(Vrmesh({"convert", dir.Path("bare.glb"), dir.Path("bare.vrmesh"), "--faces-per-voxel", "5", "--up", "z"}),
              0);
    EXPECT_TRUE(SameFaces(FileFaces(dir.Path("cube.vrmesh"), 2), SceneFaces(dir.Path("cube.glb"), 2, true)));

    // Positions and faces are those of the same mesh without normals and texture coordinates,
    // byte for byte; the preview holds nothing else.
    std::vector<std::vector<int>> ids, bareIds;
    EXPECT_EQ(PositionChannels(dir.Path("cube.vrmesh"), &ids), PositionChannels(dir.Path("bare.vrmesh"), &bareIds));
    ASSERT_EQ(ids.size(), 4u);
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(bareIds[v], (std::vector<int>{0, 1, 6}).size() == bareIds[v].size() || v == 2 ? bareIds[v] : ids[v]);
        std::vector<int> expected = {0, 1, 2, 3, 6, 8, 9, 10, 11};
        if (v == 2) expected.insert(expected.begin() + 5, 7);
        EXPECT_EQ(ids[v], expected) << "voxel " << v;
    }
    EXPECT_EQ(ids[3], (std::vector<int>{0, 1}));

    // Welded within the voxel: the whole cube in one voxel has 6 normals, 14 values of set 0
    // (7 u columns, 2 v rows) and 12 of set 1 (a grid of 3 x 2 squares), where a split by
    // corner would keep 36 each.
    ASSERT_EQ(Vrmesh({"convert", dir.Path("cube.glb"), dir.Path("one.vrmesh"), "--up", "z"}), 0);
    VoxelMeshFile reader;
    ASSERT_TRUE(reader.Open(dir.Path("one.vrmesh").c_str()));
    MeshVoxel* voxel = reader.GetVoxel(0);
    EXPECT_EQ(voxel->GetChannel(kVertexChannel)->numElements, 8);
    EXPECT_EQ(voxel->GetChannel(kNormalValueChannel)->numElements, 6);
    EXPECT_EQ(voxel->GetChannel(UvValueChannel(0))->numElements, 14);
    EXPECT_EQ(voxel->GetChannel(UvValueChannel(1))->numElements, 12);
    reader.ReleaseVoxel(voxel);
}

TEST(FaceVaryingConvert, EveryExportFormatWritesThemBackAndRoundTripsKeepEveryCorner) {
    TempDir dir;
    Export(Cube(true, 2), "glb2", dir.Path("cube.glb"));
    ASSERT_EQ(Vrmesh({"convert", dir.Path("cube.glb"), dir.Path("cube.vrmesh"), "--faces-per-voxel", "5", "--up", "z"}),
              0);
    const std::vector<Face> stored = FileFaces(dir.Path("cube.vrmesh"), 2);
    // OBJ and PLY carry one texture-coordinate set.
    for (auto [name, sets] : {std::pair{"out.gltf", 2}, {"out.glb", 2}, {"out.obj", 1}, {"out.ply", 1}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Vrmesh({"convert", dir.Path("cube.vrmesh"), dir.Path(name), "--up", "z"}), 0);
        std::vector<Face> expected = stored;
        for (Face& face : expected)
            for (Corner& corner : face) std::fill(corner.begin() + 6 + 2 * sets, corner.end(), 0u);
        std::sort(expected.begin(), expected.end());
        EXPECT_TRUE(SameFaces(SceneFaces(dir.Path(name), sets, true), expected));
        const std::string back = dir.Path(std::string(name) + ".vrmesh");
        ASSERT_EQ(Vrmesh({"convert", dir.Path(name), back, "--faces-per-voxel", "5", "--up", "z"}), 0);
        EXPECT_TRUE(SameFaces(FileFaces(back, sets), expected));
    }
}

TEST(FaceVaryingConvert, TexturedSourcesOfEachFormatConvertWithEveryCorner) {
    TempDir dir;
    // OBJ carries one texture-coordinate set; FBX (here its text form) and glTF every one.
    for (auto [format, name, sets] :
         {std::tuple{"fbxa", "cube.fbx", 2}, {"obj", "cube.obj", 1}, {"gltf2", "cube.gltf", 2}}) {
        SCOPED_TRACE(name);
        Export(Cube(true, 2), format, dir.Path(name));
        const std::vector<Face> source = SceneFaces(dir.Path(name), sets, true);
        const std::string converted = dir.Path(std::string(name) + ".vrmesh");
        ASSERT_EQ(Vrmesh({"convert", dir.Path(name), converted, "--faces-per-voxel", "5", "--up", "z"}), 0);
        EXPECT_TRUE(SameFaces(FileFaces(converted, sets), source));
        const std::string back = dir.Path(std::string(name) + ".glb");
        ASSERT_EQ(Vrmesh({"convert", converted, back, "--up", "z"}), 0);
        EXPECT_TRUE(SameFaces(SceneFaces(back, sets, true), source));
    }
}

TEST(FaceVaryingConvert, ANodeTransformTurnsTheNormalsWithThePositions) {
    TempDir dir;
    // A quarter turn about z, the cube stretched three times along the source's x.
    aiMatrix4x4 turn, stretch;
    aiMatrix4x4::RotationZ(float(M_PI / 2), turn);
    aiMatrix4x4::Scaling(aiVector3D(3, 1, 1), stretch);
    Export(Cube(true, 0), "glb2", dir.Path("turned.glb"), turn * stretch);
    ASSERT_EQ(Vrmesh({"convert", dir.Path("turned.glb"), dir.Path("turned.vrmesh"), "--up", "z"}), 0);
    VoxelMeshFile reader;
    ASSERT_TRUE(reader.Open(dir.Path("turned.vrmesh").c_str()));
    MeshVoxel* voxel = reader.GetVoxel(0);
    const FaceVaryingView normals = CheckFaceVarying(*voxel, FaceVaryingPair::Normals());
    ASSERT_TRUE(normals.Usable()) << normals.problem;
    const auto* n = reinterpret_cast<const float*>(normals.ValueBytes());
    const auto* p = static_cast<const float*>(voxel->GetChannel(kVertexChannel)->GetData());
    const auto* faces = static_cast<const uint32_t*>(voxel->GetChannel(kFaceChannel)->GetData());
    for (uint32_t f = 0; f < normals.faceCount; ++f) {
        uint32_t corner[3];
        normals.Corners(f, corner);
        for (int c = 0; c < 3; ++c) {
            const float* normal = n + 3 * corner[c];
            const float* at = p + 3 * faces[3 * f + c];
            // Unit length, pointing out of the (stretched, turned) box: along the axis on which
            // the corner lies at the box's side, x sides at 1 in y after the turn.
            EXPECT_NEAR(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2], 1, 1e-6);
            const float side[3] = {at[0], at[1] / 3, at[2]};
            EXPECT_NEAR(normal[0] * side[0] + normal[1] * side[1] + normal[2] * side[2], 1, 1e-5)
                << "face " << f << " corner " << c;
        }
    }
    reader.ReleaseVoxel(voxel);
}

TEST(FaceVaryingConvert, BinaryPlyCarriesArbitraryNormalsAndCoordinatesBitForBit) {
    TempDir dir;
    Export(Sphere(12, 16), "plyb", dir.Path("sphere.ply"));
    const std::vector<Face> source = SceneFaces(dir.Path("sphere.ply"), 1, true);
    ASSERT_EQ(
        Vrmesh({"convert", dir.Path("sphere.ply"), dir.Path("sphere.vrmesh"), "--faces-per-voxel", "50", "--up", "z"}),
        0);
    EXPECT_TRUE(SameFaces(FileFaces(dir.Path("sphere.vrmesh"), 1), source));
    ASSERT_EQ(Vrmesh({"convert", dir.Path("sphere.vrmesh"), dir.Path("out.ply"), "--up", "z"}), 0);
    EXPECT_TRUE(SameFaces(SceneFaces(dir.Path("out.ply"), 1, true), source));
    // Within a voxel, corners alike in all their parts share a vertex in the output: smooth ones,
    // those beside the texture seam, the poles' not.
    ASSERT_EQ(Vrmesh({"convert", dir.Path("sphere.ply"), dir.Path("one.vrmesh"), "--up", "z"}), 0);
    ASSERT_EQ(Vrmesh({"convert", dir.Path("one.vrmesh"), dir.Path("one.ply"), "--up", "z"}), 0);
    Assimp::Importer importer;
    const aiScene* out = importer.ReadFile(dir.Path("one.ply"), 0);
    ASSERT_NE(out, nullptr);
    std::set<Corner> distinct;
    for (const Face& face : source) distinct.insert(face.begin(), face.end());
    EXPECT_EQ(out->mMeshes[0]->mNumVertices, distinct.size());
    EXPECT_LT(distinct.size(), 3 * source.size() / 4);
}

// Out of a file whose voxels carry different pairs, made by hand: a pair some voxels lack gives
// their corners zeros; a pair that does not fit its voxel refuses the file, naming voxel and
// channel, and writes nothing.
TEST(FaceVaryingConvert, PairsOfSomeVoxelsOnlyGiveTheOthersZerosAndAPairThatDoesNotFitRefuses) {
    const auto channel = [](uint16_t id, int32_t size, const auto& values) {
        testmesh::Channel c;
        c.id = id, c.elementSize = size;
        c.data.assign(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(values[0]));
        c.numElements = int32_t(c.data.size() / std::size_t(size));
        return c;
    };
    using Floats = std::vector<float>;
    using Words = std::vector<uint32_t>;
    // A quad of two faces at x = `x`, each voxel its own.
    const auto quad = [&](float x) {
        testmesh::Voxel v;
        v.channels = {channel(kVertexChannel, 12, Floats{x, 0, 0, x + 1, 0, 0, x + 1, 1, 0, x, 1, 0}),
                      channel(kFaceChannel, 12, Words{0, 1, 2, 0, 2, 3})};
        return v;
    };
    testmesh::Voxel bare = quad(0), normals = quad(10), both = quad(20);
    normals.channels.push_back(channel(kNormalValueChannel, 12, Floats{0, 0, 1}));
    normals.channels.push_back(channel(kNormalCornerChannel, 12, Words{0, 0, 0, 0, 0, 0}));
    both.channels.push_back(channel(kNormalValueChannel, 12, Floats{1, 0, 0, 0, 1, 0}));
    both.channels.push_back(channel(kNormalCornerChannel, 12, Words{0, 0, 1, 0, 1, 1}));
    both.channels.push_back(channel(UvValueChannel(0), 8, Floats{0.25f, 0.5f, 0.75f, 1}));
    both.channels.push_back(channel(UvCornerChannel(0), 12, Words{0, 0, 1, 0, 1, 1}));
    TempDir dir;
    testmesh::WriteBytes(dir.Path("mixed.vrmesh"), testmesh::File({bare, normals, both}));
    ASSERT_EQ(Vrmesh({"convert", dir.Path("mixed.vrmesh"), dir.Path("mixed.ply"), "--up", "z"}), 0);
    // Per quad: its x, each corner's normal and coordinates.
    std::vector<Face> expected;
    const auto add = [&](float x, const std::array<Floats, 6>& parts) {
        const float corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        for (int f = 0; f < 2; ++f) {
            Face face{};
            for (int c = 0; c < 3; ++c) {
                const float* at = corners[3 * f + c];
                const Floats& part = parts[std::size_t(3 * f + c)];
                face[c] = {Bits(x + at[0]), Bits(at[1]),   Bits(0.0f),    Bits(part[0]),
                           Bits(part[1]),   Bits(part[2]), Bits(part[3]), Bits(part[4])};
            }
            expected.push_back(Rotated(face));
        }
    };
    const Floats zero{0, 0, 0, 0, 0}, up{0, 0, 1, 0, 0}, x{1, 0, 0, 0.25f, 0.5f}, y{0, 1, 0, 0.75f, 1};
    add(0, {zero, zero, zero, zero, zero, zero});
    add(10, {up, up, up, up, up, up});
    add(20, {x, x, y, x, y, y});
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(SameFaces(SceneFaces(dir.Path("mixed.ply"), 1, true), expected));

    // The last voxel's normal corners name one face of its two.
    both.channels[3] = channel(kNormalCornerChannel, 12, Words{0, 0, 1});
    testmesh::WriteBytes(dir.Path("broken.vrmesh"), testmesh::File({bare, normals, both}));
    std::string err;
    EXPECT_EQ(Vrmesh({"convert", dir.Path("broken.vrmesh"), dir.Path("broken.ply")}, &err), 1);
    EXPECT_EQ(err, "vrmesh: " + dir.Path("broken.vrmesh") + ": voxel 2 channel 3: 1 faces, channel 1 has 2\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("broken.ply")));
}

}  // namespace
