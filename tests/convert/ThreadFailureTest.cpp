// Failures on the converter's and the renderer's threads: what a thread throws comes back to the
// thread that waits for it, and a conversion that runs out of memory there fails with a reason
// and leaves nothing behind. This program replaces the throwing allocations so that they fail
// on demand: on every thread but the one that asked, or the nth alone.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "ConvertFixtures.h"
#include "batch/Thumbnail.h"
#include "convert/ConvertFile.h"
#include "convert/SpatialSplit.h"
#include "convert/VertexClustering.h"
#include "render/Canvas.h"

namespace {

enum class Failing { Nothing, OffTheThread, FromNth };
std::atomic<Failing> failing{Failing::Nothing};
std::atomic<std::thread::id> armedBy{};
std::atomic<long> untilFailure{0};

bool FailsNow() {
    switch (failing.load(std::memory_order_relaxed)) {
    case Failing::Nothing: return false;
    case Failing::OffTheThread: return std::this_thread::get_id() != armedBy.load();
    case Failing::FromNth: return untilFailure.fetch_sub(1) == 1;
    }
    return false;
}

using New = void* (*)(std::size_t);

// The next definition of `name`: the sanitizer's or the C++ library's.
New Next(const char* name) {
    const New next = reinterpret_cast<New>(dlsym(RTLD_NEXT, name));
    if (!next) std::abort();
    return next;
}

void* Allocate(std::size_t size, New next) {
    if (FailsNow()) throw std::bad_alloc();
    return next(size);
}

// While it lives, the throwing allocations fail: off the thread that made it, or the nth alone
// (counted over all threads).
struct FailAllocations {
    static FailAllocations OffThisThread() { return FailAllocations(Failing::OffTheThread, 0); }
    static FailAllocations FromNth(long n) { return FailAllocations(Failing::FromNth, n); }
    ~FailAllocations() { failing = Failing::Nothing; }

private:
    FailAllocations(Failing how, long n) {
        armedBy = std::this_thread::get_id();
        untilFailure = n;
        failing = how;
    }
};

}  // namespace

void* operator new(std::size_t size) {
    static const New next = Next("_Znwm");
    return Allocate(size, next);
}
void* operator new[](std::size_t size) {
    static const New next = Next("_Znam");
    return Allocate(size, next);
}

namespace {

using namespace convtest;

// A flat grid of `side` x `side` quads, two triangles each.
struct Grid {
    std::vector<float> positions;
    std::vector<uint32_t> indices;
    explicit Grid(uint32_t side) {
        for (uint32_t y = 0; y <= side; ++y)
            for (uint32_t x = 0; x <= side; ++x) positions.insert(positions.end(), {float(x), float(y), 0.0f});
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x) {
                const uint32_t a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
                indices.insert(indices.end(), {a, b, d, a, d, c});
            }
    }
    std::size_t Vertices() const { return positions.size() / 3; }
    std::size_t Triangles() const { return indices.size() / 3; }
};

// Helper threads of the grid reduction and of the median cuts that run out of memory: the
// caller gets std::bad_alloc, where the exception leaving the thread used to end the process.
TEST(ThreadFailureTest, StepsOnThreadsThrowToTheirCaller) {
    const Grid grid(300);  // 180,000 triangles: several chunks, and cuts on threads of their own
    bool clusteringThrew = false, cutsThrew = false;
    {
        const FailAllocations failing = FailAllocations::OffThisThread();
        try {
            convert::ClusterVertices(grid.positions.data(), grid.Vertices(), grid.indices.data(), grid.indices.size(),
                                     5000, 4);
        } catch (const std::bad_alloc&) {
            clusteringThrew = true;
        }
        convert::SpatialSplit split;
        try {
            convert::SplitSpatially(grid.positions.data(), grid.indices.data(), grid.Triangles(), 1000, 4, &split,
                                    nullptr);
        } catch (const std::bad_alloc&) {
            cutsThrew = true;
        }
    }
    EXPECT_TRUE(clusteringThrew);
    EXPECT_TRUE(cutsThrew);
    // And without the failures both work.
    EXPECT_FALSE(convert::ClusterVertices(grid.positions.data(), grid.Vertices(), grid.indices.data(),
                                          grid.indices.size(), 5000, 4)
                     .empty());
}

