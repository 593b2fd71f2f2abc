// Canvas: edge-function rasterisation with the top-left rule at sample centres.
#include "render/Canvas.h"

#include <cassert>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace render {
namespace {

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Scale(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 Normalize(Vec3 a) {
    float l = std::sqrt(Dot(a, a));
    return l > 0 ? Scale(a, 1 / l) : Vec3{0, 0, 1};
}

// Nearer than this fraction of the unit distance, a corner counts as behind the camera.
constexpr float kNear = 1e-6f;
constexpr float kAmbient = 0.22f;
constexpr float kFill = 0.25f;

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

Camera ThreeQuarterView(const Vec3& lo, const Vec3& hi, float aspect) {
    Camera c;
    c.aspect = aspect > 0 ? aspect : 1;
    const Vec3 center = Scale(Vec3{lo.x + hi.x, lo.y + hi.y, lo.z + hi.z}, 0.5f);
    const Vec3 half = Scale(Sub(hi, lo), 0.5f);
    float radius = std::sqrt(Dot(half, half));
    if (!(radius > 0) || !std::isfinite(radius)) radius = 1;
    // From the front (-Y) right (+X), above: azimuth 45 degrees, elevation about 30.
    const Vec3 toEye = Normalize(Vec3{1, -1, 0.8f});
    c.forward = Scale(toEye, -1);
    c.right = Normalize(Cross(c.forward, Vec3{0, 0, 1}));
    c.up = Cross(c.right, c.forward);
    // The nearest distance at which every corner of the box lies inside both fields of view:
    // corner offset o is seen at depth D + forward.o, so D >= |side.o| / tan - forward.o.
    const float tanX = c.tanHalfFov * c.aspect, tanY = c.tanHalfFov;
    float distance = radius * 0.1f;
    for (int i = 0; i < 8; ++i) {
        const Vec3 o{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
        const float depth = Dot(c.forward, o);
        distance = std::max({distance, std::fabs(Dot(c.right, o)) / tanX - depth,
                             std::fabs(Dot(c.up, o)) / tanY - depth, radius * 1.01f});
    }
    distance *= 1.06f;
    c.eye = {center.x + toEye.x * distance, center.y + toEye.y * distance, center.z + toEye.z * distance};
    return c;
}

Camera OrthographicView(const Vec3& right, const Vec3& up, const Vec3& forward, const Vec3& lo, const Vec3& hi,
                        float aspect) {
    Camera c;
    c.aspect = aspect > 0 ? aspect : 1;
    c.right = Normalize(right), c.up = Normalize(up), c.forward = Normalize(forward);
    const Vec3 center = Scale(Vec3{lo.x + hi.x, lo.y + hi.y, lo.z + hi.z}, 0.5f);
    const Vec3 half = Scale(Sub(hi, lo), 0.5f);
    float radius = std::sqrt(Dot(half, half));
    if (!(radius > 0) || !std::isfinite(radius)) radius = 1;
    float halfHeight = 0;
    for (int i = 0; i < 8; ++i) {
        const Vec3 o{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
        halfHeight = std::max({halfHeight, std::fabs(Dot(c.right, o)) / c.aspect, std::fabs(Dot(c.up, o))});
    }
    c.orthoHalfHeight = (halfHeight > 0 ? halfHeight : radius) * 1.06f;
    // Far enough in front that every corner has a positive depth.
    c.eye = Sub(center, Scale(c.forward, 2 * radius + 1));
    return c;
}

Canvas::Canvas(int w, int h, int s, const Camera& cam)
    : width(std::max(1, w)), height(std::max(1, h)), samples(std::max(1, s)), camera(cam) {
    sampleWidth = width * samples;
    sampleHeight = height * samples;
    depth.assign(std::size_t(sampleWidth) * sampleHeight, 0.0f);
    color.assign(depth.size(), 0);
    // Over the viewer's right shoulder and above.
    light = Normalize(Sub(Scale(camera.up, 0.8f), Sub(Scale(camera.forward, 1.0f), Scale(camera.right, 0.5f))));
    // A weaker light from the left, so sides turned from the key light keep their form.
    fill = Normalize(Sub(Scale(camera.right, -1.0f), Scale(camera.forward, 0.3f)));
}

void Canvas::DrawTriangles(const float* positions, std::size_t vertexCount, const uint32_t* indices,
                           std::size_t triangleCount, const Color& base, const float* cornerNormals) {
    assert((positions || vertexCount == 0) && (indices || triangleCount == 0));
    const bool ortho = camera.orthoHalfHeight > 0;
    const float halfHeight = ortho ? camera.orthoHalfHeight : camera.tanHalfFov;
    const float sx = 0.5f * sampleWidth / (halfHeight * camera.aspect);
    const float sy = 0.5f * sampleHeight / halfHeight;
    // Each vertex is projected once, not once per triangle that uses it (about six on a closed
    // mesh); a depth of 0 marks a vertex behind the camera.
    projected.resize(vertexCount * 3);
    for (std::size_t v = 0; v < vertexCount; ++v) {
        const Vec3 d = Sub(Vec3{positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]}, camera.eye);
        const float z = Dot(d, camera.forward);
        float* out = &projected[3 * v];
        if (!(z > kNear)) {
            out[0] = out[1] = out[2] = 0;
            continue;
        }
        const float w = 1 / z;
        // Depth is 1 / z either way; only a perspective view divides the position by it.
        const float scale = ortho ? 1 : w;
        out[0] = 0.5f * sampleWidth + Dot(d, camera.right) * scale * sx;
        out[1] = 0.5f * sampleHeight - Dot(d, camera.up) * scale * sy;
        out[2] = w;
    }
    for (std::size_t t = 0; t < triangleCount; ++t) {
        float screen[3][3];
        bool visible = true;
        for (int c = 0; c < 3 && visible; ++c) {
            const uint32_t v = indices[3 * t + c];
            visible = v < vertexCount && projected[3 * std::size_t(v) + 2] > 0;
            if (visible) std::memcpy(screen[c], &projected[3 * std::size_t(v)], 12);
        }
        if (!visible || !CoversASample(screen)) continue;
        Vec3 world[3];
        for (int c = 0; c < 3; ++c) {
            const float* p = positions + 3 * std::size_t(indices[3 * t + c]);
            world[c] = {p[0], p[1], p[2]};
        }
        const Vec3 n = Normalize(Cross(Sub(world[1], world[0]), Sub(world[2], world[0])));
        auto shaded = [&](Vec3 normal) {
            const float shade = kAmbient + (1 - kAmbient - kFill) * std::fabs(Dot(normal, light)) +
                                kFill * std::fabs(Dot(normal, fill));
            return uint32_t(ToByte(base.r * shade)) | uint32_t(ToByte(base.g * shade)) << 8 |
                   uint32_t(ToByte(base.b * shade)) << 16;
        };
        uint32_t packed[3];
        packed[0] = packed[1] = packed[2] = shaded(n);
        for (int c = 0; cornerNormals && c < 3; ++c) {
            const float* cn = cornerNormals + 9 * t + 3 * c;
            const Vec3 corner{cn[0], cn[1], cn[2]};
            const float length = std::sqrt(Dot(corner, corner));
            if (length > 0 && std::isfinite(length)) packed[c] = shaded(Scale(corner, 1 / length));
        }
        Rasterize(screen, packed);
    }
}

// Whether the triangle's box holds a sample centre inside the picture: most triangles of a big
// mesh are far smaller than a sample, and this test spares them the shading.
bool Canvas::CoversASample(const float (*p)[3]) const {
    const float minX = std::min({p[0][0], p[1][0], p[2][0]}), maxX = std::max({p[0][0], p[1][0], p[2][0]});
    const float minY = std::min({p[0][1], p[1][1], p[2][1]}), maxY = std::max({p[0][1], p[1][1], p[2][1]});
    const float x0 = std::max(0.0f, std::ceil(minX - 0.5f)),
                x1 = std::min(float(sampleWidth - 1), std::floor(maxX - 0.5f));
    const float y0 = std::max(0.0f, std::ceil(minY - 0.5f)),
                y1 = std::min(float(sampleHeight - 1), std::floor(maxY - 0.5f));
    return x0 <= x1 && y0 <= y1;
}

void Canvas::Rasterize(const float (*p)[3], const uint32_t packed[3]) {
    float area = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
    if (!(std::fabs(area) > 0) || !std::isfinite(area)) return;
    // Both windings are drawn: order the corners so the area is positive.
    int i1 = 1, i2 = 2;
    if (area < 0) std::swap(i1, i2), area = -area;
    const float* a = p[0];
    const float* b = p[i1];
    const float* c = p[i2];
    // Colours blended by the corners' weights (in screen space, as the depth is).
    const bool blended = packed[0] != packed[1] || packed[0] != packed[2];
    float channels[3][3];
    for (int k = 0; k < 3; ++k) {
        const uint32_t corner = packed[k == 0 ? 0 : k == 1 ? i1 : i2];
        for (int ch = 0; ch < 3; ++ch) channels[k][ch] = float((corner >> (8 * ch)) & 0xFF);
    }
    const float minX = std::min({a[0], b[0], c[0]}), maxX = std::max({a[0], b[0], c[0]});
    const float minY = std::min({a[1], b[1], c[1]}), maxY = std::max({a[1], b[1], c[1]});
    if (maxX < 0 || maxY < 0 || minX >= sampleWidth || minY >= sampleHeight) return;
    const int x0 = std::max(0, static_cast<int>(std::ceil(minX - 0.5f)));
    const int x1 = std::min(sampleWidth - 1, static_cast<int>(std::floor(maxX - 0.5f)));
    const int y0 = std::max(0, static_cast<int>(std::ceil(minY - 0.5f)));
    const int y1 = std::min(sampleHeight - 1, static_cast<int>(std::floor(maxY - 0.5f)));
    if (x0 > x1 || y0 > y1) return;

    // Edge e(x, y) = A x + B y + C, positive inside for the ordered corners.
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
    for (int y = y0; y <= y1; ++y) {
        const float fy = y + 0.5f;
        float w0 = A0 * (x0 + 0.5f) + B0 * fy + C0;
        float w1 = A1 * (x0 + 0.5f) + B1 * fy + C1;
        float w2 = A2 * (x0 + 0.5f) + B2 * fy + C2;
        std::size_t row = std::size_t(y) * sampleWidth;
        for (int x = x0; x <= x1; ++x, w0 += A0, w1 += A1, w2 += A2) {
            if (outside(w0, tl0) || outside(w1, tl1) || outside(w2, tl2)) continue;
            const float z = (w0 * a[2] + w1 * b[2] + w2 * c[2]) * inv;
            float& stored = depth[row + x];
            if (z > stored) {
                stored = z;
                uint32_t value = packed[0];
                if (blended) {
                    value = 0;
                    for (int ch = 0; ch < 3; ++ch) {
                        const float mix = (w0 * channels[0][ch] + w1 * channels[1][ch] + w2 * channels[2][ch]) * inv;
                        value |= uint32_t(std::lround(std::clamp(mix, 0.0f, 255.0f))) << (8 * ch);
                    }
                }
                color[row + x] = value;
            }
        }
    }
}

void Canvas::DrawBox(const Vec3& lo, const Vec3& hi, const Color& base) {
    float corners[8][3];
    for (int i = 0; i < 8; ++i) {
        corners[i][0] = (i & 1) ? hi.x : lo.x;
        corners[i][1] = (i & 2) ? hi.y : lo.y;
        corners[i][2] = (i & 4) ? hi.z : lo.z;
    }
    static const uint32_t faces[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                       2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    DrawTriangles(&corners[0][0], 8, faces, 12, base);
}

Image Canvas::Resolve(const Color& background, float backgroundAlpha) const {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(std::size_t(width) * height * 4);
    const float total = float(samples * samples);
    const float bg[3] = {background.r * 255, background.g * 255, background.b * 255};
    for (int y = 0; y < height; ++y) {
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
            for (int k = 0; k < 3; ++k) {
                // Over the background by coverage, then un-premultiplied by the result's alpha.
                const float premultiplied = sum[k] / total + (1 - coverage) * backgroundAlpha * bg[k];
                out[k] =
                    alpha > 0 ? static_cast<uint8_t>(std::lround(std::clamp(premultiplied / alpha, 0.0f, 255.0f))) : 0;
            }
            out[3] = static_cast<uint8_t>(std::lround(alpha * 255));
        }
    }
    return image;
}

std::size_t Canvas::CoveredSamples() const {
    return static_cast<std::size_t>(std::count_if(depth.begin(), depth.end(), [](float z) { return z > 0; }));
}

}  // namespace render
