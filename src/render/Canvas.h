// A small software renderer: triangles in world space, a perspective camera, an inverse depth
// buffer, one directional light and supersampled anti-aliasing, resolved into an RGBA image.
#pragma once

#include <cstdint>
#include <vector>

namespace render {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct Color {
    float r = 0, g = 0, b = 0;  // 0 .. 1
};

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, rows top first, alpha not premultiplied
};

struct Camera {
    Vec3 eye, forward, right, up;  // an orthonormal frame; the view looks along forward
    float tanHalfFov = 0.35f;      // of the vertical field of view
    float aspect = 1;              // width / height
    float orthoHalfHeight = 0;     // above 0: an orthographic view this many units above the centre
};

// The perspective view of a three-quarter angle (from the front right and above, Z up) that
// frames the box [lo, hi] whole, for pictures of `aspect` = width / height.
Camera ThreeQuarterView(const Vec3& lo, const Vec3& hi, float aspect);

// An orthographic view along `forward` (with `right` and `up` completing an orthonormal frame)
// that frames the box [lo, hi] whole, the eye placed in front of it.
Camera OrthographicView(const Vec3& right, const Vec3& up, const Vec3& forward, const Vec3& lo, const Vec3& hi,
                        float aspect);

class Canvas {
public:
    // `samples` per pixel along each axis (the anti-aliasing), at least 1.
    Canvas(int width, int height, int samples, const Camera& camera);

    // Draws `triangleCount` triangles of `indices` into `positions` (x, y, z each) in one colour,
    // lit by a light over the viewer's shoulder, both sides shaded. Indices must lie below
    // `vertexCount`; triangles that reach behind the camera are left out. With `cornerNormals`
    // (three x, y, z normals per triangle, in corner order) each corner is lit by its own normal
    // and the shade blended across the triangle (smooth shading); a corner normal of no length
    // or not finite takes the triangle's own. Without them each triangle is lit flat.
    void DrawTriangles(const float* positions, std::size_t vertexCount, const uint32_t* indices,
                       std::size_t triangleCount, const Color& color, const float* cornerNormals = nullptr);

    // Averages the samples: covered samples give the colour, the share covered gives alpha;
    // with `background` alpha 1 the picture is opaque on that colour.
    Image Resolve(const Color& background, float backgroundAlpha) const;

private:
    // `packed` holds each corner's colour; equal ones fill the triangle in one colour.
    void Rasterize(const float (*screen)[3], const uint32_t packed[3]);
    bool CoversASample(const float (*screen)[3]) const;

    int width, height, samples, sampleWidth, sampleHeight;
    Camera camera;
    Vec3 light, fill;
    std::vector<float> depth;      // 1 / distance along the view; 0 where nothing is drawn
    std::vector<uint32_t> color;   // packed r | g << 8 | b << 16
    std::vector<float> projected;  // screen x, y and 1 / depth of the vertices being drawn
};

}  // namespace render