// A conversion whose every thread but the caller's runs out of memory: it fails naming the
// output and the step, and the folder holds the source alone.
TEST(ThreadFailureTest, ConversionOutOfMemoryOnItsThreadsFailsAndLeavesNothing) {
    TempDir dir;
    const std::string source = dir.Path("sphere.ply"), target = dir.Path("sphere.vrmesh");
    WriteText(source, PlyBinary(Sphere(150, 200)));
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        convert::ConvertOptions options;
        options.threads = threads;
        options.facesPerVoxel = 2000;
        convert::ConvertReport report;
        convert::ConvertFailure failure;
        bool converted;
        {
            const FailAllocations failing = FailAllocations::OffThisThread();
            converted = convert::ConvertFile(source, target, options, &report, &failure);
        }
        EXPECT_FALSE(converted);
        EXPECT_EQ(failure.path, target);
        EXPECT_EQ(failure.reason, "out of memory for the cuts");
        EXPECT_EQ(dir.Files(), std::vector<std::string>{"sphere.ply"});
    }
}

// A drawing whose nth allocation fails, wherever its tasks run: each draw either
// completes or throws std::bad_alloc to its caller once every task has ended, and the canvas
// draws again afterwards.
TEST(ThreadFailureTest, CanvasTasksThatRunOutOfMemoryThrowToTheDrawer) {
    const Grid grid(120);  // 28,800 triangles, set up in slices on the canvas's threads
    const render::Camera camera = render::ThreeQuarterView({0, 0, 0}, {120, 120, 0}, 1.0f);
    const render::Color grey{0.5f, 0.5f, 0.5f};
    int threw = 0;
    for (long n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        render::Canvas canvas(128, 128, 2, camera, 4);
        {
            const FailAllocations failing = FailAllocations::FromNth(n);
            try {
                canvas.DrawTriangles(grid.positions.data(), grid.Vertices(), grid.indices.data(), grid.Triangles(),
                                     grey);
            } catch (const std::bad_alloc&) {
                ++threw;
            }
        }
        canvas.DrawTriangles(grid.positions.data(), grid.Vertices(), grid.indices.data(), grid.Triangles(), grey);
        EXPECT_GT(canvas.CoveredSamples(), 0u);
    }
    EXPECT_GT(threw, 0);
}

// A thumbnail whose nth allocation fails, wherever it runs (the canvas, a reader's thread, the
// canvas's pool): the picture is made, or refused as out of memory naming the mesh, with no
// picture left behind.
TEST(ThreadFailureTest, AThumbnailOutOfMemoryAnywhereIsRefusedWithoutAPicture) {
    TempDir dir;
    const std::string source = dir.Path("sphere.ply"), mesh = dir.Path("sphere.vrmesh"),
                      picture = dir.Path("sphere.png");
    WriteText(source, PlyBinary(Sphere(60, 80)));
    convert::ConvertOptions options;
    options.facesPerVoxel = 500;
    convert::ConvertReport report;
    convert::ConvertFailure failure;
    ASSERT_TRUE(convert::ConvertFile(source, mesh, options, &report, &failure)) << failure.reason;
    std::vector<long> nths;
    for (long n = 1; n <= 40; ++n) nths.push_back(n);
    for (long n = 60; n <= 2000; n = n * 3 / 2) nths.push_back(n);
    int refused = 0;
    for (long n : nths) {
        SCOPED_TRACE(n);
        batch::ThumbnailStats stats;
        std::string error, errorFile;
        bool made;
        {
            const FailAllocations failing = FailAllocations::FromNth(n);
            made = batch::MakeThumbnail(mesh, picture, 64, true, true, &stats, &error, &errorFile, nullptr, 4);
        }
        if (made) {
            EXPECT_TRUE(std::filesystem::exists(picture));
            std::filesystem::remove(picture);
            continue;
        }
        ++refused;
        EXPECT_EQ(error, "out of memory");
        EXPECT_EQ(errorFile, mesh);
        EXPECT_EQ(dir.Files(), (std::vector<std::string>{"sphere.ply", "sphere.vrmesh"}));
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
