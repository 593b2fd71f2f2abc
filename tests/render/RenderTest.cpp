// The renderer: framing, depth order, coverage without gaps or overlaps, anti-aliased edges,
// and the PNG it writes read back.
#include <gtest/gtest.h>

#include <spng.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <fstream>

#include "render/Canvas.h"
#include "render/PngFile.h"
#include "common/UniqueTemp.h"

namespace {

using render::Camera;
using render::Canvas;
using render::Color;
using render::Image;
using render::Vec3;

// A camera at the origin looking along +Y, Z up, 90 degrees across.
Camera Straight() {
    Camera c;
    c.eye = {0, 0, 0};
    c.forward = {0, 1, 0};
    c.right = {1, 0, 0};
    c.up = {0, 0, 1};
    c.tanHalfFov = 1;
    c.aspect = 1;
    return c;
}

const uint8_t* Pixel(const Image& image, int x, int y) { return &image.rgba[(std::size_t(y) * image.width + x) * 4]; }

// A square facing the camera at distance `y`, half side `s`, as two triangles.
void Square(Canvas& canvas, float y, float s, Color color) {
    const float p[] = {-s, y, -s, s, y, -s, s, y, s, -s, y, s};
    const uint32_t t[] = {0, 1, 2, 0, 2, 3};
    canvas.DrawTriangles(p, 4, t, 2, color);
}

TEST(Render, NearerSurfacesHideFartherOnesInEitherDrawingOrder) {
    const Color red{1, 0, 0}, blue{0, 0, 1};
    for (bool nearFirst : {true, false}) {
        Canvas canvas(16, 16, 2, Straight());
        if (nearFirst) {
            Square(canvas, 2, 0.5f, red);
            Square(canvas, 4, 8, blue);
        } else {
            Square(canvas, 4, 8, blue);
            Square(canvas, 2, 0.5f, red);
        }
        Image image = canvas.Resolve(Color{}, 0);
        const uint8_t* center = Pixel(image, 8, 8);
        EXPECT_GT(center[0], 0) << nearFirst;
        EXPECT_EQ(center[2], 0) << nearFirst;
        EXPECT_EQ(center[3], 255);
        // Out of the small square's reach the far one shows.
        const uint8_t* side = Pixel(image, 1, 8);
        EXPECT_EQ(side[0], 0);
        EXPECT_GT(side[2], 0);
    }
}

TEST(Render, TrianglesSharingAnEdgeCoverEverySampleOnce) {
    // A square bigger than the view: every sample covered, none left on the shared diagonal.
    Canvas canvas(33, 33, 3, Straight());
    Square(canvas, 1, 3, Color{1, 1, 1});
    // Drawn with a transparent background, no pixel keeps a sample uncovered.
    Image image = canvas.Resolve(Color{}, 0);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x) ASSERT_EQ(Pixel(image, x, y)[3], 255) << x << "," << y;
}

TEST(Render, EdgesAreAntiAliasedAndTheBackgroundStays) {
    Canvas canvas(32, 32, 4, Straight());
    // A triangle whose slanted edge crosses the picture.
    const float p[] = {-1, 1, -1, 1, 1, -1, -1, 1, 1};
    const uint32_t t[] = {0, 1, 2};
    canvas.DrawTriangles(p, 3, t, 1, Color{0, 1, 0});
    Image image = canvas.Resolve(Color{}, 0);
    int partial = 0;
    for (int i = 0; i < 32; ++i) {
        uint8_t a = Pixel(image, i, i)[3];
        partial += a > 0 && a < 255;
    }
    EXPECT_GT(partial, 16) << "pixels on the edge are partly covered";
    EXPECT_EQ(Pixel(image, 31, 0)[3], 0) << "untouched corner transparent";
    EXPECT_EQ(Pixel(image, 0, 31)[3], 255);
    // On an opaque background the corner takes its colour.
    Image opaque = canvas.Resolve(Color{0.5f, 0.5f, 0.5f}, 1);
    EXPECT_EQ(Pixel(opaque, 31, 0)[0], 128);
    EXPECT_EQ(Pixel(opaque, 31, 0)[3], 255);
}

