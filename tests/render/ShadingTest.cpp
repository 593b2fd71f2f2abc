// Smooth shading: corner normals from smoothing groups, and triangles lit by their corners'
// normals with the shade blended across them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "render/Canvas.h"
#include "render/CornerNormals.h"

namespace {

using render::Canvas;
using render::Color;
using render::Image;

// Two faces meeting at a right angle along the edge from vertex 0 to 1: one in the z = 0 plane,
// one in the x = 0 plane.
const float kFold[] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1};
const uint32_t kFoldFaces[] = {0, 2, 1, 0, 1, 3};

TEST(Shading, SmoothingGroupsSmoothOnlyWhereFacesShareABit) {
    struct Case {
        uint32_t groups[2];
        bool smooth;
    };
    for (const Case& c : {Case{{1, 1}, true}, Case{{3, 6}, true}, Case{{1, 2}, false}, Case{{0, 0}, false}}) {
        SCOPED_TRACE(::testing::Message() << c.groups[0] << " " << c.groups[1]);
        const std::vector<float> n = render::SmoothingGroupNormals(kFold, 4, kFoldFaces, c.groups, 2);
        ASSERT_EQ(n.size(), 18u);
        // Face 0's corner at vertex 0 (on the shared edge) and at vertex 2 (its own).
        const float* shared = &n[0];
        const float* own = &n[3];
        const float half = float(std::sqrt(0.5));
        if (c.smooth) {
            EXPECT_NEAR(shared[0], half, 1e-6f);  // the faces' normals (0, 0, 1) and (1, 0, 0), summed
            EXPECT_NEAR(shared[2], half, 1e-6f);
        } else {
            EXPECT_NEAR(shared[0], 0, 1e-6f);
            EXPECT_NEAR(shared[2], 1, 1e-6f);
        }
        // A corner no other face touches keeps its face's normal either way.
        EXPECT_NEAR(own[2], 1, 1e-6f);
        EXPECT_NEAR(own[0], 0, 1e-6f);
    }
}

render::Camera Straight() {
    render::Camera c;
    c.eye = {0, 0, 0};
    c.forward = {0, 1, 0};
    c.right = {1, 0, 0};
    c.up = {0, 0, 1};
    c.tanHalfFov = 1;
    return c;
}

// The distinct colours of the picture's covered pixels.
std::set<uint32_t> Colours(const Image& image) {
    std::set<uint32_t> colours;
    for (std::size_t p = 0; p < image.rgba.size(); p += 4)
        if (image.rgba[p + 3] == 255)
            colours.insert(uint32_t(image.rgba[p]) | uint32_t(image.rgba[p + 1]) << 8 |
                           uint32_t(image.rgba[p + 2]) << 16);
    return colours;
}

TEST(Shading, CornerNormalsBlendTheShadeAcrossATriangle) {
    // A square facing the camera, its left corners' normals turned left, its right ones right.
    const float square[] = {-0.5f, 2, -0.5f, 0.5f, 2, -0.5f, 0.5f, 2, 0.5f, -0.5f, 2, 0.5f};
    const uint32_t faces[] = {0, 1, 2, 0, 2, 3};
    const float l[3] = {-0.8f, -0.6f, 0}, r[3] = {0.8f, -0.6f, 0};
    float normals[18];
    const float* corners[6] = {l, r, r, l, r, l};
    for (int k = 0; k < 6; ++k)
        for (int a = 0; a < 3; ++a) normals[3 * k + a] = corners[k][a];
    const Color clay{0.8f, 0.77f, 0.72f};

    Canvas flat(64, 64, 1, Straight());
    flat.DrawTriangles(square, 4, faces, 2, clay);
    EXPECT_EQ(Colours(flat.Resolve({}, 0)).size(), 1u);

    Canvas smooth(64, 64, 1, Straight());
    smooth.DrawTriangles(square, 4, faces, 2, clay, normals);
    const Image picture = smooth.Resolve({}, 0);
    EXPECT_GT(Colours(picture).size(), 10u);
    // Left and right halves differ; rows along one column do not (the normals vary across only).
    auto at = [&](int x, int y) { return picture.rgba[(std::size_t(y) * 64 + x) * 4]; };
    EXPECT_NE(at(26, 32), at(38, 32));
    EXPECT_EQ(at(26, 27), at(26, 37));

    // Normals of no length, or not finite, shade as the flat triangle does.
    float broken[18] = {};
    broken[3] = std::nanf("");
    Canvas fallback(64, 64, 1, Straight());
    fallback.DrawTriangles(square, 4, faces, 2, clay, broken);
    EXPECT_EQ(fallback.Resolve({}, 0).rgba, flat.Resolve({}, 0).rgba);
}

}  // namespace
