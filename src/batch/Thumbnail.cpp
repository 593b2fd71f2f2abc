// MakeThumbnail: the table's boxes (or the measured vertices) frame a three-quarter view; the
// voxels are read and set up on several threads a window at a time and drawn in file order.
#include "batch/Thumbnail.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <thread>
#include <vector>

#include "convert/PendingOutput.h"
#include "convert/WorkerThreads.h"
#include "meshfile/FaceVarying.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"
#include "render/Canvas.h"
#include "render/PngFile.h"

using meshfile::CheckFaceVarying;
using meshfile::FaceVaryingPair;
using meshfile::FaceVaryingView;
using meshfile::MeshBox;
using meshfile::MeshChannel;
using meshfile::MeshVoxel;
using meshfile::VOXEL_FLAG_GEOMETRY;
using meshfile::VOXEL_FLAG_PREVIEW;
using meshfile::VoxelMeshFile;

namespace batch {
namespace {

// The clay colour of a thumbnail.
constexpr render::Color kSurface{0.80f, 0.77f, 0.72f};
// A voxel of more faces is drawn on its own rather than set up beside others, so that what is
// held at once stays bounded.
constexpr uint32_t kMostFacesPrepared = 1u << 18;

bool FiniteBox(const MeshBox& b) {
    return std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.minZ) && std::isfinite(b.maxX) &&
           std::isfinite(b.maxY) && std::isfinite(b.maxZ) && b.minX <= b.maxX && b.minY <= b.maxY && b.minZ <= b.maxZ;
}

// The voxel's vertices and faces when both are whole and 12 bytes an element.
struct VoxelGeometry {
    const float* positions = nullptr;
    uint32_t vertexCount = 0;
    const uint32_t* faces = nullptr;
    uint32_t faceCount = 0;
};

bool GeometryOf(MeshVoxel* voxel, VoxelGeometry* out) {
    const MeshChannel* v = voxel->GetChannel(0);
    const MeshChannel* f = voxel->GetChannel(1);
    if (!v || !f || v->elementSize != 12 || f->elementSize != 12 || !v->IsComplete() || !f->IsComplete()) return false;
    out->positions = static_cast<const float*>(v->GetData());
    out->vertexCount = v->GetElementCount(12);
    out->faces = static_cast<const uint32_t*>(f->GetData());
    out->faceCount = f->GetElementCount(12);
    return out->positions && out->faces;
}

// The voxel's stored normals, three per face in corner order, or empty to draw it flat; a normal
// pair that does not fit the voxel gives `problem`.
std::vector<float> StoredNormals(const MeshVoxel& voxel, uint32_t faceCount, std::string* problem) {
    const FaceVaryingView view = CheckFaceVarying(voxel, FaceVaryingPair::Normals());
    *problem = view.problem;
    if (!view.problem.empty() || !view.Usable() || view.faceCount != faceCount) return {};
    std::vector<float> normals(std::size_t(faceCount) * 9);
    for (uint32_t f = 0; f < faceCount; ++f) {
        uint32_t corner[3];
        view.Corners(f, corner);
        for (int c = 0; c < 3; ++c)
            std::memcpy(&normals[9 * std::size_t(f) + 3 * c], view.ValueBytes() + std::size_t(corner[c]) * 12, 12);
    }
    return normals;
}

// The box of the finite vertices of the chosen voxels: the file's table boxes are not trusted.
bool MeasureBox(VoxelMeshFile& reader, uint32_t wanted, render::Vec3* lo, render::Vec3* hi) {
    bool any = false;
    for (int32_t i = 0; i < reader.GetNumVoxels(); ++i) {
        if (!(reader.GetVoxelFlags(i) & wanted)) continue;
        MeshVoxel* voxel = reader.GetVoxel(i);
        VoxelGeometry g;
        if (voxel && GeometryOf(voxel, &g)) {
            for (uint32_t k = 0; k < g.vertexCount; ++k) {
                const float* p = g.positions + 3 * std::size_t(k);
                if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
                if (!any) *lo = *hi = {p[0], p[1], p[2]};
                any = true;
                lo->x = std::min(lo->x, p[0]), lo->y = std::min(lo->y, p[1]), lo->z = std::min(lo->z, p[2]);
                hi->x = std::max(hi->x, p[0]), hi->y = std::max(hi->y, p[1]), hi->z = std::max(hi->z, p[2]);
            }
        }
        if (voxel) reader.ReleaseVoxel(voxel);
    }
    return any;
}

bool DrawThumbnail(const std::string& in, const std::string& picture, int size, bool geometry, bool replace,
                   ThumbnailStats* stats, std::string* error, std::string* errorFile, convert::Progress* progress,
                   unsigned threads) {
    const uint32_t wanted = geometry ? VOXEL_FLAG_GEOMETRY : VOXEL_FLAG_PREVIEW;
    const char* nothing = geometry ? "the file has no geometry to draw"
                                   : "the file has no preview to draw (--geometry draws the whole mesh)";
    *errorFile = in;
    VoxelMeshFile reader;
    if (!reader.Open(in.c_str())) {
        *error = reader.GetOpenErrorText();
        return false;
    }
    // Only the vertices, the faces and (for the geometry) the normals are drawn: the other
    // channels' data is sought past.
    const FaceVaryingPair normalPair = FaceVaryingPair::Normals();
    std::vector<uint16_t> loaded{0, 1};
    if (geometry) {
        loaded.push_back(static_cast<uint16_t>(normalPair.valueChannel));
        loaded.push_back(static_cast<uint16_t>(normalPair.cornerChannel));
    }
    reader.SetLoadedChannels(loaded);
    convert::PendingOutput pending;
    if (!pending.Begin(picture, replace, error)) {
        reader.Close();
        *errorFile = picture;
        return false;
    }
    // The table's boxes frame the view when they are sound; otherwise the vertices are measured.
    MeshBox box;
    bool haveBox = false;
    for (int32_t i = 0; i < reader.GetNumVoxels(); ++i) {
        if (!(reader.GetVoxelFlags(i) & wanted)) continue;
        MeshBox b;
        reader.GetVoxelBBox(b, i);
        if (!FiniteBox(b)) {
            haveBox = false;
            break;
        }
        box.Include(b);
        haveBox = true;
    }
    render::Vec3 lo{box.minX, box.minY, box.minZ}, hi{box.maxX, box.maxY, box.maxZ};
    if (!haveBox && !MeasureBox(reader, wanted, &lo, &hi)) {
        reader.Close();
        *error = nothing;
        return false;
    }

    // Nine samples a pixel; four for big pictures, where pixels are small anyway, and one for the
    // biggest, whose samples would take more memory than the renderer allows.
    const int samples = render::SamplesFor(size, size, size <= 1024 ? 3 : 2);
    render::Canvas canvas(size, size, samples, render::ThreeQuarterView(lo, hi, 1.0f), threads);
    const std::size_t sampleCount = std::size_t(size) * size * samples * samples;
    canvas.SetWorkBudget(render::Canvas::BudgetFor(sampleCount));
    // Voxels are read and set up on several threads, each with a reader of its own, a window at a
    // time, then drawn in file order: the picture is that of drawing them one after another.
    std::vector<int32_t> chosen;
    for (int32_t i = 0; i < reader.GetNumVoxels(); ++i)
        if (reader.GetVoxelFlags(i) & wanted) chosen.push_back(i);
    const unsigned workers = threads > 0 ? threads : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    // Up to seven more readers: past eight, more threads only compete for the disk and memory.
    VoxelMeshFile extra[7];
    std::vector<VoxelMeshFile*> readers;
    for (unsigned k = 1; k < workers && k <= 7 && chosen.size() > 1; ++k) {
        VoxelMeshFile& more = extra[k - 1];
        if (!more.Open(in.c_str())) break;
        more.SetLoadedChannels(loaded);
        readers.push_back(&more);
    }
    const std::size_t window = 2 * (readers.size() + 1);
    std::vector<render::Canvas::Prepared> prepared(window);
    std::vector<uint64_t> drawn(window);
    std::vector<std::string> problems(window);
    std::vector<std::vector<float>> normals(window);
    uint64_t faces = 0;
    for (std::size_t w0 = 0; w0 < chosen.size() && !canvas.OverBudget(); w0 += window) {
        const std::size_t n = std::min(window, chosen.size() - w0);
        std::atomic<std::size_t> next{0};
        // Voxels too big to hold set up beside others are drawn on their own, in order.
        std::vector<char> alone(n, 0);
        auto work = [&](VoxelMeshFile& from) {
            for (std::size_t i; (i = next.fetch_add(1)) < n;) {
                drawn[i] = 0;
                problems[i].clear();
                // The batches keep their buffers from one window to the next.
                prepared[i].Clear();
                MeshVoxel* voxel = from.GetVoxel(chosen[w0 + i]);
                VoxelGeometry g;
                if (voxel && GeometryOf(voxel, &g)) {
                    // Geometry voxels are shaded by their stored normals where they have them; the
                    // preview holds positions and faces only.
                    if (g.faceCount > kMostFacesPrepared) {
                        alone[i] = 1;
                    } else {
                        normals[i] = geometry ? StoredNormals(*voxel, g.faceCount, &problems[i]) : std::vector<float>();
                        const float* smooth = normals[i].empty() ? nullptr : normals[i].data();
                        canvas.Prepare(g.positions, g.vertexCount, g.faces, g.faceCount, kSurface, smooth,
                                       &prepared[i]);
                        normals[i].clear();
                    }
                    drawn[i] = g.faceCount;
                }
                if (voxel) from.ReleaseVoxel(voxel);
            }
        };
        // What a reader's thread throws (running out of memory) comes back here.
        convert::OnThreads(static_cast<unsigned>(readers.size()) + 1,
                           [&](unsigned k) { work(k == 0 ? reader : *readers[k - 1]); });
        std::vector<const render::Canvas::Prepared*> batch;
        for (std::size_t i = 0; i < n; ++i) {
            if (alone[i]) {
                canvas.Draw(batch.data(), batch.size());
                batch.clear();
                MeshVoxel* voxel = reader.GetVoxel(chosen[w0 + i]);
                VoxelGeometry g;
                if (voxel && GeometryOf(voxel, &g)) {
                    const std::vector<float> smooth =
                        geometry ? StoredNormals(*voxel, g.faceCount, &problems[i]) : std::vector<float>();
                    canvas.DrawTriangles(g.positions, g.vertexCount, g.faces, g.faceCount, kSurface,
                                         smooth.empty() ? nullptr : smooth.data());
                }
                if (voxel) reader.ReleaseVoxel(voxel);
            } else {
                batch.push_back(&prepared[i]);
            }
            faces += drawn[i];
            if (!problems[i].empty() && stats)
                stats->warnings.push_back("voxel " + std::to_string(chosen[w0 + i]) + " " + problems[i] +
                                          " (drawn flat)");
        }
        canvas.Draw(batch.data(), batch.size());
        if (progress) progress->Report("drawing", w0 + n, chosen.size());
    }
    for (VoxelMeshFile* more : readers) more->Close();
    reader.Close();
    if (faces == 0) {
        *error = nothing;
        return false;
    }
    // A picture that would be blank, or whose faces would take out of proportion to draw, is
    // refused rather than written.
    if (canvas.OverBudget()) {
        *error = "its faces overlap too deeply to draw at this size (past " +
                 std::to_string(render::Canvas::BudgetFor(sampleCount)) + " sample tests)";
        return false;
    }
    if (canvas.CoveredSamples() == 0) {
        *error = "nothing of it covers a pixel at this size: its faces are degenerate (no area) or too thin to draw";
        return false;
    }
    const render::Image image = canvas.Resolve(render::Color{}, 0.0f);
    if (!render::WritePng(pending.WritePath(), image, error) || !pending.Commit(error)) {
        *errorFile = picture;
        return false;
    }
    if (stats) stats->faces = faces;
    return true;
}

}  // namespace

bool MakeThumbnail(const std::string& in, const std::string& picture, int size, bool geometry, bool replace,
                   ThumbnailStats* stats, std::string* error, std::string* errorFile, convert::Progress* progress,
                   unsigned threads) {
    // The picture's memory (the canvas, each voxel's set-up triangles) can run out on any of the
    // threads; the pending picture is removed on the way out.
    try {
        return DrawThumbnail(in, picture, size, geometry, replace, stats, error, errorFile, progress, threads);
    } catch (const std::bad_alloc&) {
        *error = "out of memory";
    } catch (const std::exception& e) {
        *error = e.what();
    }
    *errorFile = in;
    return false;
}

}  // namespace batch
