// vrmesh thumbnail: a picture of the preview or the geometry, and its errors.
#include <gtest/gtest.h>

#include <spng.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "ConvertFixtures.h"
#include "vrmesh/Cli.h"

namespace {

using namespace convtest;

// Runs the thumbnail command inside the test process and judges it by the PNG it writes and the
// error text it returns. Vrmesh makes the input files as well as the pictures, Decode turns a
// picture into RGBA bytes, and Coverage reduces those to counts of alpha values. The tests compare
// shape and shading by thresholds, not against a stored picture, so small rendering changes do not
// break them.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

bool Decode(const std::string& path, Picture* out) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    spng_ctx* ctx = spng_ctx_new(0);
    // The context reads from this buffer during decoding, so bytes has to outlive it.
    spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    spng_ihdr header;
    // An empty or missing file gives no header, so the result is false and out keeps its old
    // contents.
    bool ok = spng_get_ihdr(ctx, &header) == 0;
    if (ok) {
        out->width = header.width, out->height = header.height;
        // Four bytes a pixel: 96 x 96 needs 36864. The cast makes the product size_t before it can
        // overflow 32 bits.
        out->rgba.resize(std::size_t(header.width) * header.height * 4);
        ok = spng_decode_image(ctx, out->rgba.data(), out->rgba.size(), SPNG_FMT_RGBA8, 0) == 0;
    }
    spng_ctx_free(ctx);
    return ok;
}

// Normal output is dropped. The error text replaces what err held, so one string can serve several
// runs.
int Vrmesh(std::vector<std::string> args, std::string* err = nullptr) {
    std::ostringstream out, errors;
    int status = vrmesh::RunVrmesh(args, out, errors);
    if (err) *err = errors.str();
    return status;
}

// Opaque pixels, and those that are neither transparent nor opaque (anti-aliased edges).
std::pair<std::size_t, std::size_t> Coverage(const Picture& p) {
    std::size_t opaque = 0, partial = 0;
    // Starts at 3 because alpha is the fourth byte of each RGBA pixel.
    for (std::size_t i = 3; i < p.rgba.size(); i += 4)
        opaque += p.rgba[i] == 255, partial += p.rgba[i] > 0 && p.rgba[i] < 255;
    return {opaque, partial};
}

TEST(Thumbnail, DrawsThePreviewOrTheGeometryFramedAndAntiAliased) {
    TempDir dir;
    WriteText(dir.Path("torus.obj"), ObjText(Torus(120, 40, 2), false));
    // The preview is limited to 300 faces, so the two passes below draw different meshes from one
    // file.
    ASSERT_EQ(Vrmesh({"convert", dir.Path("torus.obj"), dir.Path("torus.vrmesh"), "--preview-faces", "300"}), 0);
    for (bool geometry : {false, true}) {
        SCOPED_TRACE(geometry ? "geometry" : "preview");
        const std::string png = dir.Path(geometry ? "g.png" : "p.png");
        std::vector<std::string> args{"thumbnail", dir.Path("torus.vrmesh"), png, "--size", "96"};
        if (geometry) args.push_back("--geometry");
        std::string err;
        ASSERT_EQ(Vrmesh(args, &err), 0) << err;
        Picture picture;
        ASSERT_TRUE(Decode(png, &picture));
        EXPECT_EQ(picture.width, 96u);
        EXPECT_EQ(picture.height, 96u);
        auto [opaque, partial] = Coverage(picture);
        // 96 x 96 / 8 is 1152 pixels.
        EXPECT_GT(opaque, 96u * 96u / 8) << "the shape fills the frame";
        EXPECT_GT(partial, 50u) << "edges are anti-aliased";
        // The hole of the torus, at the centre, shows the background; the border is empty.
        EXPECT_LT(picture.rgba[(48 * 96 + 48) * 4 + 3], 255);
        // Checks alpha in the top row and in row 95, the bottom one.
        for (uint32_t i = 0; i < 96; ++i) {
            EXPECT_EQ(picture.rgba[i * 4 + 3], 0);
            EXPECT_EQ(picture.rgba[(95 * 96 + i) * 4 + 3], 0);
        }
        // Lit: sides facing different ways get different shades.
        std::set<uint8_t> shades;
        for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
            if (picture.rgba[i + 3] == 255) shades.insert(picture.rgba[i]);
        EXPECT_GT(shades.size(), 20u);
    }
}

