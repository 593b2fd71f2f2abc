// MakeThumbnail: the table's boxes (or the measured vertices) frame a three-quarter view; each
// voxel is drawn and let go in turn.
#include "batch/Thumbnail.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "convert/PendingOutput.h"
#include "meshfile/FaceVarying.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"
#include "render/Canvas.h"
#include "render/PngFile.h"

namespace batch {
namespace {

// The clay colour of a thumbnail.
constexpr render::Color kSurface{0.80f, 0.77f, 0.72f};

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

}  // namespace

bool MakeThumbnail(const std::string& in, const std::string& picture, int size, bool geometry, bool replace,
                   ThumbnailStats* stats, std::string* error, std::string* errorFile, convert::Progress* progress) {
    const uint32_t wanted = geometry ? VOXEL_FLAG_GEOMETRY : VOXEL_FLAG_PREVIEW;
    const char* nothing = geometry ? "the file has no geometry to draw"
                                   : "the file has no preview to draw (--geometry draws the whole mesh)";
    *errorFile = in;
    VoxelMeshFile reader;
    if (!reader.Open(in.c_str())) {
        *error = reader.GetOpenErrorText();
        return false;
    }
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

    // Nine samples a pixel; four for big pictures, where pixels are small anyway.
    render::Canvas canvas(size, size, size <= 1024 ? 3 : 2, render::ThreeQuarterView(lo, hi, 1.0f));
    uint64_t faces = 0;
    const int32_t count = reader.GetNumVoxels();
    for (int32_t i = 0; i < count; ++i) {
        if (!(reader.GetVoxelFlags(i) & wanted)) continue;
        MeshVoxel* voxel = reader.GetVoxel(i);
        VoxelGeometry g;
        if (voxel && GeometryOf(voxel, &g)) {
            // Geometry voxels are shaded by their stored normals where they have them; the preview
            // holds positions and faces only.
            std::string problem;
            const std::vector<float> normals =
                geometry ? StoredNormals(*voxel, g.faceCount, &problem) : std::vector<float>();
            if (!problem.empty() && stats)
                stats->warnings.push_back("voxel " + std::to_string(i) + " " + problem + " (drawn flat)");
            canvas.DrawTriangles(g.positions, g.vertexCount, g.faces, g.faceCount, kSurface,
                                 normals.empty() ? nullptr : normals.data());
            faces += g.faceCount;
        }
        if (voxel) reader.ReleaseVoxel(voxel);
        if (progress) progress->Report("drawing", static_cast<uint64_t>(i) + 1, static_cast<uint64_t>(count));
    }
    reader.Close();
    if (faces == 0) {
        *error = nothing;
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

}  // namespace batch
