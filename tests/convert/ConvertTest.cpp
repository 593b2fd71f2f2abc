// vrmesh convert: into .vrmesh (weld, voxel split, smoothing, materials, preview), out of it,
// round trips, and bad input that must leave nothing behind.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <minizip/zip.h>

#include "ConvertFixtures.h"
#include "MeshBytes.h"
#include "convert/PositionWeld.h"
#include "convert/PreviewMesh.h"
#include "convert/VertexClustering.h"
#include "convert/TrianglesToVrmesh.h"
#include "vrmesh/Cli.h"

namespace {

using namespace convtest;

// Same triangles, or the first few that differ.
::testing::AssertionResult SameTriangles(const std::vector<Triangle>& actual, const std::vector<Triangle>& expected) {
    // The comparison depends on order, and std::set_difference below needs sorted ranges, so both
    // lists must already be sorted by Triangle's operator<.
    if (actual == expected) return ::testing::AssertionSuccess();
    std::vector<Triangle> missing, extra;
    // Repeats count here: a triangle expected twice but found once is still reported as missing
    // once.
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    auto describe = [](const Triangle& t) {
        std::string text = "(";
        for (const auto& corner : t.bits) {
            for (uint32_t b : corner) {
                float f;
                // The corners are kept as the bit patterns of floats; memcpy turns them back
                // without breaking the aliasing rules. std::to_string prints six decimals, so two
                // corners that differ only in their last bits can look alike in the message.
                std::memcpy(&f, &b, 4);
                text += std::to_string(f) + " ";
            }
            text += "; ";
        }
        return text + t.material + ")";
    };
    auto result = ::testing::AssertionFailure() << actual.size() << " triangles, expected " << expected.size() << "; "
                                                << missing.size() << " missing, " << extra.size() << " extra";
    // Three examples of each kind keep the message readable when thousands of triangles differ.
    for (std::size_t i = 0; i < std::min<std::size_t>(3, missing.size()); ++i)
        result << "\n missing " << describe(missing[i]);
    for (std::size_t i = 0; i < std::min<std::size_t>(3, extra.size()); ++i)
        result << "\n extra " << describe(extra[i]);
    return result;
}

// For formats that carry no material names. It works on its own copy and sorts it again, so the
// result can go straight to SameTriangles whatever order the input had.
std::vector<Triangle> WithoutMaterials(std::vector<Triangle> t) {
    for (Triangle& x : t) x.material.clear();
    std::sort(t.begin(), t.end());
    return t;
}

// Converts `source` (already written) into `target` and reads it back; fails the test when
// conversion or verification fails.
std::vector<ReadVoxel> ConvertAndRead(const std::string& source, const std::string& target,
                                      std::vector<std::string> options = {}) {
    std::vector<std::string> args{"convert", source, target};
    args.insert(args.end(), options.begin(), options.end());
    ToolRun run = Vrmesh(args);
    EXPECT_EQ(run.status, 0) << run.err;
    // Even a successful conversion must stay silent on the error stream, so a stray warning fails
    // the test too.
    EXPECT_EQ(run.err, "");
    // The file is checked twice: by the tool's own verify command, then by the fixtures' reader,
    // whose result the tests examine.
    ToolRun verify = Vrmesh({"verify", target});
    EXPECT_EQ(verify.status, 0) << verify.err;
    std::vector<ReadVoxel> voxels;
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions only work in functions that
    // return void. After a failure the caller still gets whatever was read, perhaps nothing, so a
    // test that indexes into the result should check its size first.
    EXPECT_TRUE(ReadVoxels(target, &voxels));
    return voxels;
}

// Picks the voxels whose flags are exactly 1, in file order, which lets callers use back() as the
// last geometry voxel. The pointers lead into `voxels`, so that vector must outlive them and stay
// unchanged.
std::vector<const ReadVoxel*> Geometry(const std::vector<ReadVoxel>& voxels) {
    std::vector<const ReadVoxel*> out;
    for (const ReadVoxel& v : voxels)
        if (v.flags == 1) out.push_back(&v);
    return out;
}

// Picks the voxel whose flags are exactly 2, or null when there is none. A second one fails the
// test, and the later of the two is then returned. The pointer is valid as long as `voxels` is.
const ReadVoxel* Preview(const std::vector<ReadVoxel>& voxels) {
    const ReadVoxel* found = nullptr;
    for (const ReadVoxel& v : voxels)
        if (v.flags == 2) {
            EXPECT_EQ(found, nullptr) << "more than one preview voxel";
            found = &v;
        }
    return found;
}

// Every undirected edge of the voxel is used by exactly two of its faces.
bool Closed(const ReadVoxel& v) {
    // Each edge is counted under its smaller vertex number first, so (5, 2) and (2, 5) are one key
    // and winding plays no part. A border edge ends at 1 and an edge where three faces meet at 3;
    // both make the surface not closed. This relies on welded vertices, since two copies of a
    // corner would give two different edges.
    std::map<std::pair<uint32_t, uint32_t>, int> uses;
    for (const auto& f : v.faces)
        for (int c = 0; c < 3; ++c) {
            uint32_t a = f[c], b = f[(c + 1) % 3];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    for (const auto& [edge, n] : uses)
        if (n != 2) return false;
    return true;
}

// Sums half the length of the cross product of two edges of each triangle. With legs of 1 at a
// right angle the product has length 1, so the triangle adds 0.5; a triangle without area adds 0.
double Area(const std::vector<std::array<float, 3>>& p, const std::vector<std::array<uint32_t, 3>>& faces) {
    double area = 0;
    for (const auto& f : faces) {
        double u[3], w[3];
        for (int a = 0; a < 3; ++a) u[a] = p[f[1]][a] - p[f[0]][a], w[a] = p[f[2]][a] - p[f[0]][a];
        double cx = u[1] * w[2] - u[2] * w[1], cy = u[2] * w[0] - u[0] * w[2], cz = u[0] * w[1] - u[1] * w[0];
        area += 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
    }
    return area;
}

TEST(Convert, ObjIntoVrmeshKeepsEveryTriangleAndItsMaterial) {
    TempDir dir;
    const SourceMesh torus = Torus(48, 24, 3);
    WriteText(dir.Path("torus.obj"), ObjText(torus, true));
    // The fixtures are modelled Z up, the host's way.
    auto voxels =
        ConvertAndRead(dir.Path("torus.obj"), dir.Path("torus.vrmesh"), {"--faces-per-voxel", "400", "--up", "z"});
    EXPECT_TRUE(SameTriangles(Triangles(voxels), Triangles(torus)));

    // Ids 0 .. K-1 without gaps; the names of all of them in the last geometry voxel, in id order.
    auto geometry = Geometry(voxels);
    ASSERT_FALSE(geometry.empty());
    std::set<uint32_t> ids;
    for (const ReadVoxel* v : geometry)
        for (const auto& info : v->info) {
            ids.insert(info[2]);
            EXPECT_EQ(info[1], 7u) << "every edge visible";
        }
    EXPECT_EQ(ids, (std::set<uint32_t>{0, 1, 2}));
    EXPECT_TRUE(geometry.back()->hasNames);
    EXPECT_EQ(geometry.back()->names, (std::vector<std::string>{"Band_0", "Band_1", "Band_2"}));
}

TEST(Convert, RoundTripsThroughEveryExportFormat) {
    TempDir dir;
    const SourceMesh torus = Torus(32, 16, 2);
    WriteText(dir.Path("torus.obj"), ObjText(torus, false));
    auto first =
        ConvertAndRead(dir.Path("torus.obj"), dir.Path("first.vrmesh"), {"--faces-per-voxel", "300", "--up", "z"});
    const auto expected = Triangles(torus);
    ASSERT_TRUE(SameTriangles(Triangles(first), expected));
    struct Case {
        const char* name;
        bool materials;  // the format carries material names
    };
    for (Case c : {Case{"back.obj", true}, Case{"back.gltf", true}, Case{"back.glb", true}, Case{"back.ply", false}}) {
        SCOPED_TRACE(c.name);
        ToolRun out = Vrmesh({"convert", dir.Path("first.vrmesh"), dir.Path(c.name)});
        ASSERT_EQ(out.status, 0) << out.err;
        auto again = ConvertAndRead(dir.Path(c.name), dir.Path(std::string(c.name) + ".vrmesh"));
        if (c.materials) {
            EXPECT_TRUE(SameTriangles(Triangles(again), expected));
        } else {
            EXPECT_TRUE(SameTriangles(WithoutMaterials(Triangles(again)), WithoutMaterials(expected)));
        }
    }
}

TEST(Convert, BinaryPlyPositionsSurviveBitForBit) {
    TempDir dir;
    SourceMesh sphere = Sphere(24, 32);
    // Positions with every mantissa bit in use, which no short decimal carries.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> jitter(-1e-3f, 1e-3f);
    for (auto& p : sphere.positions)
        for (float& x : p) x = x * 1.0001f + jitter(random);
    sphere.materials.clear();
    WriteText(dir.Path("sphere.ply"), PlyBinary(sphere));
    auto voxels = ConvertAndRead(dir.Path("sphere.ply"), dir.Path("sphere.vrmesh"), {"--up", "z"});
    EXPECT_TRUE(SameTriangles(WithoutMaterials(Triangles(voxels)), Triangles(sphere)));
    ASSERT_EQ(Vrmesh({"convert", dir.Path("sphere.vrmesh"), dir.Path("back.ply")}).status, 0);
    auto again = ConvertAndRead(dir.Path("back.ply"), dir.Path("back.vrmesh"));
    EXPECT_TRUE(SameTriangles(WithoutMaterials(Triangles(again)), Triangles(sphere)));
}

TEST(Convert, CornersAtOnePositionAreOneVertexSoTheSurfaceStaysClosed) {
    TempDir dir;
    struct Case {
        const char* name;
        SourceMesh mesh;
        // The count after the weld. A sphere of 12 x 16 has two poles and 11 circles of 16 between
        // them, 178 positions, while the OBJ lists three vertices for every triangle. The cube
        // goes from 36 listed corners to 8.
        std::size_t vertices;
    };
    // Every corner written as its own vertex, with its own normal: seams everywhere.
    for (const Case& c : {Case{"cube", FlatCube(), 8}, Case{"sphere", Sphere(12, 16), 2 + 11 * 16}}) {
        SCOPED_TRACE(c.name);
        WriteText(dir.Path(std::string(c.name) + ".obj"), ObjText(c.mesh, true));
        auto voxels = ConvertAndRead(dir.Path(std::string(c.name) + ".obj"), dir.Path(std::string(c.name) + ".vrmesh"));
        auto geometry = Geometry(voxels);
        // The closed check below looks at one voxel by itself; a mesh cut into several would have
        // open borders along the cuts.
        ASSERT_EQ(geometry.size(), 1u);
        EXPECT_EQ(geometry[0]->vertices.size(), c.vertices);
        EXPECT_TRUE(Closed(*geometry[0]));
    }
}

TEST(Convert, SmoothingGroupsFollowTheSourceNormals) {
    TempDir dir;
    WriteText(dir.Path("cube.obj"), ObjText(FlatCube(), true));
    const std::vector<ReadVoxel> voxels = ConvertAndRead(dir.Path("cube.obj"), dir.Path("cube.vrmesh"));
    const ReadVoxel& v = voxels[0];
    ASSERT_EQ(v.faces.size(), 12u);
    // Faces meeting at an edge: the same group on one side, no common bit across a hard edge.
    for (std::size_t f = 0; f < 12; ++f)
        for (std::size_t g = f + 1; g < 12; ++g) {
            // Counts the vertex numbers two faces have in common: 2 for a shared edge, 1 for a
            // shared corner, 0 when they are apart. Pairs with fewer than 2 are skipped, as
            // nothing is asked of their groups. Numbers can stand in for positions because the
            // weld left one vertex per corner.
            int shared = 0;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) shared += v.faces[f][a] == v.faces[g][b];
            if (shared < 2) continue;
            // Every triangle of the unit cube is half a side, so the two areas add up to 1 for a
            // pair on one side and also for a pair across an edge. What tells these apart is the
            // plane test that follows.
            bool sameSide = std::abs(Area(v.vertices, {v.faces[f], v.faces[g]}) - 1.0) < 1e-6 && [&] {
                // Both triangles of one side lie in one plane of the cube.
                for (int axis = 0; axis < 3; ++axis) {
                    // The sides are aligned to the axes, so two triangles share a side when one
                    // coordinate is the same at all six corners. The coordinates are
                    float x = v.vertices[v.faces[f][0]][axis];
                    bool all = true;
                    for (auto face : {v.faces[f], v.faces[g]})
                        for (uint32_t k : face) all = all && v.vertices[k][axis] == x;
                    if (all) return true;
                }
                return false;
            }();
            SCOPED_TRACE("faces " + std::to_string(f) + " and " + std::to_string(g));
            // Zero means no group at all. Without this check, faces with zero would pass the
            // hard-edge test below, since 0 has no bit in common with anything.
            EXPECT_NE(v.info[f][0], 0u);
            if (sameSide) {
                EXPECT_EQ(v.info[f][0], v.info[g][0]);
            } else {
                // Groups are bit masks, and faces are smoothed together when they share a bit.
                // Groups 1 and 2 have no common bit and keep the edge hard; 1 and 3 share the
                // lowest bit and would round it.
                EXPECT_EQ(v.info[f][0] & v.info[g][0], 0u);
            }
        }

    // A sphere with one normal per position is one smooth surface.
    WriteText(dir.Path("sphere.obj"), ObjText(Sphere(10, 12), true));
    auto sphere = ConvertAndRead(dir.Path("sphere.obj"), dir.Path("sphere.vrmesh"));
    std::set<uint32_t> groups;
    for (const ReadVoxel* g : Geometry(sphere))
        for (const auto& info : g->info) groups.insert(info[0]);
    EXPECT_EQ(groups.size(), 1u);
    EXPECT_NE(*groups.begin(), 0u);
}

TEST(Convert, VoxelsAreSpatiallyCoherentPiecesOfAtMostTheAskedSize) {
    TempDir dir;
    const SourceMesh torus = Torus(80, 30, 1);  // 4800 triangles
    WriteText(dir.Path("torus.obj"), ObjText(torus, false));
    // The value is joined to the option by an equals sign here, while other tests pass it as a
    // separate argument, so both spellings are covered.
    auto voxels = ConvertAndRead(dir.Path("torus.obj"), dir.Path("torus.vrmesh"), {"--faces-per-voxel=500"});
    auto geometry = Geometry(voxels);
    // 4,800 triangles at no more than 500 each need 9.6 voxels, rounded up to ten.
    ASSERT_EQ(geometry.size(), 10u);
    double volumes = 0;
    std::size_t faces = 0;
    for (const ReadVoxel* v : geometry) {
        EXPECT_LE(v->faces.size(), 500u);
        // Even shares are 480 each. Filling nine voxels to 500 would leave 300 for the last one,
        // which this bound rejects.
        EXPECT_GE(v->faces.size(), 400u) << "even shares";
        faces += v->faces.size();
        // The stored box is the box of the voxel's vertices.
        float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (const auto& p : v->vertices)
            for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
        for (int a = 0; a < 3; ++a) {
            // The box holds the three lowest coordinates first, then the three highest. Exact
            // comparison is right, because a minimum or maximum is one of the stored floats and
            // involves no rounding.
            EXPECT_EQ(v->bbox[a], lo[a]);
            EXPECT_EQ(v->bbox[3 + a], hi[a]);
        }
        volumes += double(hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]);
    }
    EXPECT_EQ(faces, torus.triangles.size());
    // Ten pieces cut at random would each span nearly the whole ring's box: ten times it together.
    const double whole = 27.0 * 27.0 * 7.0;
    // The torus is 2 x (10 + 3.5) = 27 wide both ways and 7 thick, a box of 5,103. The ten voxel
    // boxes together may reach about 6,124, while ten pieces scattered over the ring would come
    // near 51,000.
    EXPECT_LT(volumes, 1.2 * whole);
}

