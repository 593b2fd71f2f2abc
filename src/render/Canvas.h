// A small software renderer: triangles in world space, a perspective camera, an inverse depth
// buffer, one directional light and supersampled anti-aliasing, resolved into an RGBA image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace render {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// Where floats lose what the view needs: the camera's frame and the framing of a box.
struct DVec3 {
    double x = 0, y = 0, z = 0;
};

struct Color {
    float r = 0, g = 0, b = 0;  // 0 .. 1
};

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, rows top first, alpha not premultiplied
};

struct Camera {
    DVec3 eye, forward, right, up;  // an orthonormal frame; the view looks along forward
    double tanHalfFov = 0.35;       // of the vertical field of view
    double aspect = 1;              // width / height
    double orthoHalfHeight = 0;     // above 0: an orthographic view this many units above the centre
    // The depth buffer holds depthUnit / depth, so that a scene of any size keeps its precision:
    // the views make it the distance to the scene's centre.
    double depthUnit = 1;
    // Corners nearer than this fraction of depthUnit count as behind the camera.
    double nearFraction = 1e-6;
};

// The perspective view of a three-quarter angle (from the front right and above, Z up) that
// frames the box [lo, hi] whole, for pictures of `aspect` = width / height; worked out in double
// precision, so that a box of any finite floats is framed.
Camera ThreeQuarterView(const Vec3& lo, const Vec3& hi, float aspect);

// An orthographic view along `forward` (with `right` and `up` completing an orthonormal frame)
// that frames the box [lo, hi] whole, the eye placed in front of it.
Camera OrthographicView(const Vec3& right, const Vec3& up, const Vec3& forward, const Vec3& lo, const Vec3& hi,
                        float aspect);

// The most samples a canvas holds (8 bytes each): a picture gets fewer samples a pixel rather
// than more memory.
inline constexpr std::size_t kMaxCanvasSamples = std::size_t(4096) * 4096;
// Samples per pixel along each axis for a `width` x `height` picture: `preferred`, or fewer
// (down to 1) to stay within kMaxCanvasSamples.
int SamplesFor(int width, int height, int preferred);

class Canvas {
public:
    // `samples` per pixel along each axis (the anti-aliasing), at least 1. `threads` draw (0:
    // the machine's, up to eight); the picture is the same bit for bit on every count.
    Canvas(int width, int height, int samples, const Camera& camera, unsigned threads = 0);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Draws `triangleCount` triangles of `indices` into `positions` (x, y, z each) in one colour,
    // lit by a light over the viewer's shoulder, both sides shaded. Indices must lie below
    // `vertexCount`; triangles that reach behind the camera are left out. With `cornerNormals`
    // (three x, y, z normals per triangle, in corner order) each corner is lit by its own normal
    // and the shade blended across the triangle (smooth shading); a corner normal of no length
    // or not finite takes the triangle's own. Without them each triangle is lit flat.
    void DrawTriangles(const float* positions, std::size_t vertexCount, const uint32_t* indices,
                       std::size_t triangleCount, const Color& color, const float* cornerNormals = nullptr);

    // Triangles set up for drawing (projected, culled, shaded): what DrawTriangles does first.
    class Prepared;
    // Sets up triangles as DrawTriangles would draw them. Safe to call on several threads at
    // once, each with its own `out`, for pieces of a scene read in parallel.
    void Prepare(const float* positions, std::size_t vertexCount, const uint32_t* indices, std::size_t triangleCount,
                 const Color& color, const float* cornerNormals, Prepared* out) const;
    // Draws prepared batches in their order: the same picture as DrawTriangles of each in turn.
    // A batch never prepared, or cleared, draws nothing.
    void Draw(const Prepared* const* batches, std::size_t count);

    // Bounds the work: once `sampleTests` samples have been tested against triangles (after
    // the early depth rejection, which skips blocks of samples that are nearer than a triangle),
    // nothing more is drawn and OverBudget() says so. 0, the default: no bound.
    void SetWorkBudget(uint64_t sampleTests);
    bool OverBudget() const;
    uint64_t SampleTests() const;
    // The budget that lets a picture's samples be covered `depth` times over on average, plus a
    // floor for small pictures.
    static uint64_t BudgetFor(std::size_t samples, uint64_t depth = 256);

    // Averages the samples: covered samples give the colour, the share covered gives alpha;
    // with `background` alpha 1 the picture is opaque on that colour.
    Image Resolve(const Color& background, float backgroundAlpha) const;

    // Samples covered so far: none means a blank picture.
    std::size_t CoveredSamples() const;

private:
    // A triangle ready for the bands: its corners on the sample grid with their depths, its colour.
    struct Setup {
        float p[3][3];
        uint32_t packed[3];  // each corner's colour; equal ones fill the triangle in one colour
        int y0, y1;          // the sample rows it may cover
    };
    struct Pool;
    // Triangles set up, and per band of rows the ones that reach it, by their place.
    struct Bands {
        std::vector<Setup> all;
        std::vector<std::vector<uint32_t>> reach;
        void Clear() {
            all.clear();
            for (auto& band : reach) band.clear();
        }
    };
    unsigned BandOf(int row) const;
    void Project(const float* positions, std::size_t v0, std::size_t v1, float* out) const;
    void SetupSlice(const float* positions, const float* screen, std::size_t vertexCount, const uint32_t* indices,
                    std::size_t t0, std::size_t t1, const Color& color, const float* cornerNormals, Bands* out) const;
    void RasterBands(const std::vector<const Bands*>& lists);
    void Rasterize(const Setup& t, int rowBegin, int rowEnd, uint64_t* tests);

    int width, height, samples, sampleWidth, sampleHeight, tilesX, tilesY;
    Camera camera;
    DVec3 light, fill;
    std::vector<float> depth;          // depthUnit / distance along the view; 0 where nothing is drawn
    std::vector<uint32_t> color;       // packed r | g << 8 | b << 16
    std::vector<float> tileFar;        // per 8 x 8 samples: at most the farthest depth in it, 0 while any is empty
    std::vector<uint8_t> tileFull;     // per tile: whether every sample is covered
    std::vector<uint8_t> tileCovered;  // per tile: how many of its samples are
    std::vector<float> projected;      // screen x, y and depth of the vertices being drawn
    std::vector<Bands> setups;         // per thread, the triangles it set up
    unsigned bands = 1;
    std::unique_ptr<Pool> pool;
    uint64_t budget = 0;
    uint64_t tests = 0;
    bool over = false;

public:
    class Prepared {
    public:
        // Empties it, keeping its buffers for the next Prepare.
        void Clear() { triangles.Clear(); }

    private:
        friend class Canvas;
        Bands triangles;
        std::vector<float> screen;
    };
};

}  // namespace render
