// Canvas: edge-function rasterisation with the top-left rule at sample centres, on bands of
// sample rows drawn by a few threads, with an early depth rejection per block of 8 x 8 samples.
#include "render/Canvas.h"

#include <cassert>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace render {
namespace {

DVec3 ToD(Vec3 a) { return {a.x, a.y, a.z}; }
DVec3 Sub(DVec3 a, DVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
DVec3 Add(DVec3 a, DVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
DVec3 Cross(DVec3 a, DVec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(DVec3 a, DVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
DVec3 Scale(DVec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
DVec3 Normalize(DVec3 a) {
    double l = std::sqrt(Dot(a, a));
    return l > 0 && std::isfinite(l) ? Scale(a, 1 / l) : DVec3{0, 0, 1};
}

constexpr float kAmbient = 0.22f;
constexpr float kFill = 0.25f;
constexpr int kTile = 8;                 // samples along each side of a depth block
constexpr std::size_t kChunk = 1 << 16;  // triangles set up at once, between the bands' passes

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// The box's centre and half size, in double precision: a box of any finite floats has them.
void CentreAndHalf(const Vec3& lo, const Vec3& hi, DVec3* centre, DVec3* half) {
    *centre = Scale(Add(ToD(lo), ToD(hi)), 0.5);
    *half = Scale(Sub(ToD(hi), ToD(lo)), 0.5);
}

}  // namespace

// A few threads kept for the canvas's life; Run hands them numbered tasks and waits for all.
// What a task throws comes back to Run's caller: an exception that left a thread would end the
// process.
struct Canvas::Pool {
    explicit Pool(unsigned helpers) {
        try {
            for (unsigned i = 0; i < helpers; ++i) threads.emplace_back([this] { Work(); });
        } catch (...) {
            Quit();
            throw;
        }
    }
    ~Pool() { Quit(); }
    unsigned Size() const { return static_cast<unsigned>(threads.size()) + 1; }

    // body(k) for every k in 0 .. count - 1, the calling thread taking its share; once all are
    // done, what the lowest k threw is thrown again.
    void Run(unsigned count, const std::function<void(unsigned)>& body) {
        if (threads.empty() || count <= 1) {
            for (unsigned k = 0; k < count; ++k) body(k);
            return;
        }
        unsigned mine;
        {
            std::lock_guard<std::mutex> hold(lock);
            job = &body, jobCount = count, next = 0, finished = 0;
            mine = ++generation;
        }
        wake.notify_all();
        Drain(mine);
        std::unique_lock<std::mutex> hold(lock);
        done.wait(hold, [&] { return finished == jobCount; });
        if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
    }

private:
    void Quit() {
        {
            std::lock_guard<std::mutex> hold(lock);
            quit = true;
        }
        wake.notify_all();
        for (std::thread& t : threads) t.join();
    }
    void Work() {
        unsigned seen = 0;
        for (;;) {
            unsigned now;
            {
                std::unique_lock<std::mutex> hold(lock);
                wake.wait(hold, [&] { return quit || generation != seen; });
                if (quit) return;
                now = seen = generation;
            }
            Drain(now);
        }
    }
    void Drain(unsigned gen) {
        for (;;) {
            unsigned k;
            const std::function<void(unsigned)>* body;
            {
                std::lock_guard<std::mutex> hold(lock);
                if (generation != gen || next >= jobCount) return;
                k = next++;
                body = job;
            }
            std::exception_ptr thrown;
            try {
                (*body)(k);
            } catch (...) {
                thrown = std::current_exception();
            }
            std::lock_guard<std::mutex> hold(lock);
            if (thrown && (!failure || k < failedTask)) failure = thrown, failedTask = k;
            if (++finished == jobCount) done.notify_all();
        }
    }

    std::vector<std::thread> threads;
    std::mutex lock;
    std::condition_variable wake, done;
    const std::function<void(unsigned)>* job = nullptr;
    unsigned jobCount = 0, next = 0, finished = 0, generation = 0;
    std::exception_ptr failure;  // of the current job
    unsigned failedTask = 0;
    bool quit = false;
};

Camera ThreeQuarterView(const Vec3& lo, const Vec3& hi, float aspect) {
    Camera c;
    c.aspect = aspect > 0 ? aspect : 1;
    DVec3 center, half;
    CentreAndHalf(lo, hi, &center, &half);
    double radius = std::sqrt(Dot(half, half));
    if (!(radius > 0) || !std::isfinite(radius)) radius = 1;
    // From the front (-Y) right (+X), above: azimuth 45 degrees, elevation about 30.
    const DVec3 toEye = Normalize(DVec3{1, -1, 0.8});
    c.forward = Scale(toEye, -1);
    c.right = Normalize(Cross(c.forward, DVec3{0, 0, 1}));
    c.up = Cross(c.right, c.forward);
    // The nearest distance at which every corner of the box lies inside both fields of view:
    // corner offset o is seen at depth D + forward.o, so D >= |side.o| / tan - forward.o.
    const double tanX = c.tanHalfFov * c.aspect, tanY = c.tanHalfFov;
    double distance = radius * 0.1;
    for (int i = 0; i < 8; ++i) {
        const DVec3 o{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
        const double depth = Dot(c.forward, o);
        distance = std::max({distance, std::fabs(Dot(c.right, o)) / tanX - depth,
                             std::fabs(Dot(c.up, o)) / tanY - depth, radius * 1.01});
    }
    distance *= 1.06;
    c.eye = Add(center, Scale(toEye, distance));
    c.depthUnit = distance;
    return c;
}

Camera OrthographicView(const Vec3& right, const Vec3& up, const Vec3& forward, const Vec3& lo, const Vec3& hi,
                        float aspect) {
    Camera c;
    c.aspect = aspect > 0 ? aspect : 1;
    c.right = Normalize(ToD(right)), c.up = Normalize(ToD(up)), c.forward = Normalize(ToD(forward));
    DVec3 center, half;
    CentreAndHalf(lo, hi, &center, &half);
    double radius = std::sqrt(Dot(half, half));
    if (!(radius > 0) || !std::isfinite(radius)) radius = 1;
    double halfHeight = 0;
    for (int i = 0; i < 8; ++i) {
        const DVec3 o{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
        halfHeight = std::max({halfHeight, std::fabs(Dot(c.right, o)) / c.aspect, std::fabs(Dot(c.up, o))});
    }
    c.orthoHalfHeight = (halfHeight > 0 ? halfHeight : radius) * 1.06;
    // Far enough in front that every corner has a positive depth.
    c.eye = Sub(center, Scale(c.forward, 2 * radius));
    c.depthUnit = 2 * radius;
    return c;
}

int SamplesFor(int width, int height, int preferred) {
    int s = std::max(1, preferred);
    const std::size_t pixels = std::size_t(std::max(1, width)) * std::size_t(std::max(1, height));
    while (s > 1 && pixels * std::size_t(s) * std::size_t(s) > kMaxCanvasSamples) --s;
    return s;
}

uint64_t Canvas::BudgetFor(std::size_t sampleCount, uint64_t depth) { return sampleCount * depth + 100'000'000; }

Canvas::Canvas(int w, int h, int s, const Camera& cam, unsigned threads)
    : width(std::max(1, w)), height(std::max(1, h)), samples(std::max(1, s)), camera(cam) {
    sampleWidth = width * samples;
    sampleHeight = height * samples;
    tilesX = (sampleWidth + kTile - 1) / kTile;
    tilesY = (sampleHeight + kTile - 1) / kTile;
    depth.assign(std::size_t(sampleWidth) * sampleHeight, 0.0f);
    color.assign(depth.size(), 0);
    tileFar.assign(std::size_t(tilesX) * tilesY, 0.0f);
    tileFull.assign(tileFar.size(), 0);
    tileCovered.assign(tileFar.size(), 0);
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    // No more threads than bands of two blocks' height. Bands are whole blocks, so that each block
    // is drawn by one thread: the picture does not depend on how many bands there are.
    threads = std::clamp<unsigned>(threads, 1u, std::max(1, tilesY / 2));
    pool = std::make_unique<Pool>(threads - 1);
    // Four bands a thread, taken as they come: the rows a picture's shape covers are uneven.
    bands = std::min<unsigned>(threads == 1 ? 1 : 4 * threads, static_cast<unsigned>(tilesY));
    // Over the viewer's right shoulder and above.
    light = Normalize(Sub(Scale(camera.up, 0.8), Sub(camera.forward, Scale(camera.right, 0.5))));
    // A weaker light from the left, so sides turned from the key light keep their form.
    fill = Normalize(Sub(Scale(camera.right, -1.0), Scale(camera.forward, 0.3)));
}

Canvas::~Canvas() = default;

void Canvas::SetWorkBudget(uint64_t sampleTests) { budget = sampleTests; }
bool Canvas::OverBudget() const { return over; }
uint64_t Canvas::SampleTests() const { return tests; }

void Canvas::Project(const float* positions, std::size_t v0, std::size_t v1, float* out) const {
    const bool ortho = camera.orthoHalfHeight > 0;
    const double halfHeight = ortho ? camera.orthoHalfHeight : camera.tanHalfFov;
    const double sx = 0.5 * sampleWidth / (halfHeight * camera.aspect);
    const double sy = 0.5 * sampleHeight / halfHeight;
    const double nearDepth = camera.depthUnit * camera.nearFraction;
    for (std::size_t v = v0; v < v1; ++v) {
        const DVec3 d = Sub(DVec3{positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]}, camera.eye);
        const double z = Dot(d, camera.forward);
        float* at = out + 3 * v;
        if (!(z > nearDepth) || !std::isfinite(z)) {
            at[0] = at[1] = at[2] = 0;
            continue;
        }
        // Depth is depthUnit / z either way; only a perspective view divides the position by z.
        const double scale = ortho ? 1 : 1 / z;
        at[0] = static_cast<float>(0.5 * sampleWidth + Dot(d, camera.right) * scale * sx);
        at[1] = static_cast<float>(0.5 * sampleHeight - Dot(d, camera.up) * scale * sy);
        at[2] = static_cast<float>(camera.depthUnit / z);
    }
}

void Canvas::SetupSlice(const float* positions, const float* screen, std::size_t vertexCount, const uint32_t* indices,
                        std::size_t t0, std::size_t t1, const Color& base, const float* cornerNormals,
                        Bands* out) const {
    out->Clear();
    out->reach.resize(bands);
    out->all.reserve(t1 - t0);
    for (std::size_t t = t0; t < t1; ++t) {
        Setup s;
        bool visible = true;
        for (int c = 0; c < 3 && visible; ++c) {
            const uint32_t v = indices[3 * t + c];
            visible = v < vertexCount && screen[3 * std::size_t(v) + 2] > 0;
            if (visible) std::memcpy(s.p[c], &screen[3 * std::size_t(v)], 12);
        }
        if (!visible) continue;
        // Whether the triangle's box holds a sample centre inside the picture: most triangles of
        // a big mesh are far smaller than a sample, and this spares them the shading.
        const float minX = std::min({s.p[0][0], s.p[1][0], s.p[2][0]}),
                    maxX = std::max({s.p[0][0], s.p[1][0], s.p[2][0]});
        const float minY = std::min({s.p[0][1], s.p[1][1], s.p[2][1]}),
                    maxY = std::max({s.p[0][1], s.p[1][1], s.p[2][1]});
        const float x0 = std::max(0.0f, std::ceil(minX - 0.5f)),
                    x1 = std::min(float(sampleWidth - 1), std::floor(maxX - 0.5f));
        const float y0 = std::max(0.0f, std::ceil(minY - 0.5f)),
                    y1 = std::min(float(sampleHeight - 1), std::floor(maxY - 0.5f));
        if (!(x0 <= x1 && y0 <= y1)) continue;
        s.y0 = static_cast<int>(y0), s.y1 = static_cast<int>(y1);
        DVec3 world[3];
        for (int c = 0; c < 3; ++c) {
            const float* p = positions + 3 * std::size_t(indices[3 * t + c]);
            world[c] = {p[0], p[1], p[2]};
        }
        const DVec3 n = Normalize(Cross(Sub(world[1], world[0]), Sub(world[2], world[0])));
        auto shaded = [&](DVec3 normal) {
            const float shade = kAmbient + (1 - kAmbient - kFill) * static_cast<float>(std::fabs(Dot(normal, light))) +
                                kFill * static_cast<float>(std::fabs(Dot(normal, fill)));
            return uint32_t(ToByte(base.r * shade)) | uint32_t(ToByte(base.g * shade)) << 8 |
                   uint32_t(ToByte(base.b * shade)) << 16;
        };
        s.packed[0] = s.packed[1] = s.packed[2] = shaded(n);
        for (int c = 0; cornerNormals && c < 3; ++c) {
            const float* cn = cornerNormals + 9 * t + 3 * c;
            const DVec3 corner{cn[0], cn[1], cn[2]};
            const double length = std::sqrt(Dot(corner, corner));
            if (length > 0 && std::isfinite(length)) s.packed[c] = shaded(Scale(corner, 1 / length));
        }
        // Into the list of every band it reaches: each band's thread reads only its own.
        const uint32_t place = static_cast<uint32_t>(out->all.size());
        out->all.push_back(s);
        for (unsigned b = BandOf(s.y0), last = BandOf(s.y1); b <= last; ++b) out->reach[b].push_back(place);
    }
}

unsigned Canvas::BandOf(int row) const {
    const unsigned tileRow = static_cast<unsigned>(row / kTile);
    // Band b holds the tile rows from tilesY * b / bands on.
    unsigned b = static_cast<unsigned>(std::size_t(tileRow) * bands / tilesY);
    while (b + 1 < bands && std::size_t(tilesY) * (b + 1) / bands <= tileRow) ++b;
    while (b > 0 && std::size_t(tilesY) * b / bands > tileRow) --b;
    return b;
}

void Canvas::RasterBands(const std::vector<const Bands*>& lists) {
    std::atomic<uint64_t> used{tests};
    std::atomic<bool> stop{false};
    pool->Run(bands, [&](unsigned b) {
        const int rowBegin = static_cast<int>(std::size_t(tilesY) * b / bands) * kTile;
        const int rowEnd = std::min(sampleHeight, static_cast<int>(std::size_t(tilesY) * (b + 1) / bands) * kTile);
        uint64_t local = 0;
        for (const Bands* list : lists) {
            for (uint32_t place : list->reach[b]) {
                Rasterize(list->all[place], rowBegin, rowEnd, &local);
                if (budget && local > 16384) {
                    if (used.fetch_add(local) + local > budget) stop.store(true);
                    local = 0;
                }
                if (stop.load(std::memory_order_relaxed)) break;
            }
            if (stop.load(std::memory_order_relaxed)) break;
        }
        used.fetch_add(local);
    });
    tests = used.load();
    if (budget && tests > budget) over = true;
}

void Canvas::DrawTriangles(const float* positions, std::size_t vertexCount, const uint32_t* indices,
                           std::size_t triangleCount, const Color& base, const float* cornerNormals) {
    assert((positions || vertexCount == 0) && (indices || triangleCount == 0));
    if (over) return;
    const unsigned workers = pool->Size();
    // Each vertex is projected once, not once per triangle that uses it (about six on a closed
    // mesh), in double precision; a depth of 0 marks a vertex behind the camera.
    projected.resize(vertexCount * 3);
    const unsigned vertexSlices = vertexCount > 65536 ? workers : 1;
    pool->Run(vertexSlices, [&](unsigned k) {
        Project(positions, vertexCount * k / vertexSlices, vertexCount * (k + 1) / vertexSlices, projected.data());
    });
    setups.resize(workers);
    for (std::size_t c0 = 0; c0 < triangleCount && !over; c0 += kChunk) {
        const std::size_t c1 = std::min(triangleCount, c0 + kChunk);
        const unsigned slices = c1 - c0 > 4096 ? workers : 1;
        pool->Run(slices, [&](unsigned k) {
            setups[k].Clear();
            SetupSlice(positions, projected.data(), vertexCount, indices, c0 + (c1 - c0) * k / slices,
                       c0 + (c1 - c0) * (k + 1) / slices, base, cornerNormals, &setups[k]);
        });
        std::vector<const Bands*> lists;
        for (unsigned k = 0; k < slices; ++k) lists.push_back(&setups[k]);
        RasterBands(lists);
    }
}

void Canvas::Prepare(const float* positions, std::size_t vertexCount, const uint32_t* indices,
                     std::size_t triangleCount, const Color& color, const float* cornerNormals, Prepared* out) const {
    assert((positions || vertexCount == 0) && (indices || triangleCount == 0));
    out->screen.resize(vertexCount * 3);
    Project(positions, 0, vertexCount, out->screen.data());
    SetupSlice(positions, out->screen.data(), vertexCount, indices, 0, triangleCount, color, cornerNormals,
               &out->triangles);
}

void Canvas::Draw(const Prepared* const* batches, std::size_t count) {
    if (over) return;
    std::vector<const Bands*> lists;
    // A batch never prepared has no bands (one cleared has them empty): it draws nothing.
    for (std::size_t i = 0; i < count; ++i)
        if (!batches[i]->triangles.reach.empty()) lists.push_back(&batches[i]->triangles);
    RasterBands(lists);
}

void Canvas::Rasterize(const Setup& s, int rowBegin, int rowEnd, uint64_t* testCount) {
    const float(*p)[3] = s.p;
    float area = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
    if (!(std::fabs(area) > 0) || !std::isfinite(area)) return;
    // Both windings are drawn: order the corners so the area is positive.
    int i1 = 1, i2 = 2;
    if (area < 0) std::swap(i1, i2), area = -area;
    const float* a = p[0];
    const float* b = p[i1];
    const float* c = p[i2];
    // Colours blended by the corners' weights (in screen space, as the depth is).
    const bool blended = s.packed[0] != s.packed[1] || s.packed[0] != s.packed[2];
    float channels[3][3] = {};
    if (blended)
        for (int k = 0; k < 3; ++k) {
            const uint32_t corner = s.packed[k == 0 ? 0 : k == 1 ? i1 : i2];
            for (int ch = 0; ch < 3; ++ch) channels[k][ch] = float((corner >> (8 * ch)) & 0xFF);
        }
    const float minX = std::min({a[0], b[0], c[0]}), maxX = std::max({a[0], b[0], c[0]});
    const int x0 = std::max(0, static_cast<int>(std::ceil(minX - 0.5f)));
    const int x1 = std::min(sampleWidth - 1, static_cast<int>(std::floor(maxX - 0.5f)));
    const int y0 = std::max(rowBegin, s.y0);
    const int y1 = std::min(rowEnd - 1, s.y1);
    if (x0 > x1 || y0 > y1) return;
    const float nearest = std::max({a[2], b[2], c[2]});

    // Edge e(x, y) = A x + B y + C, positive inside for the ordered corners; evaluated afresh at
    // each sample as A x + (B y + C), so that the two triangles of a shared edge get values of
    // exactly opposite sign.
    auto edge = [](const float* u, const float* v, float& A, float& B, float& C) {
        A = u[1] - v[1];
        B = v[0] - u[0];
        C = u[0] * v[1] - u[1] * v[0];
    };
    float A0, B0, C0, A1, B1, C1, A2, B2, C2;
    edge(b, c, A0, B0, C0);  // weight of a
    edge(c, a, A1, B1, C1);  // weight of b
    edge(a, b, A2, B2, C2);  // weight of c
    // Top-left rule: a sample exactly on an edge belongs to a top or left edge only, so triangles
    // that share an edge cover each of its samples once.
    auto topLeft = [](float A, float B) { return A > 0 || (A == 0 && B < 0); };
    const bool tl0 = topLeft(A0, B0), tl1 = topLeft(A1, B1), tl2 = topLeft(A2, B2);
    auto outside = [](float w, bool tl) { return w < 0 || (w == 0 && !tl); };
    const float inv = 1 / area;
    for (int ty = y0 / kTile; ty <= y1 / kTile; ++ty) {
        const int sy0 = std::max(y0, ty * kTile), sy1 = std::min(y1, ty * kTile + kTile - 1);
        for (int tx = x0 / kTile; tx <= x1 / kTile; ++tx) {
            const std::size_t tile = std::size_t(ty) * tilesX + tx;
            // Early depth rejection: every sample of the block is nearer than the whole triangle.
            if (tileFull[tile] && nearest <= tileFar[tile]) continue;
            const int sx0 = std::max(x0, tx * kTile), sx1 = std::min(x1, tx * kTile + kTile - 1);
            *testCount += uint64_t(sx1 - sx0 + 1) * uint64_t(sy1 - sy0 + 1);
            int newlyCovered = 0, written = 0;
            for (int y = sy0; y <= sy1; ++y) {
                const float fy = y + 0.5f;
                const float r0 = B0 * fy + C0, r1 = B1 * fy + C1, r2 = B2 * fy + C2;
                const std::size_t row = std::size_t(y) * sampleWidth;
                for (int x = sx0; x <= sx1; ++x) {
                    const float fx = x + 0.5f;
                    const float w0 = A0 * fx + r0, w1 = A1 * fx + r1, w2 = A2 * fx + r2;
                    if (outside(w0, tl0) || outside(w1, tl1) || outside(w2, tl2)) continue;
                    const float z = (w0 * a[2] + w1 * b[2] + w2 * c[2]) * inv;
                    float& stored = depth[row + x];
                    if (z > stored) {
                        newlyCovered += stored <= 0;
                        ++written;
                        stored = z;
                        uint32_t value = s.packed[0];
                        if (blended) {
                            value = 0;
                            for (int ch = 0; ch < 3; ++ch) {
                                const float mix =
                                    (w0 * channels[0][ch] + w1 * channels[1][ch] + w2 * channels[2][ch]) * inv;
                                value |= uint32_t(std::clamp(mix, 0.0f, 255.0f) + 0.5f) << (8 * ch);
                            }
                        }
                        color[row + x] = value;
                    }
                }
            }
            if (written == 0) continue;
            tileCovered[tile] = static_cast<uint8_t>(tileCovered[tile] + newlyCovered);
            const int bx1 = std::min(sampleWidth, tx * kTile + kTile), by1 = std::min(sampleHeight, ty * kTile + kTile);
            const int size = (bx1 - tx * kTile) * (by1 - ty * kTile);
            // A block's farthest depth is measured when it is first covered whole, and again when a
            // triangle redraws a good part of it; in between, draws only bring samples nearer, so
            // the value measured stays a safe bound.
            if (tileCovered[tile] == size && (!tileFull[tile] || 4 * written >= size)) {
                float farthest = INFINITY;
                for (int y = ty * kTile; y < by1; ++y)
                    for (int x = tx * kTile; x < bx1; ++x)
                        farthest = std::min(farthest, depth[std::size_t(y) * sampleWidth + x]);
                tileFull[tile] = 1;
                tileFar[tile] = farthest;
            }
        }
    }
}

Image Canvas::Resolve(const Color& background, float backgroundAlpha) const {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(std::size_t(width) * height * 4);
    const float total = float(samples * samples);
    const float bg[3] = {background.r * 255, background.g * 255, background.b * 255};
    const unsigned slices = std::min<unsigned>(pool->Size() * 4, static_cast<unsigned>(height));
    pool->Run(slices, [&](unsigned k) {
        const int yBegin = static_cast<int>(std::size_t(height) * k / slices);
        const int yEnd = static_cast<int>(std::size_t(height) * (k + 1) / slices);
        for (int y = yBegin; y < yEnd; ++y) {
            for (int x = 0; x < width; ++x) {
                float sum[3] = {0, 0, 0};
                int covered = 0;
                for (int sy = 0; sy < samples; ++sy) {
                    const std::size_t row = std::size_t(y * samples + sy) * sampleWidth + std::size_t(x) * samples;
                    for (int sx = 0; sx < samples; ++sx) {
                        if (depth[row + sx] <= 0) continue;
                        const uint32_t c = color[row + sx];
                        sum[0] += float(c & 0xFF), sum[1] += float((c >> 8) & 0xFF), sum[2] += float((c >> 16) & 0xFF);
                        ++covered;
                    }
                }
                uint8_t* out = &image.rgba[(std::size_t(y) * width + x) * 4];
                const float coverage = covered / total;
                const float alpha = coverage + (1 - coverage) * backgroundAlpha;
                for (int k2 = 0; k2 < 3; ++k2) {
                    // Over the background by coverage, then un-premultiplied by the result's alpha.
                    const float premultiplied = sum[k2] / total + (1 - coverage) * backgroundAlpha * bg[k2];
                    out[k2] = alpha > 0
                                  ? static_cast<uint8_t>(std::lround(std::clamp(premultiplied / alpha, 0.0f, 255.0f)))
                                  : 0;
                }
                out[3] = static_cast<uint8_t>(std::lround(alpha * 255));
            }
        }
    });
    return image;
}

std::size_t Canvas::CoveredSamples() const {
    std::size_t covered = 0;
    for (uint8_t n : tileCovered) covered += n;
    return covered;
}

}  // namespace render