TEST(Render, TrianglesBehindTheCameraOrWithBadIndicesAreLeftOut) {
    Canvas canvas(8, 8, 1, Straight());
    const float p[] = {-1, -1, -1, 1, -1, -1, 0, -1, 1, 0, 1, 0};
    const uint32_t t[] = {0, 1, 2, 0, 1, 9};
    canvas.DrawTriangles(p, 4, t, 2, Color{1, 1, 1});
    Image image = canvas.Resolve(Color{}, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(Pixel(image, x, y)[3], 0) << x << "," << y;
}

// The six sides of a box, as the thumbnails' framing sees a mesh's bounds.
void DrawBox(Canvas& canvas, const Vec3& lo, const Vec3& hi) {
    float corners[8][3];
    for (int i = 0; i < 8; ++i) {
        corners[i][0] = (i & 1) ? hi.x : lo.x;
        corners[i][1] = (i & 2) ? hi.y : lo.y;
        corners[i][2] = (i & 4) ? hi.z : lo.z;
    }
    static const uint32_t faces[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                       2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    canvas.DrawTriangles(&corners[0][0], 8, faces, 12, Color{1, 1, 1});
}

TEST(Render, TheThreeQuarterViewFramesTheBoxWhole) {
    struct Case {
        Vec3 lo, hi;
        float aspect;
    };
    // Boxes far below any fixed near plane, and spans whose size or squared half-size overflows
    // a float, are framed like any other.
    for (const Case& c :
         {Case{{0, 0, 0}, {20, 10, 5}, 1}, Case{{-1, -1, -1}, {1, 1, 1}, 2}, Case{{5, 5, 0}, {6, 100, 1}, 0.5f},
          Case{{0, 0, 0}, {0, 0, 0}, 1}, Case{{0, 0, 0}, {2e-10f, 1e-10f, 0.5e-10f}, 1},
          Case{{1e6f, 1e6f, 0}, {1e6f + 1, 1e6f + 2, 1}, 1}, Case{{-1e20f, -2e20f, -1e20f}, {1e20f, 2e20f, 1e20f}, 1},
          Case{{-3e38f, -3e38f, -3e38f}, {3e38f, 3e38f, 3e38f}, 1}}) {
        SCOPED_TRACE(c.hi.x);
        const Camera cam = render::ThreeQuarterView(c.lo, c.hi, c.aspect);
        const int w = static_cast<int>(64 * c.aspect), h = 64;
        Canvas canvas(w, h, 1, cam);
        DrawBox(canvas, c.lo, c.hi);
        Image image = canvas.Resolve(Color{}, 0);
        // Nothing touches the border; the box fills a good part of the picture one way or the other.
        int minX = w, maxX = -1, minY = h, maxY = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (Pixel(image, x, y)[3])
                    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
                    maxY = std::max(maxY, y);
        if (c.hi.x == c.lo.x) {
            EXPECT_EQ(maxX, -1) << "a point box draws nothing";
            continue;
        }
        EXPECT_GT(minX, 0);
        EXPECT_LT(maxX, w - 1);
        EXPECT_GT(minY, 0);
        EXPECT_LT(maxY, h - 1);
        EXPECT_TRUE(maxX - minX > w * 0.6 || maxY - minY > h * 0.6)
            << minX << " " << maxX << " " << minY << " " << maxY;
    }
}

TEST(Render, PngReadsBackAsTheImage) {
    Canvas canvas(20, 10, 2, Straight());
    Square(canvas, 2, 0.5f, Color{0.2f, 0.6f, 1.0f});
    Image image = canvas.Resolve(Color{}, 0);
    const std::string path = UniqueTempPath("korvane-render-test.png").string();
    std::string error;
    ASSERT_TRUE(render::WritePng(path, image, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::remove(path.c_str());
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    spng_ihdr header;
    ASSERT_EQ(spng_get_ihdr(ctx, &header), 0);
    EXPECT_EQ(header.width, 20u);
    EXPECT_EQ(header.height, 10u);
    std::vector<uint8_t> decoded(20 * 10 * 4);
    ASSERT_EQ(spng_decode_image(ctx, decoded.data(), decoded.size(), SPNG_FMT_RGBA8, 0), 0);
    spng_ctx_free(ctx);
    EXPECT_EQ(decoded, image.rgba);

    EXPECT_FALSE(render::WritePng("/nonexistent-folder/x.png", image, &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

// A picture replaced on a full disk (a file size limit in a child process: writes past it fail)
// is kept as it was, and nothing else is left in its folder.
TEST(Render, AReplacedPictureSurvivesAFullDisk) {
    const auto folder = std::filesystem::temp_directory_path() / ("korvane-render-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "view.png").string();
    Canvas small(4, 4, 1, Straight());
    std::string error;
    ASSERT_TRUE(render::WritePng(path, small.Resolve(Color{0.5f, 0.5f, 0.5f}, 1), &error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(in)), {});

    Canvas big(300, 300, 1, Straight());
    Square(big, 2, 0.5f, Color{0.2f, 0.6f, 1.0f});
    const Image picture = big.Resolve(Color{}, 0);
    auto replaceWithLimit = [&](rlim_t limit) {
        const pid_t pid = fork();
        if (pid == 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit r{limit, limit};
            setrlimit(RLIMIT_FSIZE, &r);
            std::string reason;
            _exit(render::ReplacePng(path, picture, &reason) ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(replaceWithLimit(old.size() + 16), 1);
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    EXPECT_EQ(replaceWithLimit(RLIM_INFINITY), 0);
    EXPECT_GT(std::filesystem::file_size(path), old.size());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    std::filesystem::remove_all(folder);
}

// Full-picture triangles one behind the other: drawn far to near, each covers every sample again
// until the budget stops it; drawn near to far, the blocks' depths reject them whole.
TEST(Render, WorkIsBoundedAndNearerBlocksRejectFartherTriangles) {
    std::vector<float> p;
    std::vector<uint32_t> t;
    const int layers = 100;
    for (int i = 0; i < layers; ++i) {
        const float y = 2 + float(i) * 0.01f;
        for (float v : {-8.0f, y, -8.0f, 8.0f, y, -8.0f, 0.0f, y, 8.0f}) p.push_back(v);
        for (uint32_t c = 0; c < 3; ++c) t.push_back(uint32_t(3 * i) + c);
    }
    std::vector<uint32_t> reversed;
    for (int i = layers - 1; i >= 0; --i)
        for (uint32_t c = 0; c < 3; ++c) reversed.push_back(uint32_t(3 * i) + c);
    const std::size_t samples = 192 * 192;
    {
        Canvas nearFirst(64, 64, 3, Straight());
        nearFirst.SetWorkBudget(1'000'000);
        nearFirst.DrawTriangles(p.data(), p.size() / 3, t.data(), layers, Color{1, 1, 1});
        EXPECT_FALSE(nearFirst.OverBudget());
        EXPECT_LT(nearFirst.SampleTests(), 2 * samples);
        EXPECT_EQ(nearFirst.CoveredSamples(), samples);
    }
    Canvas farFirst(64, 64, 3, Straight());
    farFirst.SetWorkBudget(1'000'000);
    farFirst.DrawTriangles(p.data(), p.size() / 3, reversed.data(), layers, Color{1, 1, 1});
    EXPECT_TRUE(farFirst.OverBudget());
    // It stops soon after the budget (each of up to eight bands may run a little past it), not
    // after the 100 layers' 3.7 million tests.
    EXPECT_LT(farFirst.SampleTests(), 1'000'000 + 8 * 16384 + 2 * samples);
    EXPECT_EQ(render::SamplesFor(4096, 4096, 3), 1);
    EXPECT_EQ(render::SamplesFor(2048, 2048, 3), 2);
    EXPECT_EQ(render::SamplesFor(1024, 1024, 3), 3);
}

TEST(Render, ThePictureIsTheSameOnEveryThreadCount) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> at(-2, 2), depth(2, 6), size(0.001f, 1.5f);
    std::vector<float> p;
    std::vector<uint32_t> t;
    for (uint32_t i = 0; i < 3000; ++i) {
        const float x = at(random), y = depth(random), z = at(random), s = size(random);
        for (float v : {x, y, z, x + s, y + at(random) * 0.2f, z, x, y + at(random) * 0.2f, z + s}) p.push_back(v);
        for (uint32_t c = 0; c < 3; ++c) t.push_back(3 * i + c);
    }
    std::vector<uint8_t> first;
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
        Canvas canvas(203, 150, 3, Straight(), threads);
        canvas.DrawTriangles(p.data(), p.size() / 3, t.data(), t.size() / 3, Color{0.8f, 0.7f, 0.6f});
        const Image image = canvas.Resolve(Color{}, 0);
        if (first.empty()) first = image.rgba;
        EXPECT_EQ(image.rgba, first) << threads << " threads";
    }
}

}  // namespace