// Status 1 goes with files that cannot be used, 2 with a malformed command line.
TEST(Thumbnail, ErrorsNameTheFileAndLeaveNoPicture) {
    TempDir dir;
    ASSERT_EQ(Vrmesh({"sample", dir.Path("bare.vrmesh"), "--no-preview", "--voxels", "1", "--faces-per-voxel", "20"}),
              0);
    WriteText(dir.Path("not.vrmesh"), "hello");
    WriteText(dir.Path("taken.png"), "precious");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"thumbnail", dir.Path("bare.vrmesh"), dir.Path("a.png")}, 1, "no preview to draw"},
        {{"thumbnail", dir.Path("not.vrmesh"), dir.Path("a.png")}, 1, "not.vrmesh: not a mesh file"},
        {{"thumbnail", dir.Path("absent.vrmesh"), dir.Path("a.png")}, 1, "absent.vrmesh: cannot open"},
        {{"thumbnail", dir.Path("bare.vrmesh"), dir.Path("taken.png"), "--geometry"}, 1, "already exists"},
        {{"thumbnail", dir.Path("bare.vrmesh"), dir.Path("a.jpg")}, 2, "must be a .png"},
        {{"thumbnail", dir.Path("bare.vrmesh"), dir.Path("a.png"), "--size", "0"}, 2, "--size"},
        {{"thumbnail", dir.Path("bare.vrmesh")}, 2, "usage: vrmesh thumbnail"},
    };
    // Taken once the input files exist, so a stray picture from a failed run shows as a
    // difference.
    const auto before = dir.Files();
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(Vrmesh(c.args, &err), c.status) << c.says;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(dir.Files(), before);
    }
    // A list of files would not reveal an overwrite, so the content is read too.
    std::ifstream taken(dir.Path("taken.png"));
    std::string kept((std::istreambuf_iterator<char>(taken)), {});
    EXPECT_EQ(kept, "precious");
    // --force replaces it; the whole geometry of a file without preview draws.
    EXPECT_EQ(Vrmesh({"thumbnail", dir.Path("bare.vrmesh"), dir.Path("taken.png"), "--geometry", "--force"}), 0);
    Picture picture;
    EXPECT_TRUE(Decode(dir.Path("taken.png"), &picture));
}

// Meshes far below any fixed near plane or spanning nearly the floats' whole range frame like
// any other; one that cannot be drawn (no face has an area) is refused, never a blank picture.
TEST(Thumbnail, AnyScaleIsFramedAndWhatCannotBeDrawnIsRefused) {
    TempDir dir;
    for (float scale : {1e-10f, 1.0f, 1e20f, 2.2e37f}) {
        SCOPED_TRACE(scale);
        SourceMesh torus = Torus(32, 16, 1);
        for (auto& p : torus.positions)
            for (float& x : p) x *= scale;
        // Binary PLY: the floats exactly, which no OBJ reader promises at these exponents.
        WriteText(dir.Path("scaled.ply"), PlyBinary(torus));
        std::string err;
        ASSERT_EQ(Vrmesh({"convert", dir.Path("scaled.ply"), dir.Path("scaled.vrmesh"), "--force", "--quiet"}, &err), 0)
            << err;
        ASSERT_EQ(
            Vrmesh({"thumbnail", dir.Path("scaled.vrmesh"), dir.Path("scaled.png"), "--size", "64", "--force"}, &err),
            0)
            << err;
        Picture picture;
        ASSERT_TRUE(Decode(dir.Path("scaled.png"), &picture));
        auto [opaque, partial] = Coverage(picture);
        EXPECT_GT(opaque, 64u * 64u / 8) << "the shape fills the frame";
        for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(picture.rgba[i * 4 + 3], 0) << "the top row is empty";
    }
    // Triangles along one line: a box to frame, nothing to cover.
    WriteText(dir.Path("flat.obj"), "v 0 0 0\nv 1 1 1\nv 2 2 2\nv 3 3 3\nf 1 2 3\nf 2 3 4\n");
    std::string err;
    ASSERT_EQ(Vrmesh({"convert", dir.Path("flat.obj"), dir.Path("flat.vrmesh"), "--quiet"}, &err), 0) << err;
    EXPECT_EQ(Vrmesh({"thumbnail", dir.Path("flat.vrmesh"), dir.Path("flat.png"), "--geometry"}, &err), 1);
    EXPECT_NE(err.find("flat.vrmesh: nothing of it covers a pixel"), std::string::npos) << err;
    EXPECT_FALSE(std::ifstream(dir.Path("flat.png")).good());
}