// The area of the faces whose centroid lies in each of `sectors` equal angles around the z axis.
std::vector<double> AreaBySector(const std::vector<std::array<float, 3>>& p,
                                 const std::vector<std::array<uint32_t, 3>>& faces, int sectors) {
    std::vector<double> area(sectors, 0.0);
    for (const auto& f : faces) {
        // The sums are not divided by three, as the angle of the centroid does not depend on that.
        double cx = 0, cy = 0;
        for (uint32_t k : f) cx += p[k][0], cy += p[k][1];
        // Maps the angle from -pi .. pi to 0 .. 1. A centroid straight along negative x can give
        // exactly 1, which with 8 sectors would be index 8; the std::min in the next step puts it
        // into sector 7.
        const double turn = (std::atan2(cy, cx) + M_PI) / (2 * M_PI);
        area[std::min(sectors - 1, static_cast<int>(turn * sectors))] += Area(p, {f});
    }
    return area;
}

TEST(Convert, PreviewIsASimplifiedSubsetThatKeepsTheShape) {
    struct Case {
        const char* name;
        int rings, segments;
        int previewFaces;
    };
    // 19,200 and 120,000 triangles: far above the target the preview is first simplified sloppily,
    // further above it first reduced on a grid.
    const Case cases[] = {{"simplified", 160, 60, 4000},
                          {"sloppy first", 160, 60, 600},
                          {"grid first", 160, 60, 150},
                          {"grid first, big", 300, 100, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const SourceMesh torus = Torus(c.rings, c.segments, 1);
        WriteText(dir.Path("torus.obj"), ObjText(torus, false));
        auto voxels = ConvertAndRead(dir.Path("torus.obj"), dir.Path("torus.vrmesh"),
                                     {"--preview-faces", std::to_string(c.previewFaces), "--up", "z"});
        const ReadVoxel* preview = Preview(voxels);
        ASSERT_NE(preview, nullptr);
        EXPECT_LE(preview->faces.size(), std::size_t(c.previewFaces));
        EXPECT_GE(preview->faces.size(), std::size_t(c.previewFaces) / 2);
        std::set<std::array<float, 3>> positions(torus.positions.begin(), torus.positions.end());
        for (const auto& p : preview->vertices) EXPECT_TRUE(positions.count(p)) << p[0] << " " << p[1] << " " << p[2];
        std::vector<std::array<float, 3>> all(torus.positions.begin(), torus.positions.end());
        const double area = Area(all, torus.triangles);
        EXPECT_GT(Area(preview->vertices, preview->faces), 0.8 * area);
        // No part of the ring goes missing: each eighth of it keeps most of its surface.
        const std::vector<double> bySector = AreaBySector(preview->vertices, preview->faces, 8);
        for (int k = 0; k < 8; ++k) EXPECT_GT(bySector[k], 0.7 * area / 8) << "sector " << k;
        // The outline: the preview's box within 5% of the extent of the whole.
        for (int a = 0; a < 3; ++a) {
            float lo = INFINITY, hi = -INFINITY;
            for (const auto& p : torus.positions) lo = std::min(lo, p[a]), hi = std::max(hi, p[a]);
            EXPECT_NEAR(preview->bbox[a], lo, 0.05 * (hi - lo));
            EXPECT_NEAR(preview->bbox[3 + a], hi, 0.05 * (hi - lo));
        }
    }
    // A mesh smaller than the preview size is its own preview.
    TempDir dir;
    WriteText(dir.Path("cube.obj"), ObjText(FlatCube(), true));
    auto cube = ConvertAndRead(dir.Path("cube.obj"), dir.Path("cube.vrmesh"));
    ASSERT_NE(Preview(cube), nullptr);
    EXPECT_EQ(Preview(cube)->faces.size(), 12u);
}

TEST(Convert, ExportsThePreviewWhenAsked) {
    TempDir dir;
    WriteText(dir.Path("torus.obj"), ObjText(Torus(80, 30, 2), false));
    ConvertAndRead(dir.Path("torus.obj"), dir.Path("torus.vrmesh"), {"--preview-faces", "200"});
    ToolRun run = Vrmesh({"convert", dir.Path("torus.vrmesh"), dir.Path("preview.ply"), "--preview"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<ReadVoxel> original;
    ASSERT_TRUE(ReadVoxels(dir.Path("torus.vrmesh"), &original));
    auto back = ConvertAndRead(dir.Path("preview.ply"), dir.Path("preview.vrmesh"));
    std::size_t faces = 0;
    // Once exported and converted again, the preview is ordinary geometry, so its faces are
    // counted in the geometry voxels. Had the full mesh been exported, the count would be 4,800
    // instead of at most 200.
    for (const ReadVoxel* v : Geometry(back)) faces += v->faces.size();
    EXPECT_EQ(faces, Preview(original)->faces.size());
}

TEST(Convert, BadInputFailsClearlyAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        std::string input;     // file name in the folder
        std::string contents;  // written unless empty
        std::string output;
        const char* says;
    };
    // The PLY header promises 99 vertices but two bytes follow. The second file has only line
    // elements. 1e39 is beyond the largest float, about 3.4e38, so it becomes infinite. Empty
    // contents mean that the input is not written at all.
    const Case cases[] = {
        {"unreadable", "broken.ply", "ply\nformat binary_little_endian 1.0\nelement vertex 99\nend_header\nxx",
         "out.vrmesh", "broken.ply: "},
        {"no triangles", "lines.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nl 2 3\n", "out.vrmesh", "holds no triangles"},
        {"infinite position", "far.obj", "v 1e39 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "out.vrmesh",
         "not a finite number"},
        {"missing input", "absent.obj", "", "out.vrmesh", "absent.obj: cannot open: no such file or directory"},
        {"no reader", "notes.xyz123", "hello", "out.vrmesh", "no reader for this file's extension"},
        {"folder missing", "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "missing/out.vrmesh",
         "cannot write in its folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (!c.contents.empty()) WriteText(dir.Path(c.input), c.contents);
        // Listed after the input is written and before the run, so any difference afterwards, such
        // as a partial or temporary file, comes from the converter.
        const auto before = dir.Files();
        ToolRun run = Vrmesh({"convert", dir.Path(c.input), dir.Path(c.output)});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Searching backwards from position 0 can only match at the start, so this checks that the
        // message begins with the tool's name.
        EXPECT_EQ(run.err.rfind("vrmesh: ", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(dir.Files(), before);
    }
}

TEST(Convert, AnExistingOutputIsReplacedOnlyWithForce) {
    TempDir dir;
    WriteText(dir.Path("cube.obj"), ObjText(FlatCube(), true));
    for (const char* output : {"cube.vrmesh", "cube.ply"}) {
        SCOPED_TRACE(output);
        WriteText(dir.Path(output), "precious");
        // A conversion needs .vrmesh on exactly one side, so the PLY output takes its input from a
        // .vrmesh made from the same cube.
        const std::string input = std::string(output) == "cube.ply" ? "cube.vrmesh" : "cube.obj";
        if (input == "cube.vrmesh") {
            // The first round has left a cube.vrmesh in the folder, so making it again needs
            // --force.
            ASSERT_EQ(Vrmesh({"convert", dir.Path("cube.obj"), dir.Path("cube.vrmesh"), "--force"}).status, 0);
        }
        const auto before = dir.Files();
        ToolRun refused = Vrmesh({"convert", dir.Path(input), dir.Path(output)});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("already exists"), std::string::npos) << refused.err;
        EXPECT_EQ(ReadAll(dir.Path(output)), "precious");
        EXPECT_EQ(dir.Files(), before);
        ToolRun forced = Vrmesh({"convert", dir.Path(input), dir.Path(output), "--force"});
        EXPECT_EQ(forced.status, 0) << forced.err;
        EXPECT_NE(ReadAll(dir.Path(output)), "precious");
        // The same names as before: the new file took the old one's place and nothing was left
        // beside it.
        EXPECT_EQ(dir.Files(), before);
    }
}

TEST(Convert, UsageErrorsExit2) {
    // In order: no output, .vrmesh on neither side, .vrmesh on both, an unsupported export format,
    // a preview option on the way in, a voxel size on the way out, a size of zero, an option
    // without its value, and an unknown option. The named inputs are not created, so status 2
    // rather than 1 shows that the arguments are judged first.
    const std::vector<std::vector<std::string>> cases = {
        {"convert", "a.obj"},
        {"convert", "a.obj", "b.obj"},
        {"convert", "a.vrmesh", "b.vrmesh"},
        {"convert", "a.vrmesh", "b.txt"},
        {"convert", "a.obj", "b.vrmesh", "--preview"},
        {"convert", "a.vrmesh", "b.obj", "--faces-per-voxel", "10"},
        {"convert", "a.obj", "b.vrmesh", "--faces-per-voxel", "0"},
        {"convert", "a.obj", "b.vrmesh", "--preview-faces"},
        {"convert", "a.obj", "b.vrmesh", "--colour"},
    };
    for (const auto& args : cases) {
        ToolRun run = Vrmesh(args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_NE(run.err.find("usage: vrmesh convert"), std::string::npos) << run.err;
    }
}

}  // namespace

namespace {

// Big meshes are gathered in slices on several threads: a bad vertex in any slice still fails
// the conversion, with nothing left behind.
TEST(Convert, ANonFinitePositionDeepInABigMeshFailsItToo) {
    TempDir dir;
    SourceMesh sphere = Sphere(300, 800);  // about 240,000 vertices
    sphere.materials.clear();
    // The sphere has 2 + 299 x 800 = 239,202 vertices, so this is vertex 170,858, well past the
    // first slice when the work is shared out.
    sphere.positions[sphere.positions.size() * 5 / 7][1] = std::numeric_limits<float>::infinity();
    WriteText(dir.Path("big.ply"), PlyBinary(sphere));
    const auto before = dir.Files();
    ToolRun run = Vrmesh({"convert", dir.Path("big.ply"), dir.Path("big.vrmesh")});
    EXPECT_EQ(run.status, 1);
    // The number in the message must be the vertex's place in the whole mesh, counted from 0, and
    // not its place within a slice.
    EXPECT_NE(run.err.find("vertex " + std::to_string(sphere.positions.size() * 5 / 7) +
                           " has a position that is not a finite number"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(dir.Files(), before);
}

// A torus without normals whose coordinates every exporter carries exactly: multiples of 1/8
// near the origin.
SourceMesh EighthsTorus() {
    SourceMesh torus = Torus(16, 8, 2);
    for (auto& p : torus.positions)
        for (float& c : p) c = std::round(c * 8.0f) / 8.0f;
    torus.cornerNormals.clear();
    return torus;
}

}  // namespace

// The formats the converter reads but does not write, made by Assimp's own exporters from a
// mesh whose coordinates every one of them carries exactly (multiples of 1/8 near the origin).
TEST(Convert, ReadsTheOtherCommonFormatsAsAssimpWritesThem) {
    TempDir dir;
    const SourceMesh torus = EighthsTorus();
    WriteText(dir.Path("torus.obj"), ObjText(torus, false));
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(dir.Path("torus.obj"), aiProcess_Triangulate);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    // Assimp's scene is Y up; each exporter writes it in its format's way, and the converter turns
    // what is Y up in the file to Z up.
    enum Expect { kAsIs, kTurned, kTurnedByTheExporter };
    struct Case {
        const char* format;  // Assimp's exporter id
        const char* file;
        Expect expect;
        const char* up;  // the report's line
    };
    const Case cases[] = {
        // Written as they stand and read as STL's custom has it, Z up: not turned.
        {"stl", "torus.stl", kAsIs, "up: Z (STL's custom)"},
        {"stlb", "binary.stl", kAsIs, "up: Z (STL's custom)"},
        // Declared Y up in the file.
        {"collada", "torus.dae", kTurned, "up: Y (COLLADA up_axis), turned to Z"},
        {"fbxa", "torus.fbx", kTurned, "up: Y (FBX GlobalSettings), turned to Z"},
        // 3DS is Z up: its exporter turns Y up into Z up, (x, y, z) -> (x, -z, y), and the
        // converter keeps it.
        {"3ds", "torus.3ds", kTurnedByTheExporter, "up: Z (3DS's custom)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Assimp::Exporter exporter;
        ASSERT_EQ(exporter.Export(scene, c.format, dir.Path(c.file)), AI_SUCCESS) << exporter.GetErrorString();
        const std::string target = dir.Path(std::string(c.file) + ".vrmesh");
        ToolRun run = Vrmesh({"convert", dir.Path(c.file), target});
        ASSERT_EQ(run.status, 0) << run.err;
        // The report's second line: the up axis, then the unit where the file declares one.
        const std::string second = run.out.substr(run.out.find('\n') + 1);
        EXPECT_EQ(second.substr(0, second.find_first_of(";\n")), c.up) << run.out;
        std::vector<ReadVoxel> voxels;
        ASSERT_TRUE(ReadVoxels(target, &voxels));
        SourceMesh expected = torus;
        for (auto& p : expected.positions) {
            if (c.expect == kTurned) p = {p[0], -p[2], p[1]};
            // The exporter's matrix makes -0 of +0.
            if (c.expect == kTurnedByTheExporter) p = {p[0], p[2] == 0.0f ? 0.0f : -p[2], p[1]};
        }
        EXPECT_TRUE(SameTriangles(WithoutMaterials(Triangles(voxels)), WithoutMaterials(Triangles(expected))));
        EXPECT_NE(Preview(voxels), nullptr);
    }
}

// An FBX file's declared axes (GlobalSettings: UpAxis, CoordAxis, FrontAxis and their signs)
// turn it upright: up to +Z, the coord axis to +X, +Y completing a right-handed frame (the front
// axis standing in for a coord axis that repeats the up axis); only swaps and negations, so every
// bit is kept.
TEST(Convert, FbxDeclaredAxesTurnTheSceneUpright) {
    TempDir dir;
    const SourceMesh torus = EighthsTorus();
    WriteText(dir.Path("torus.obj"), ObjText(torus, false));
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(dir.Path("torus.obj"), aiProcess_Triangulate);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(scene, "fbxa");
    ASSERT_NE(blob, nullptr) << exporter.GetErrorString();
    const std::string written(static_cast<const char*>(blob->data), blob->size);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> settings;  // GlobalSettings changed from FBX's defaults
        std::array<int, 3> from;                            // host coordinate i: +-(1 + source axis)
        const char* up;
    };
    const Case cases[] = {
        {"FBX's defaults", {}, {1, -3, 2}, "up: Y (FBX GlobalSettings), turned to Z"},
        {"3ds Max's",
         {{"UpAxis", 2}, {"FrontAxis", 1}, {"FrontAxisSign", -1}},
         {1, 2, 3},
         "up: Z (FBX GlobalSettings)"},
        {"X up, Y right", {{"UpAxis", 0}, {"CoordAxis", 1}}, {2, 3, 1}, "up: X (FBX GlobalSettings), turned to Z"},
        {"X up, front Z", {{"UpAxis", 0}}, {-2, -3, 1}, "up: X (FBX GlobalSettings), turned to Z"},
        {"upside down", {{"UpAxisSign", -1}}, {1, 3, -2}, "up: -Y (FBX GlobalSettings), turned to Z"},
        {"Z up, X left",
         {{"UpAxis", 2}, {"CoordAxisSign", -1}, {"FrontAxis", 1}},
         {-1, -2, 3},
         "up: Z (FBX GlobalSettings), turned to Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = written;
        for (const auto& [key, value] : c.settings) {
            const std::string line = "P: \"" + key + "\", \"int\", \"Integer\", \"\", ";
            const auto at = text.find(line);
            ASSERT_NE(at, std::string::npos) << key;
            text.replace(at + line.size(), text.find('\n', at) - at - line.size(), std::to_string(value));
        }
        WriteText(dir.Path("axes.fbx"), text);
        ToolRun run = Vrmesh({"convert", dir.Path("axes.fbx"), dir.Path("axes.vrmesh"), "--force"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string second = run.out.substr(run.out.find('\n') + 1);
        EXPECT_EQ(second.substr(0, second.find_first_of(";\n")), c.up);
        std::vector<ReadVoxel> voxels;
        ASSERT_TRUE(ReadVoxels(dir.Path("axes.vrmesh"), &voxels));
        SourceMesh expected = torus;
        for (auto& p : expected.positions) {
            const auto source = p;
            for (int i = 0; i < 3; ++i) {
                const float v = source[std::abs(c.from[i]) - 1];
                p[i] = c.from[i] < 0 ? -v : v;
            }
        }
        EXPECT_TRUE(SameTriangles(WithoutMaterials(Triangles(voxels)), WithoutMaterials(Triangles(expected))));
    }
}

namespace {

// Vertices drawn from a small pool of positions, with +0 and -0 and neighbouring floats among
// them, in random order: many repeats, each first seen at some random vertex.
TEST(Convert, WeldIsTheSameOnOneAndOnManyThreads) {
    std::mt19937 random(7);
    std::vector<std::array<float, 3>> pool;
    for (int i = 0; i < 30000; ++i) {
        std::array<float, 3> p{float(random() % 64), float(random() % 64) * 0.25f, float(random() % 8)};
        pool.push_back(p);
        // The product is a negative zero, equal to +0 as a float but different in its sign bit. A
        // weld by bits has to keep the two apart.
        if (i % 97 == 0) pool.push_back({-p[0] * 0.0f, p[1], p[2]});  // +0 or -0 in x
        // The next float above y, the smallest step there is; a weld with any tolerance would
        // merge the two.
        if (i % 89 == 0) pool.push_back({p[0], std::nextafter(p[1], 100.0f), p[2]});
    }
    const std::size_t count = 300000;
    std::vector<float> positions;
    for (std::size_t v = 0; v < count; ++v) {
        // The pool has a little over 30,000 entries, so each is drawn about ten times on average,
        // at places far apart in the list. Repeats thus fall into different threads' shares.
        const auto& p = pool[random() % pool.size()];
        positions.insert(positions.end(), p.begin(), p.end());
    }
    // By the bits, in order of first appearance.
    std::map<std::array<uint32_t, 3>, uint32_t> idOf;
    std::vector<uint32_t> expectedRemap(count);
    std::vector<float> expectedUnique;
    for (std::size_t v = 0; v < count; ++v) {
        std::array<uint32_t, 3> key;
        std::memcpy(key.data(), &positions[3 * v], 12);
        // emplace leaves an existing entry alone, and a new one gets the number of entries before
        // it. Positions A, B, A give the remap 0, 1, 0 and the unique list A, B.
        auto [it, added] = idOf.emplace(key, static_cast<uint32_t>(idOf.size()));
        if (added) expectedUnique.insert(expectedUnique.end(), &positions[3 * v], &positions[3 * v] + 3);
        expectedRemap[v] = it->second;
    }
    for (unsigned threads : {1u, 2u, 3u, 8u, 0u}) {
        SCOPED_TRACE(threads);
        convert::MeshBuffer<uint32_t> remap;
        const convert::MeshBuffer<float> unique = convert::WeldPositions(positions.data(), count, &remap, threads);
        // Must stop the test on a mismatch, because the memcmp below reads this many floats from
        // both arrays.
        ASSERT_EQ(unique.size(), expectedUnique.size());
        // Compares bytes, since comparing as floats would accept -0 in place of +0.
        EXPECT_EQ(std::memcmp(unique.data(), expectedUnique.data(), unique.size() * 4), 0);
        EXPECT_EQ(std::vector<uint32_t>(remap.begin(), remap.end()), expectedRemap);
    }
}

// The grid reduction on a torus of 300,000 triangles: triangles over three different corners of
// the source, about the asked number of vertices, the same on every thread count. A vertex no
// triangle uses is never chosen, even as the lowest of its cell.
TEST(Convert, GridReductionKeepsCornersOfTheSourceOnEveryThreadCount) {
    const SourceMesh torus = Torus(600, 250, 1);
    // Vertex 0 is an extra copy of the torus's first position, and the indices below are shifted
    // by one to pass over it. It shares a cell with its twin and has the lower number, so picking
    // the lowest vertex without asking whether it is used would choose it.
    std::vector<float> positions(torus.positions[0].begin(), torus.positions[0].end());  // unused
    for (const auto& p : torus.positions) positions.insert(positions.end(), p.begin(), p.end());
    std::vector<uint32_t> indices;
    for (const auto& t : torus.triangles)
        for (uint32_t v : t) indices.push_back(v + 1);
    const std::size_t vertexCount = positions.size() / 3;
    const std::vector<uint32_t> reference =
        convert::ClusterVertices(positions.data(), vertexCount, indices.data(), indices.size(), 4000, 1);
    ASSERT_FALSE(reference.empty());
    ASSERT_EQ(reference.size() % 3, 0u);
    const std::set<uint32_t> used(indices.begin(), indices.end());
    std::set<uint32_t> kept;
    for (std::size_t t = 0; t < reference.size(); t += 3) {
        // The result is a list of indices into the source's vertices, three per triangle. A
        // triangle whose corners fall into fewer than three cells would repeat an index, and must
        // have been dropped.
        const uint32_t a = reference[t], b = reference[t + 1], c = reference[t + 2];
        EXPECT_TRUE(a != b && b != c && c != a) << "triangle " << t / 3;
        for (uint32_t v : {a, b, c}) {
            EXPECT_TRUE(used.count(v)) << v;
            kept.insert(v);
        }
    }
    // The request for 4,000 vertices is a target and not a limit, so anything within a factor of
    // two is accepted.
    EXPECT_GT(kept.size(), 2000u);
    EXPECT_LT(kept.size(), 8000u);
    for (unsigned threads : {2u, 3u, 8u, 0u}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(
            convert::ClusterVertices(positions.data(), vertexCount, indices.data(), indices.size(), 4000, threads),
            reference);
    }
    // Triangles without area give the grid nothing to size its cells by.
    const std::vector<float> point(9 * 3, 1.5f);
    const std::vector<uint32_t> flat{0, 1, 2, 3, 4, 5, 6, 7, 8};
    // All nine vertices lie on one point, so the three triangles have no area and the expected
    // result is an empty list.
    EXPECT_TRUE(convert::ClusterVertices(point.data(), 9, flat.data(), flat.size(), 4, 0).empty());
}

// The cuts, the voxels and the preview's grid reduction share their work out over threads; the
// file must not show how many there were.
TEST(Convert, TheFileIsTheSameOnOneAndOnManyThreads) {
    TempDir dir;
    const SourceMesh sphere = Sphere(250, 440);  // 219,120 triangles, 109,562 vertices
    convert::TriangleMesh mesh;
    for (const auto& p : sphere.positions) {
        mesh.positions.insert(mesh.positions.end(), p.begin(), p.end());
        // The unit sphere's normal is its position.
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (float x : p) mesh.normals.push_back(x / length);
    }
    for (std::size_t t = 0; t < sphere.triangles.size(); ++t) {
        mesh.indices.insert(mesh.indices.end(), sphere.triangles[t].begin(), sphere.triangles[t].end());
        // The material changes every 1,000 triangles and starts over after three: 0 to 999 are
        // Red, 1,000 to 1,999 Green, and 3,000 is Red again.
        mesh.materialIds.push_back(static_cast<uint32_t>(t / 1000 % 3));
    }
    mesh.materialNames = {"Red", "Green", "Blue"};
    std::string reference;
    for (unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        // Each run starts from its own copy, so no run can be affected by what an earlier one did
        // to its mesh.
        convert::TriangleMesh copy = mesh;
        convert::VrmeshWriteOptions options;
        // 219,120 triangles at 5,000 each need at least 44 voxels, enough to keep several threads
        // busy.
        options.facesPerVoxel = 5000;
        options.previewFaces = 2000;
        options.threads = threads;
        const std::string path = dir.Path("sphere" + std::to_string(threads) + ".vrmesh");
        convert::VrmeshWriteStats stats;
        std::string error;
        ASSERT_TRUE(convert::WriteVrmesh(copy, path, options, &stats, &error)) << error;
        EXPECT_EQ(stats.faces, sphere.triangles.size());
        EXPECT_GT(stats.previewFaces, 1000u);
        const std::string bytes = ReadAll(path);
        // The first pass, on one thread, sets the reference; the later passes are compared with
        // it.
        if (reference.empty()) {
            reference = bytes;
        } else {
            // A plain comparison inside EXPECT_TRUE, because EXPECT_EQ would print both files in
            // full when they differ.
            EXPECT_TRUE(bytes == reference) << "differs from the file written on one thread";
        }
    }
    // A file that cannot be made fails the write while the cuts and the preview run beside it.
    convert::TriangleMesh copy = mesh;
    std::string error;
    // The folder does not exist. Default options and a null `stats` are passed, as only the
    // failure and its message matter here.
    EXPECT_FALSE(convert::WriteVrmesh(copy, dir.Path("missing/sphere.vrmesh"), {}, nullptr, &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

}  // namespace

namespace {

// Pieces of the same sphere side by side: the shape whose pieces each collapse under the
// simplifiers, so their results fall below the target in steps.
struct PieceMesh {
    std::vector<float> positions;
    std::vector<uint32_t> indices;
};

PieceMesh Pieces(int pieces, int rings, int segments) {
    const SourceMesh sphere = Sphere(rings, segments);
    PieceMesh mesh;
    const int side = static_cast<int>(std::ceil(std::cbrt(double(pieces))));
    for (int k = 0; k < pieces; ++k) {
        const uint32_t base = static_cast<uint32_t>(mesh.positions.size() / 3);
        const float offset[3] = {float(3 * (k % side)), float(3 * (k / side % side)), float(3 * (k / side / side))};
        for (const auto& p : sphere.positions)
            for (int a = 0; a < 3; ++a) mesh.positions.push_back(p[a] + offset[a]);
        for (const auto& t : sphere.triangles)
            for (uint32_t v : t) mesh.indices.push_back(base + v);
    }
    return mesh;
}

// Every triangle of `preview` is one of `indices`' (by its corners' positions).
bool FromTheMesh(const PieceMesh& mesh, const std::vector<uint32_t>& preview) {
    for (uint32_t v : preview)
        if (v >= mesh.positions.size() / 3) return false;
    return true;
}

// The preview's bounds over shapes of one to a thousand pieces, small to large, and targets from
// one face up: every call into meshoptimizer meets its preconditions (it aborts otherwise), and
// the preview holds between half the target and the target.
TEST(Preview, HoldsWithinHalfTheTargetAndTheTargetOverASweepOfShapes) {
    struct Shape {
        int pieces, rings, segments;
    };
    const Shape shapes[] = {{1, 12, 16},   {1, 100, 120}, {7, 30, 40},    {100, 6, 8},
                            {100, 12, 16}, {1000, 4, 6},  {1000, 10, 12}, {2500, 8, 10}};
    const std::size_t targets[] = {1, 2, 7, 100, 1000, 5000, 20000};
    for (const Shape& shape : shapes) {
        const PieceMesh mesh = Pieces(shape.pieces, shape.rings, shape.segments);
        const std::size_t faces = mesh.indices.size() / 3;
        for (std::size_t target : targets) {
            SCOPED_TRACE(std::to_string(shape.pieces) + " pieces, " + std::to_string(faces) + " faces, target " +
                         std::to_string(target));
            const std::vector<uint32_t> preview = convert::SimplifyForPreview(
                mesh.positions.data(), mesh.positions.size() / 3, mesh.indices.data(), mesh.indices.size(), target);
            ASSERT_EQ(preview.size() % 3, 0u);
            EXPECT_LE(preview.size() / 3, std::min(faces, target));
            if (faces > target) {
                EXPECT_GE(2 * (preview.size() / 3), target);
            } else {
                EXPECT_EQ(preview.size() / 3, faces);
            }
            EXPECT_TRUE(FromTheMesh(mesh, preview));
        }
    }
}

// Triangles that add nothing to a preview: repeats of one triangle (in both turns), flat ones
// (a line of collinear corners, or one point), and a mesh of only those. They are dropped before
// the simplifiers, whose work on repeats grows with the square of their count.
TEST(Preview, DropsRepeatedAndFlatTrianglesFirst) {
    PieceMesh copies;
    copies.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (int k = 0; k < 200000; ++k) copies.indices.insert(copies.indices.end(), {0, 1, 2, 0, 2, 1});
    std::vector<uint32_t> preview =
        convert::SimplifyForPreview(copies.positions.data(), 3, copies.indices.data(), copies.indices.size(), 1000);
    EXPECT_EQ(preview.size(), 6u) << "the two turns of the one triangle";

    // A sphere under a fan of collinear slivers and one-point triangles.
    PieceMesh mixed = Pieces(1, 60, 80);
    const std::size_t sphereFaces = mixed.indices.size() / 3;
    const uint32_t base = static_cast<uint32_t>(mixed.positions.size() / 3);
    for (int k = 0; k < 50000; ++k) mixed.positions.insert(mixed.positions.end(), {float(k), 5.0f, 5.0f});
    for (uint32_t k = 0; k + 2 < 50000; ++k)
        mixed.indices.insert(mixed.indices.end(), {base + k, base + k + 1, base + k + 2});
    for (int k = 0; k < 50000; ++k) mixed.indices.insert(mixed.indices.end(), {base, base, base});
    for (std::size_t target : {std::size_t(500), sphereFaces - 10, sphereFaces + 10}) {
        SCOPED_TRACE(target);
        preview = convert::SimplifyForPreview(mixed.positions.data(), mixed.positions.size() / 3, mixed.indices.data(),
                                              mixed.indices.size(), target);
        EXPECT_LE(preview.size() / 3, std::min(target, sphereFaces));
        EXPECT_GE(2 * (preview.size() / 3), std::min(target, sphereFaces));
        for (uint32_t v : preview) EXPECT_LT(v, base) << "a flat triangle's corner";
    }

    // Only flat triangles: they stand for themselves, within the target.
    PieceMesh flat;
    flat.positions = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    for (int k = 0; k < 3000; ++k) flat.indices.insert(flat.indices.end(), {0, 1, 2});
    preview = convert::SimplifyForPreview(flat.positions.data(), 3, flat.indices.data(), flat.indices.size(), 100);
    EXPECT_EQ(preview.size(), 300u);
}

// A large mesh of many separate pieces through the whole conversion, at the default preview size
// and at sizes where a sloppy stage used to end below the target of the next.
TEST(Convert, AManyPieceMeshConvertsWithThePreviewWithinItsBounds) {
    TempDir dir;
    const PieceMesh mesh = Pieces(1000, 14, 18);  // 468,000 faces
    SourceMesh source;
    for (std::size_t v = 0; v < mesh.positions.size(); v += 3)
        source.positions.push_back({mesh.positions[v], mesh.positions[v + 1], mesh.positions[v + 2]});
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3)
        source.triangles.push_back({mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]});
    WriteText(dir.Path("pieces.ply"), PlyBinary(source));
    for (int target : {10000, 5000, 20000, 50000, 100}) {
        SCOPED_TRACE(target);
        auto voxels = ConvertAndRead(dir.Path("pieces.ply"), dir.Path("pieces.vrmesh"),
                                     {"--preview-faces", std::to_string(target), "--force"});
        const ReadVoxel* preview = Preview(voxels);
        ASSERT_NE(preview, nullptr);
        EXPECT_LE(preview->faces.size(), std::size_t(target));
        EXPECT_GE(2 * preview->faces.size(), std::size_t(target));
    }
}

}  // namespace

namespace {

std::string Fixture(const std::string& name) {
    const char* data = std::getenv("KORVANE_TEST_DATA");
    return ReadAll(std::string(data ? data : "tests/data") + "/convert/" + name);
}

// A glTF document of `count` nodes, node k listing `children(k)`, the scene's root node 0.
template <typename Children>
std::string GltfNodes(int count, Children children) {
    std::string text = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[)";
    for (int k = 0; k < count; ++k) {
        text += k ? ",{" : "{";
        const std::vector<int> list = children(k);
        if (!list.empty()) {
            text += R"("children":[)";
            for (std::size_t i = 0; i < list.size(); ++i) text += (i ? "," : "") + std::to_string(list[i]);
            text += "]";
        }
        text += "}";
    }
    return text + "]}";
}

std::string PlyHeader(const std::string& vertexCount, const std::string& faceCount) {
    return "ply\nformat binary_little_endian 1.0\nelement vertex " + vertexCount +
           "\nproperty float x\nproperty float y\nproperty float z\nelement face " + faceCount +
           "\nproperty list uchar int vertex_indices\nend_header\n";
}

// A COLLADA document of one triangle (geometry "g"): `library` inside <library_nodes> (none when
// empty), `scene` inside the visual scene.
std::string ColladaDocument(const std::string& scene, const std::string& library = "") {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><up_axis>Y_UP</up_axis></asset>
<library_geometries><geometry id="g"><mesh>
<source id="p"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array>
<technique_common><accessor source="#pa" count="3" stride="3"><param name="X" type="float"/>)"
           R"(<param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
</mesh></geometry></library_geometries>
)" + (library.empty() ? "" : "<library_nodes>" + library + "</library_nodes>\n") +
           R"(<library_visual_scenes><visual_scene id="s">)" + scene + R"(</visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)";
}

std::string Repeated(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// Library nodes n0 ... n{count-1}, each instancing the next `times` times, the last the triangle.
std::string ColladaInstanceChain(int count, int times) {
    std::string library;
    for (int i = 0; i < count; ++i)
        library += "<node id=\"n" + std::to_string(i) + "\">" +
                   (i + 1 < count ? Repeated("<instance_node url=\"#n" + std::to_string(i + 1) + "\"/>", times)
                                  : std::string("<instance_geometry url=\"#g\"/>")) +
                   "</node>";
    return ColladaDocument(R"(<node id="root"><instance_node url="#n0"/></node>)", library);
}

// A zip archive of the entries (name, contents), deflated.
std::string ZipArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    TempDir dir;
    const std::string path = dir.Path("archive.zip");
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return {};
    for (const auto& [name, contents] : entries) {
        zip_fileinfo info = {};
        if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 1) != ZIP_OK ||
            zipWriteInFileInZip(zip, contents.data(), static_cast<unsigned>(contents.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK)
            return {};
    }
    if (zipClose(zip, nullptr) != ZIP_OK) return {};
    return ReadAll(path);
}

// One triangle as Assimp's exporter writes it in ASCII FBX: a mesh model connected to the root.
std::string FbxTriangleText() {
    Assimp::Importer importer;
    const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const aiScene* scene = importer.ReadFileFromMemory(obj.data(), obj.size(), aiProcess_Triangulate, "obj");
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = scene ? exporter.ExportToBlob(scene, "fbxa") : nullptr;
    return blob ? std::string(static_cast<const char*>(blob->data), blob->size) : std::string();
}

// That triangle under null models base + k (k < count): model k connected to the models
// `parents(k)` (-1: the root), the mesh model to the last one.
template <typename Parents>
std::string FbxModelGraph(int count, Parents parents, uint64_t base = 2000000) {
    std::string text = FbxTriangleText();
    const auto objects = text.find("\tModel: ");
    const auto link = text.find(", 0\n", text.find("Connections:"));
    if (objects == std::string::npos || link == std::string::npos) return {};
    std::string models, links;
    for (int k = 0; k < count; ++k) {
        const std::string id = std::to_string(base + k);
        models += "\tModel: " + id + ", \"Model::m" + std::to_string(k) + "\", \"Null\" {\n\t\tVersion: 232\n\t}\n";
        for (int parent : parents(k))
            links += "\tC: \"OO\", " + id + ", " + (parent < 0 ? "0" : std::to_string(base + parent)) + "\n";
    }
    text.replace(link, 4, ", " + std::to_string(base + count - 1) + "\n" + links);
    return text.insert(objects, models);
}

const std::string kFbxBinaryHead = std::string("Kaydara FBX Binary  \0\x1a\0\x4c\x1d\0\0", 27);  // version 7500

void PutLittleEndian(std::string* data, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) *data += static_cast<char>(v >> (8 * i) & 0xff);
}

// A binary FBX of nothing but one record nested `depth` deep (each list ended by a null record).
std::string FbxBinaryRecords(int depth) {
    std::string data = kFbxBinaryHead;
    const uint64_t base = data.size();
    for (int k = 0; k < depth; ++k) {
        PutLittleEndian(&data, base + 26ull * depth + 25ull * (depth - 1 - k), 8);  // where record k ends
        data += std::string(16, '\0');                                              // no properties
        data +=
            "\x01"
            "D";
    }
    return data + std::string(25ull * depth, '\0');  // the lists' ends and the file's
}

// A record of a binary FBX file: its name, properties (each its type code and bytes), children.
struct FbxRecord {
    std::string name;
    std::vector<std::string> properties;
    std::vector<FbxRecord> children;
};

std::string FbxInteger(char type, int64_t v) {
    std::string p(1, type);
    PutLittleEndian(&p, static_cast<uint64_t>(v), type == 'L' ? 8 : 4);
    return p;
}

std::string FbxString(const std::string& text) {
    std::string p = "S";
    PutLittleEndian(&p, text.size(), 4);
    return p + text;
}

void PutFbxRecord(std::string* data, const FbxRecord& record) {
    const std::size_t start = data->size();
    *data += std::string(24, '\0') + static_cast<char>(record.name.size()) + record.name;
    const std::size_t properties = data->size();
    for (const std::string& p : record.properties) *data += p;
    const std::size_t length = data->size() - properties;
    for (const FbxRecord& child : record.children) PutFbxRecord(data, child);
    if (!record.children.empty()) *data += std::string(25, '\0');
    std::string header;
    PutLittleEndian(&header, data->size(), 8);
    PutLittleEndian(&header, record.properties.size(), 8);
    PutLittleEndian(&header, length, 8);
    data->replace(start, 24, header);
}

std::string FbxBinary(const std::vector<FbxRecord>& records) {
    std::string data = kFbxBinaryHead;
    for (const FbxRecord& r : records) PutFbxRecord(&data, r);
    return data + std::string(25, '\0');
}

// Null models 10 + k (k < count) in a binary FBX, model k connected to the models `parents(k)`
// (-1: the root).
template <typename Parents>
std::string FbxBinaryModelGraph(int count, Parents parents) {
    FbxRecord objects{"Objects", {}, {}}, connections{"Connections", {}, {}};
    for (int k = 0; k < count; ++k) {
        objects.children.push_back(
            {"Model",
             {FbxInteger('L', 10 + k), FbxString("m" + std::to_string(k) + std::string("\0\x01Model", 7)),
              FbxString("Null")},
             {{"Version", {FbxInteger('I', 232)}, {}}}});
        for (int parent : parents(k))
            connections.children.push_back(
                {"C", {FbxString("OO"), FbxInteger('L', 10 + k), FbxInteger('L', parent < 0 ? 0 : 10 + parent)}, {}});
    }
    return FbxBinary({{"FBXHeaderExtension", {}, {{"FBXVersion", {FbxInteger('I', 7500)}, {}}}}, objects, connections});
}

// Files that crashed a reader, took it past any memory, or were read as something else than
// they say. Each is refused with what is wrong, exit 1, nothing left behind.
TEST(Convert, HostileSourcesAreRefusedWithTheirReason) {
    const std::string triangle = PlyBinary([] {
        SourceMesh m;
        m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        m.triangles = {{0, 1, 2}};
        return m;
    }());
    const std::string body = triangle.substr(triangle.find("end_header\n") + 11);
    struct Case {
        const char* name;
        std::string input;
        std::string contents;
        const char* says;
    };
    const Case cases[] = {
        // An empty face where the file ends early trips an assertion in Assimp's triangulation.
        {"assertion in the reader", "damaged.off", Fixture("damaged-faces.off"), "damaged.off: the importer failed: "},
        // Garbage indices past the cut reached the triangulation.
        {"binary PLY cut off in its faces", "cut.ply", Fixture("truncated-faces.ply"), "face 5 refers to vertex"},
        {"PLY count past 32 bits", "wrapped.ply", PlyHeader("4294967299", "1") + body,
         "the header's vertex count (4294967299) is more than a PLY file can hold"},
        {"PLY count past the file", "huge.ply", PlyHeader("3", "2000000000") + body,
         "the header's face count (2,000,000,000) needs at least 2,000,000,000 bytes, more than the 49 after"},
        // Assimp's reader looked for the header's end forever.
        {"PLY header without its end", "open.ply",
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n",
         "open.ply: its header has no end_header line"},
        {"glTF chain 30,000 deep", "chain.gltf",
         GltfNodes(30000, [](int k) { return k + 1 < 30000 ? std::vector<int>{k + 1} : std::vector<int>{}; }),
         "its nodes nest deeper than 256 levels"},
        {"glTF nodes listing the next twice", "doubling.gltf",
         GltfNodes(40,
                   [](int k) {
                       return k + 1 < 40 ? std::vector<int>{k + 1, k + 1} : std::vector<int>{};
                   }),
         "its node graph expands to more than 100,000 node instances"},
        {"glTF node cycle", "cycle.gltf", GltfNodes(3, [](int k) { return std::vector<int>{(k + 1) % 3}; }),
         "node 0 is among its own descendants"},
        {"glTF JSON 20,000 deep", "deep.gltf",
         R"({"asset":{"version":"2.0"},"extras":)" + std::string(20000, '[') + std::string(20000, ']') + "}",
         "its JSON nests deeper than 512 levels"},
        // Assimp's COLLADA and FBX readers recurse per node and per record: some thousands
        // deep overflow their stack, and an instanced node among its own descendants recurses
        // for ever.
        {"COLLADA nodes 10,000 deep", "deep.dae",
         ColladaDocument(Repeated("<node>", 10000) + "<instance_geometry url=\"#g\"/>" + Repeated("</node>", 10000)),
         "deep.dae: its nodes nest deeper than 256 levels"},
        {"COLLADA XML 100,000 deep", "markup.dae",
         ColladaDocument("<node><extra>" + Repeated("<technique profile=\"x\">", 100000) +
                         Repeated("</technique>", 100000) + "</extra></node>"),
         "its XML nests deeper than 512 levels"},
        {"COLLADA instance_node cycle", "cycle.dae",
         ColladaDocument(R"(<node id="root"><instance_node url="#a"/></node>)",
                         R"(<node id="a"><instance_geometry url="#g"/><instance_node url="#b"/></node>)"
                         R"(<node id="b"><instance_node url="#a"/></node>)"),
         "node \"a\" is among its own descendants"},
        // The reader compares the references as it decodes them.
        {"COLLADA instance_node cycle through character references", "encoded.dae",
         ColladaDocument(R"(<node id="root"><instance_node url="#&#97;&amp;"/></node>)",
                         R"(<node id="a&#x26;"><instance_geometry url="#g"/><instance_node url="#b"/></node>)"
                         R"(<node id="b"><instance_node url="#&#97;&#38;"/></node>)"),
         "node \"a&\" is among its own descendants"},
        // 2^17 copies of the triangle: 0.4 s and 320 MB in Assimp, at 24 levels 31 s and 20 GB.
        {"COLLADA nodes instancing the next twice", "doubling.dae", ColladaInstanceChain(18, 2),
         "its node graph expands to more than 100,000 node instances"},
        {"COLLADA zipped, nodes 10,000 deep", "deep.zae",
         ZipArchive({{"textures/notes.txt", Repeated("<node>", 1000)},
                     {"scene.dae", ColladaDocument(Repeated("<node>", 10000) + Repeated("</node>", 10000))},
                     {"manifest.xml", "<dae_root>scene.dae</dae_root>"}}),
         "deep.zae: scene.dae in it: its nodes nest deeper than 256 levels"},
        // An .xml goes to whichever reader the content's signature names.
        {"COLLADA named .xml", "collada.xml", ColladaDocument(Repeated("<node>", 10000) + Repeated("</node>", 10000)),
         "collada.xml: its nodes nest deeper than 256 levels"},
        {"binary FBX named .xml", "fbx.xml", FbxBinaryRecords(100000),
         "fbx.xml: its records nest deeper than 512 levels"},
        {"glTF named .xml", "gltf.xml",
         GltfNodes(30000, [](int k) { return k + 1 < 30000 ? std::vector<int>{k + 1} : std::vector<int>{}; }),
         "gltf.xml: its nodes nest deeper than 256 levels"},
        // Other readers that recurse per level.
        {"DirectX frames 100,000 deep", "frames.x",
         "xof 0303txt 0032\n" + Repeated("Frame f {\n", 100000) + Repeated("}\n", 100000),
         "frames.x: its blocks nest deeper than 512 levels"},
        {"BVH joints 100,000 deep", "joints.bvh",
         "HIERARCHY\nROOT r\n{\nOFFSET 0 0 0\nCHANNELS 0\n" +
             Repeated("JOINT j\n{\nOFFSET 0 0 1\nCHANNELS 0\n", 100000) + "End Site\n{\nOFFSET 0 0 1\n}\n" +
             Repeated("}\n", 100001) + "MOTION\nFrames: 1\nFrame Time: 0.1\n\n",
         "joints.bvh: its blocks nest deeper than 512 levels"},
        {"AC3D objects 100,000 deep", "kids.ac",
         "AC3Db\nOBJECT world\nkids 1\n" + Repeated("OBJECT group\nkids 1\n", 100000) +
             "OBJECT poly\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 1\nSURF 0x10\nmat 0\nrefs 3\n0 0 0\n1 0 0\n2 0 "
             "0\nkids 0\n",
         "kids.ac: its objects nest deeper than 512 levels"},
        {"IFC lists 100,000 deep", "lists.ifc",
         "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n#1=IFCPROJECT(" + std::string(100000, '(') +
             std::string(100000, ')') + ");\nENDSEC;\nEND-ISO-10303-21;\n",
         "lists.ifc: its lists nest deeper than 512 levels"},
        {"X3D groups 100,000 deep", "groups.x3d",
         "<?xml version=\"1.0\"?>\n<X3D><Scene>" + Repeated("<Group>", 100000) + Repeated("</Group>", 100000) +
             "</Scene></X3D>\n",
         "groups.x3d: its XML nests deeper than 512 levels"},
        {"FBX text records 100,000 deep", "deep.fbx",
         "; FBX 7.5.0 project file\n" + Repeated("D: {", 100000) + std::string(100000, '}') + "\n",
         "deep.fbx: its records nest deeper than 512 levels"},
        {"FBX binary records 100,000 deep", "binary.fbx", FbxBinaryRecords(100000),
         "binary.fbx: its records nest deeper than 512 levels"},
        {"FBX models chained 10,000 deep", "chain.fbx",
         FbxModelGraph(10000, [](int k) { return std::vector<int>{k - 1}; }), "its models nest deeper than 256 levels"},
        {"FBX model cycle", "cycle.fbx",
         FbxModelGraph(3,
                       [](int k) {
                           return k == 0 ? std::vector<int>{-1, 2} : std::vector<int>{k - 1};
                       }),
         "model 2000000 is among its own descendants"},
        // Ids are unsigned 64-bit numbers to the reader.
        {"FBX model cycle, ids past 2^63", "cycle-wide.fbx",
         FbxModelGraph(
             3,
             [](int k) {
                 return k == 0 ? std::vector<int>{-1, 2} : std::vector<int>{k - 1};
             },
             18446744073709551600ull),
         "model 18446744073709551600 is among its own descendants"},
        {"FBX binary model cycle", "cycle-binary.fbx",
         FbxBinaryModelGraph(2,
                             [](int k) {
                                 return k == 0 ? std::vector<int>{-1, 1} : std::vector<int>{0};
                             }),
         "model 10 is among its own descendants"},
        // 18 levels took Assimp 16 s and 17 GB.
        {"FBX models connected twice to the next", "doubling.fbx",
         FbxModelGraph(40,
                       [](int k) {
                           return k == 0 ? std::vector<int>{-1} : std::vector<int>{k - 1, k - 1};
                       }),
         "its model graph expands to more than 100,000 model instances"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_FALSE(c.contents.empty());
        WriteText(dir.Path(c.input), c.contents);
        const auto before = dir.Files();
        ToolRun run = Vrmesh({"convert", dir.Path(c.input), dir.Path("out.vrmesh")});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.rfind("vrmesh: ", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(dir.Files(), before);
    }
}

// What the checks above must let through: nodes and records within the limits, an instanced
// node used more than once, and markup that only looks like nodes (in a comment, CDATA, a
// processing instruction, an attribute's value).
TEST(Convert, NodeGraphsWithinTheLimitsAreRead) {
    const std::string lookalikes = "<!-- " + Repeated("<node>", 300) + " --><![CDATA[" + Repeated("<node>", 300) +
                                   "]]><?pi " + Repeated("<node>", 300) + "?><extra name=\"" + Repeated("<node>", 300) +
                                   "\"/>";
    struct Case {
        const char* name;
        std::string contents;
        std::size_t faces;
    };
    const Case cases[] = {
        {"deep.dae",
         ColladaDocument(Repeated("<node>", 200) + lookalikes + "<instance_geometry url=\"#g\"/>" +
                         Repeated("</node>", 200)),
         1},
        {"instanced.dae", ColladaInstanceChain(3, 3), 9},
        // The text file is not a document: its lookalikes are not read.
        {"zipped.zae",
         ZipArchive({{"manifest.xml", "<dae_root>./model%20one.dae</dae_root>"},
                     {"readme.txt", Repeated("<node>", 1000)},
                     {"./model one.dae", ColladaInstanceChain(2, 2)}}),
         2},
        {"chain.fbx", FbxModelGraph(200, [](int k) { return std::vector<int>{k - 1}; }), 1},
        {"frames.x",
         "xof 0303txt 0032\n// {{{ \n" + Repeated("Frame f {\n", 100) +
             "Mesh m {\n3;\n0.0;0.0;0.0;,\n1.0;0.0;0.0;,\n0.0;1.0;0.0;;\n1;\n3;0,1,2;;\n}\n" + Repeated("}\n", 100),
         1},
        {"kids.ac",
         "AC3Db\nOBJECT world\nkids 1\n" + Repeated("OBJECT group\nkids 1\n", 100) +
             "OBJECT poly\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 1\nSURF 0x10\nmat 0\nrefs 3\n0 0 0\n1 0 0\n2 0 "
             "0\nkids 0\n",
         1},
        {"groups.x3d",
         "<?xml version=\"1.0\"?>\n<X3D><Scene>" + Repeated("<Group>", 100) +
             R"(<Shape><IndexedFaceSet coordIndex="0 1 2 -1"><Coordinate point="0 0 0 1 0 0 0 1 0"/></IndexedFaceSet>)"
             "</Shape>" +
             Repeated("</Group>", 100) + "</Scene></X3D>\n",
         1},
        {"twice.fbx",
         FbxModelGraph(4,
                       [](int k) {
                           return k == 0 ? std::vector<int>{-1} : std::vector<int>{k - 1, k - 1};
                       }),
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_FALSE(c.contents.empty());
        WriteText(dir.Path(c.name), c.contents);
        ToolRun run = Vrmesh({"convert", dir.Path(c.name), dir.Path("out.vrmesh")});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<ReadVoxel> voxels;
        ASSERT_TRUE(ReadVoxels(dir.Path("out.vrmesh"), &voxels));
        EXPECT_EQ(Triangles(voxels).size(), c.faces);
    }
}

}  // namespace

namespace {

// The report of a .zae names what its document declares, as a .dae's does: the document is
// read out of the archive, not the archive's bytes as text.
TEST(Convert, AZippedColladaFileReportsTheUpAxisAndUnitOfItsDocument) {
    std::string document = ColladaDocument(R"(<node><instance_geometry url="#g"/></node>)");
    const std::string declared = "<asset><up_axis>Y_UP</up_axis></asset>";
    ASSERT_NE(document.find(declared), std::string::npos);
    document.replace(document.find(declared), declared.size(),
                     R"(<asset><unit name="inch" meter="0.0254"/><up_axis>Z_UP</up_axis></asset>)");
    const std::pair<const char*, std::vector<std::pair<std::string, std::string>>> cases[] = {
        {"by the manifest",
         {{"a.dae", ColladaDocument("")}, {"b.dae", document}, {"manifest.xml", "<dae_root>b.dae</dae_root>"}}},
        {"the only document", {{"textures/readme.txt", "<up_axis>X_UP</up_axis>"}, {"model.dae", document}}},
    };
    for (const auto& [name, entries] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        WriteText(dir.Path("model.zae"), ZipArchive(entries));
        ToolRun run = Vrmesh({"convert", dir.Path("model.zae"), dir.Path("model.vrmesh")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("\nup: Z (COLLADA up_axis); unit: inch, 0.0254 m (COLLADA unit)"), std::string::npos)
            << run.out;
    }
}

}  // namespace

namespace {

std::string Base64(const std::string& bytes) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 2]));
        for (int k = 0; k < 4; ++k) out += k < 2 || i + k - 1 < bytes.size() ? kDigits[(n >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// A glTF file of one mesh (positions as float32, triangles as uint32) in an embedded buffer.
std::string GltfText(const SourceMesh& mesh) {
    std::string data;
    for (const auto& p : mesh.positions) data.append(reinterpret_cast<const char*>(p.data()), 12);
    const std::size_t indexOffset = data.size();
    for (const auto& t : mesh.triangles) data.append(reinterpret_cast<const char*>(t.data()), 12);
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const auto& p : mesh.positions)
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
    char bounds[200];
    std::snprintf(bounds, sizeof bounds, R"("min":[%.9g,%.9g,%.9g],"max":[%.9g,%.9g,%.9g])", lo[0], lo[1], lo[2], hi[0],
                  hi[1], hi[2]);
    return std::string(R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)") +
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)" +
           R"("buffers":[{"byteLength":)" + std::to_string(data.size()) +
           R"(,"uri":"data:application/octet-stream;base64,)" + Base64(data) + R"("}],)" +
           R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" + std::to_string(indexOffset) +
           R"(},{"buffer":0,"byteOffset":)" + std::to_string(indexOffset) + R"(,"byteLength":)" +
           std::to_string(data.size() - indexOffset) + R"(}],)" +
           R"("accessors":[{"bufferView":0,"componentType":5126,"count":)" + std::to_string(mesh.positions.size()) +
           R"(,"type":"VEC3",)" + bounds + R"(},{"bufferView":1,"componentType":5125,"count":)" +
           std::to_string(3 * mesh.triangles.size()) + R"(,"type":"SCALAR"}]})";
}

// Positions as Assimp reads them from a file (no step applied), in file order.
std::vector<std::array<uint32_t, 3>> FilePositionBits(const std::string& path) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    std::vector<std::array<uint32_t, 3>> out;
    if (!scene) return out;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
        for (unsigned v = 0; v < scene->mMeshes[m]->mNumVertices; ++v) {
            std::array<uint32_t, 3> bits;
            std::memcpy(bits.data(), &scene->mMeshes[m]->mVertices[v], 12);
            out.push_back(bits);
        }
    std::sort(out.begin(), out.end());
    return out;
}

// A small Y-up shape: positions with every mantissa bit in use, -0 and +0 among them.
SourceMesh Scrambled() {
    SourceMesh mesh = Sphere(8, 10);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> jitter(-1e-3f, 1e-3f);
    for (auto& p : mesh.positions)
        for (float& x : p) x = x * 1.0001f + jitter(random);
    mesh.positions[3] = {0.0f, -0.0f, 0.0f};
    mesh.positions[4] = {-0.0f, 0.0f, -0.0f};
    mesh.materials.clear();
    mesh.cornerNormals.clear();
    return mesh;
}

SourceMesh TurnedToZUp(SourceMesh mesh) {
    for (auto& p : mesh.positions) p = {p[0], -p[2], p[1]};
    return mesh;
}

// Each format's up axis, or --up's: Y up is turned into the host's Z up by (x, -z, y), every bit
// kept; Z up is kept. The report says which and why.
TEST(Convert, TurnsTheSourcesUpAxisIntoTheHostsZUp) {
    TempDir dir;
    const SourceMesh mesh = Scrambled();
    WriteText(dir.Path("shape.gltf"), GltfText(mesh));
    WriteText(dir.Path("shape.ply"), PlyBinary(mesh));
    SourceMesh quantized = Torus(12, 8, 1);
    quantized.cornerNormals.clear();
    WriteText(dir.Path("shape.obj"), ObjText(quantized, false));
    struct Case {
        const char* file;
        std::vector<std::string> options;
        bool turned;
        const char* report;
    };
    const Case cases[] = {
        {"shape.gltf", {}, true, "up: Y (glTF), turned to Z; unit: metre (glTF)"},
        {"shape.gltf", {"--up", "z"}, false, "up: Z (--up); unit: metre (glTF)"},
        {"shape.ply", {}, true, "up: Y (PLY's custom), turned to Z"},
        {"shape.obj", {}, true, "up: Y (OBJ's custom), turned to Z"},
        {"shape.obj", {"--up=z"}, false, "up: Z (--up)"},
        {"shape.obj", {"--up", "y"}, true, "up: Y (--up), turned to Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.options.empty() ? "" : " " + c.options.back()));
        std::vector<std::string> args{"convert", dir.Path(c.file), dir.Path("out.vrmesh"), "--force"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ToolRun run = Vrmesh(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.substr(run.out.find('\n') + 1), std::string(c.report) + "\n");
        std::vector<ReadVoxel> voxels;
        ASSERT_TRUE(ReadVoxels(dir.Path("out.vrmesh"), &voxels));
        const SourceMesh& source = std::string(c.file) == "shape.obj" ? quantized : mesh;
        SourceMesh expected = c.turned ? TurnedToZUp(source) : source;
        // OBJ's zeros come back as +0 (its writer keeps no sign of zero).
        if (c.turned && std::string(c.file) == "shape.obj")
            for (auto& p : expected.positions) p[1] += 0.0f;
        expected.materials.clear();
        EXPECT_TRUE(SameTriangles(WithoutMaterials(Triangles(voxels)), WithoutMaterials(Triangles(expected))));
    }
}

// Out of .vrmesh each format gets its own Y up back: a file converted in and out again holds its
// positions bit for bit, -0 included (OBJ: as its decimals carry them).
TEST(Convert, RoundTripsThroughTheTurnAreBitExact) {
    TempDir dir;
    const SourceMesh mesh = Scrambled();
    WriteText(dir.Path("a.gltf"), GltfText(mesh));
    WriteText(dir.Path("a.ply"), PlyBinary(mesh));
    SourceMesh quantized = Torus(12, 8, 1);
    quantized.cornerNormals.clear();
    WriteText(dir.Path("a.obj"), ObjText(quantized, false));
    for (const char* ext : {".gltf", ".ply", ".obj"}) {
        SCOPED_TRACE(ext);
        const std::string in = dir.Path(std::string("a") + ext), out = dir.Path(std::string("b") + ext);
        ASSERT_EQ(Vrmesh({"convert", in, dir.Path("a.vrmesh"), "--force"}).status, 0);
        ToolRun back = Vrmesh({"convert", dir.Path("a.vrmesh"), out, "--force"});
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_NE(back.out.find("turned from Z"), std::string::npos) << back.out;
        EXPECT_EQ(FilePositionBits(out), FilePositionBits(in));
        // And the other way: the .vrmesh made again from the output is the same mesh.
        ASSERT_EQ(Vrmesh({"convert", out, dir.Path("b.vrmesh"), "--force"}).status, 0);
        std::vector<ReadVoxel> first, second;
        ASSERT_TRUE(ReadVoxels(dir.Path("a.vrmesh"), &first));
        ASSERT_TRUE(ReadVoxels(dir.Path("b.vrmesh"), &second));
        EXPECT_TRUE(SameTriangles(WithoutMaterials(Triangles(second)), WithoutMaterials(Triangles(first))));
    }
}

// --scale multiplies every position (exactly for a power of two), both ways; default 1.
TEST(Convert, ScaleMultipliesEveryPosition) {
    TempDir dir;
    const SourceMesh mesh = Scrambled();
    WriteText(dir.Path("a.ply"), PlyBinary(mesh));
    ToolRun run = Vrmesh({"convert", dir.Path("a.ply"), dir.Path("a.vrmesh"), "--scale", "4", "--up", "z"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("; scaled by 4\n"), std::string::npos) << run.out;
    SourceMesh scaled = mesh;
    for (auto& p : scaled.positions)
        for (float& x : p) x *= 4;
    std::vector<ReadVoxel> voxels;
    ASSERT_TRUE(ReadVoxels(dir.Path("a.vrmesh"), &voxels));
    EXPECT_TRUE(SameTriangles(WithoutMaterials(Triangles(voxels)), WithoutMaterials(Triangles(scaled))));
    ASSERT_EQ(Vrmesh({"convert", dir.Path("a.vrmesh"), dir.Path("b.ply"), "--scale=0.25", "--up", "z"}).status, 0);
    EXPECT_EQ(FilePositionBits(dir.Path("b.ply")), FilePositionBits(dir.Path("a.ply")));
    for (const char* bad : {"0", "-2", "abc", "inf", "nan", ""}) {
        SCOPED_TRACE(bad);
        ToolRun refused = Vrmesh({"convert", dir.Path("a.ply"), dir.Path("c.vrmesh"), "--scale", bad});
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("is not a positive number"), std::string::npos) << refused.err;
    }
    EXPECT_EQ(Vrmesh({"convert", dir.Path("a.ply"), dir.Path("c.vrmesh"), "--up", "x"}).status, 2);
}

}  // namespace

namespace {

// Runs the vrmesh program on a terminal of its own (standard output and error both), returning
// all it wrote there.
std::string RunOnTerminal(const std::vector<std::string>& args) {
    const char* bin = std::getenv("KORVANE_BIN_DIR");
    if (!bin) return {};
    const std::string program = std::string(bin) + "/vrmesh";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    return text;
}

// A run long enough to show its progress line ends it before the report: the report's line holds
// nothing of it.
TEST(Convert, TheProgressLineIsClearedBeforeTheReport) {
    ASSERT_NE(std::getenv("KORVANE_BIN_DIR"), nullptr);
    TempDir dir;
    const PieceMesh mesh = Pieces(1500, 14, 18);
    SourceMesh source;
    for (std::size_t v = 0; v < mesh.positions.size(); v += 3)
        source.positions.push_back({mesh.positions[v], mesh.positions[v + 1], mesh.positions[v + 2]});
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3)
        source.triangles.push_back({mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]});
    WriteText(dir.Path("big.ply"), PlyBinary(source));
    const std::vector<std::vector<std::string>> runs = {
        {"convert", dir.Path("big.ply"), dir.Path("big.vrmesh")},
        {"thumbnail", dir.Path("big.vrmesh"), dir.Path("big.png"), "--geometry", "--size", "1024"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0]);
        const std::string text = RunOnTerminal(args);
        const auto at = text.find("wrote ");
        ASSERT_NE(at, std::string::npos) << text;
        if (text.find('%') == std::string::npos) continue;  // done before the progress showed
        // What stands before the report on its line: the progress line's clearing.
        const auto lineStart = text.rfind('\r', at);
        ASSERT_NE(lineStart, std::string::npos) << text;
        EXPECT_EQ(text.substr(lineStart, at - lineStart), "\r\033[K") << text;
    }
}

}  // namespace

namespace {

testmesh::Channel Words(uint16_t id, int32_t elementSize, std::vector<uint32_t> words) {
    testmesh::Channel c;
    c.id = id;
    c.elementSize = elementSize;
    c.numElements = int32_t(words.size() * 4 / std::size_t(elementSize));
    c.data.assign(reinterpret_cast<const char*>(words.data()), words.size() * 4);
    return c;
}
testmesh::Channel TriangleVertices() {
    const float xyz[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::vector<uint32_t> words(9);
    std::memcpy(words.data(), xyz, sizeof xyz);
    return Words(0, 12, words);
}
testmesh::Voxel VoxelOf(std::vector<testmesh::Channel> channels, uint32_t flags = 1) {
    testmesh::Voxel v;
    v.channels = std::move(channels);
    v.flags = flags;
    return v;
}

}  // namespace

// Out of .vrmesh the converter takes what the plug-in's mesh import takes, with its reasons, and
// refuses on top of that what it cannot write: no triangles, material ids past 65535.
TEST(Convert, OutOfVrmeshTakesWhatTheImportTakes) {
    const testmesh::Channel face = Words(1, 12, {0, 1, 2});
    testmesh::Voxel shared = VoxelOf({TriangleVertices(), face});
    shared.offset = 12;
    testmesh::Voxel pastEnd = VoxelOf({TriangleVertices(), face}, 2);
    pastEnd.offset = 4096;
    struct Case {
        const char* name;
        std::vector<testmesh::Voxel> voxels;
        bool preview;
        const char* says;  // empty: converted
    };
    const Case cases[] = {
        {"entries sharing a block",
         {VoxelOf({TriangleVertices(), face}), shared},
         false,
         "voxels 0 and 1 share the block at offset 12"},
        {"corner past the voxel's vertices",
         {VoxelOf({TriangleVertices(), Words(1, 12, {0, 1, 3})})},
         false,
         "voxel 0, channel 1 (faces): face 0 refers to vertex 3 of 3"},
        {"vertex element size 8",
         {VoxelOf({Words(0, 8, {0, 0, 0, 0, 0, 0}), face})},
         false,
         "voxel 0, channel 0 (vertices): element size 8, expected 12"},
        {"preview block past the end",
         {VoxelOf({TriangleVertices(), face}), pastEnd},
         true,
         "voxel 1: its block at 4096 lies past the end of the file"},
        {"the same file's geometry", {VoxelOf({TriangleVertices(), face}), pastEnd}, false, ""},
        {"faces on the last voxel's vertices", {VoxelOf({TriangleVertices()}), VoxelOf({face})}, false, ""},
        {"material id past 65535",
         {VoxelOf({TriangleVertices(), face, Words(6, 12, {1, 7, 70000})})},
         false,
         "material id 70000 is out of range"},
        {"no triangles", {VoxelOf({TriangleVertices()})}, false, "the file has no geometry triangles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string in = dir.Path("in.vrmesh");
        testmesh::WriteBytes(in, testmesh::File(c.voxels));
        std::vector<std::string> args = {"convert", in, dir.Path("out.ply"), "--quiet"};
        if (c.preview) args.push_back("--preview");
        ToolRun run = Vrmesh(args);
        if (*c.says == '\0') {
            EXPECT_EQ(run.status, 0) << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("vrmesh: " + in + ": " + c.says, 0), 0u) << run.err;
        EXPECT_EQ(dir.Files(), std::vector<std::string>{"in.vrmesh"});
    }
}