// Voxels read and set up on several threads are drawn in file order: the same bytes on every
// thread count.
TEST(Thumbnail, ThePictureIsTheSameOnEveryThreadCount) {
    TempDir dir;
    ASSERT_EQ(Vrmesh({"sample", dir.Path("s.vrmesh"), "--voxels", "13", "--faces-per-voxel", "700"}), 0);
    std::string first;
    for (const char* threads : {"1", "2", "5", "8"}) {
        const std::string png = dir.Path(std::string("t") + threads + ".png");
        std::string err;
        ASSERT_EQ(
            Vrmesh({"thumbnail", dir.Path("s.vrmesh"), png, "--geometry", "--size", "80", "--threads", threads}, &err),
            0)
            << err;
        std::ifstream in(png, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (first.empty()) first = bytes;
        EXPECT_EQ(bytes, first) << threads << " threads";
    }
}

}  // namespace

namespace {

// The box of the picture's opaque pixels: width and height.
std::pair<uint32_t, uint32_t> OpaqueExtent(const Picture& p) {
    uint32_t x0 = p.width, x1 = 0, y0 = p.height, y1 = 0;
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x)
            if (p.rgba[(std::size_t(y) * p.width + x) * 4 + 3] == 255)
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    return x1 < x0 ? std::pair<uint32_t, uint32_t>{0, 0} : std::pair<uint32_t, uint32_t>{x1 - x0 + 1, y1 - y0 + 1};
}

// A tall thin shape written Y up, as OBJ exporters write: converted with the defaults it stands
// in the picture (taller than wide); taken as Z up it lies (wider than tall).
TEST(Thumbnail, AYUpSourceStandsUpright) {
    TempDir dir;
    WriteText(dir.Path("post.obj"),
              "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nv -1 8 -1\nv 1 8 -1\nv 1 8 1\nv -1 8 1\n"
              "f 1 2 3 4\nf 5 8 7 6\nf 1 5 6 2\nf 2 6 7 3\nf 3 7 8 4\nf 4 8 5 1\n");
    for (bool asZUp : {false, true}) {
        SCOPED_TRACE(asZUp ? "--up z" : "its format's up axis");
        std::vector<std::string> args{"convert", dir.Path("post.obj"), dir.Path("post.vrmesh"), "--force"};
        if (asZUp) args.insert(args.end(), {"--up", "z"});
        ASSERT_EQ(Vrmesh(args), 0);
        ASSERT_EQ(Vrmesh({"thumbnail", dir.Path("post.vrmesh"), dir.Path("post.png"), "--size", "128", "--force"}), 0);
        Picture picture;
        ASSERT_TRUE(Decode(dir.Path("post.png"), &picture));
        const auto [width, height] = OpaqueExtent(picture);
        if (asZUp) {
            EXPECT_GT(width, height);
        } else {
            EXPECT_GT(height, 2 * width);
        }
    }
}

}  // namespace
