// host.viewportSnapshot: the scene drawn through the renderer the vrmesh tool uses. Meshes and
// boxes are shaded in their material's diffuse colour (per sub-material by face material id),
// meshes smooth within their smoothing groups as the host's viewports show them;
// a VRayProxy shows its file's preview with display 1 and its preview's box with display 0. A
// perspective view (or none) is drawn from a three-quarter angle framing the scene, an
// orthographic one along its own axes.
#include "ViewportSnapshot.h"

#include "MaxScriptHost.h"
#include "maxsdk.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"
#include "render/Canvas.h"
#include "render/CornerNormals.h"
#include "render/PngFile.h"
#include "vray.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using meshfile::MeshChannel;
using meshfile::MeshVoxel;
using meshfile::VOXEL_FLAG_PREVIEW;
using meshfile::VoxelMeshFile;

namespace maxhost {
namespace {

constexpr int kDefaultWidth = 640, kDefaultHeight = 480, kMaxSide = 4096;
const render::Color kNoMaterial{0.55f, 0.6f, 0.68f};
const render::Color kViewportGray{0.45f, 0.45f, 0.45f};

// One colour's triangles in world space, with three normals per triangle to shade them smooth
// (none: flat).
struct Batch {
    render::Color color;
    std::vector<float> positions;
    std::vector<uint32_t> indices;
    std::vector<float> normals;
};

render::Color DiffuseOf(Mtl* mtl, int matId) {
    if (!mtl) return kNoMaterial;
    if (int n = mtl->NumSubMtls(); n > 0) {
        Mtl* sub = mtl->GetSubMtl(matId % n);
        return sub ? DiffuseOf(sub, 0) : kNoMaterial;
    }
    Color c = mtl->GetDiffuse();
    return {c.r, c.g, c.b};
}

void Append(Batch& batch, const Point3& p) { batch.positions.insert(batch.positions.end(), {p.x, p.y, p.z}); }

// The preview voxels of a proxy's file, carried by the node's transform.
void AddProxyPreview(const std::string& path, const Matrix3& tm, Batch& batch) {
    VoxelMeshFile reader;
    if (!reader.Open(path.c_str())) return;
    for (int32_t i = 0; i < reader.GetNumVoxels(); ++i) {
        if (!(reader.GetVoxelFlags(i) & VOXEL_FLAG_PREVIEW)) continue;
        MeshVoxel* voxel = reader.GetVoxel(i);
        const MeshChannel* v = voxel ? voxel->GetChannel(0) : nullptr;
        const MeshChannel* f = voxel ? voxel->GetChannel(1) : nullptr;
        if (v && f && v->elementSize == 12 && f->elementSize == 12 && v->GetData() && f->GetData()) {
            const uint32_t base = static_cast<uint32_t>(batch.positions.size() / 3);
            const uint32_t count = v->GetElementCount(12);
            const float* xyz = static_cast<const float*>(v->GetData());
            for (uint32_t k = 0; k < count; ++k) Append(batch, Point3(xyz[3 * k], xyz[3 * k + 1], xyz[3 * k + 2]) * tm);
            const uint32_t* corners = static_cast<const uint32_t*>(f->GetData());
            for (uint32_t k = 0; k < f->GetElementCount(12); ++k) {
                if (corners[3 * k] >= count || corners[3 * k + 1] >= count || corners[3 * k + 2] >= count) continue;
                for (int c = 0; c < 3; ++c) batch.indices.push_back(base + corners[3 * k + c]);
            }
        }
        if (voxel) reader.ReleaseVoxel(voxel);
    }
    reader.Close();
}

void AddBox(const Box3& box, const Matrix3& tm, Batch& batch) {
    if (box.IsEmpty()) return;
    const uint32_t base = static_cast<uint32_t>(batch.positions.size() / 3);
    for (int i = 0; i < 8; ++i)
        Append(batch, Point3((i & 1) ? box.pmax.x : box.pmin.x, (i & 2) ? box.pmax.y : box.pmin.y,
                             (i & 4) ? box.pmax.z : box.pmin.z) *
                          tm);
    static const uint32_t faces[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                       2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    for (uint32_t k : faces) batch.indices.push_back(base + k);
}

// Every node's geometry as world-space batches, one per node and colour.
std::vector<Batch> GatherScene() {
    std::vector<Batch> batches;
    for (INode* node : maxsdk::AllNodes()) {
        Object* obj = node->GetObjectRef();
        if (!obj) continue;
        const Matrix3 tm = node->GetNodeTM(0);
        if (auto* proxy = dynamic_cast<VRayProxy*>(obj)) {
            Batch batch;
            batch.color = DiffuseOf(node->GetMtl(), 0);
            if (proxy->GetDisplay() == 1) AddProxyPreview(proxy->GetFileName(), tm, batch);
            else AddBox(proxy->PreviewExtent(), tm, batch);
            if (!batch.indices.empty()) batches.push_back(std::move(batch));
            continue;
        }
        Mesh mesh;
        if (!maxsdk::GetObjectMesh(obj, mesh) || mesh.getNumFaces() == 0) continue;
        std::vector<float> world;
        world.reserve(std::size_t(mesh.getNumVerts()) * 3);
        for (int v = 0; v < mesh.getNumVerts(); ++v) {
            Point3 p = mesh.getVert(v) * tm;
            world.insert(world.end(), {p.x, p.y, p.z});
        }
        // Shaded as the mesh's smoothing groups make its normals, across material ids; faces
        // whose corners are not among its vertices are left out.
        std::vector<uint32_t> corners, groups;
        std::vector<int> faceOf;
        for (int f = 0; f < mesh.getNumFaces(); ++f) {
            const Face& face = mesh.faces[f];
            if (face.v[0] >= world.size() / 3 || face.v[1] >= world.size() / 3 || face.v[2] >= world.size() / 3)
                continue;
            corners.insert(corners.end(), {face.v[0], face.v[1], face.v[2]});
            groups.push_back(face.getSmGroup());
            faceOf.push_back(f);
        }
        const std::vector<float> normals =
            render::SmoothingGroupNormals(world.data(), world.size() / 3, corners.data(), groups.data(), groups.size());
        // Faces grouped by the colour of their material id.
        std::vector<Batch> byId;
        std::vector<int> ids;
        for (std::size_t t = 0; t < faceOf.size(); ++t) {
            const int id = mesh.faces[faceOf[t]].getMatID();
            std::size_t slot = 0;
            while (slot < ids.size() && ids[slot] != id) ++slot;
            if (slot == ids.size()) {
                ids.push_back(id);
                byId.push_back(Batch{DiffuseOf(node->GetMtl(), id), world, {}, {}});
            }
            byId[slot].indices.insert(byId[slot].indices.end(), &corners[3 * t], &corners[3 * t] + 3);
            byId[slot].normals.insert(byId[slot].normals.end(), &normals[9 * t], &normals[9 * t] + 9);
        }
        for (Batch& b : byId) batches.push_back(std::move(b));
    }
    return batches;
}

// The camera of the active viewport over the scene's box.
render::Camera ViewCamera(const render::Vec3& lo, const render::Vec3& hi, float aspect) {
    Interface* ip = GetCOREInterface();
    ViewExp* view = ip->GetActiveViewport();
    if (!view) return render::ThreeQuarterView(lo, hi, aspect);
    const bool perspective = view->IsPerspView();
    Matrix3 tm;
    view->GetAffineTM(tm);
    ip->ReleaseViewport(view);
    if (perspective) return render::ThreeQuarterView(lo, hi, aspect);
    // World-to-view: view x, y are the columns of the rotation, the view looks down its -z.
    const Point3 r0 = tm.GetRow(0), r1 = tm.GetRow(1), r2 = tm.GetRow(2);
    return render::OrthographicView({r0.x, r1.x, r2.x}, {r0.y, r1.y, r2.y}, {-r0.z, -r1.z, -r2.z}, lo, hi, aspect);
}

int SideArg(const maxscript::CallArgs& args, std::size_t i, int fallback) {
    if (args.positional.size() <= i) return fallback;
    Value* arg = args.positional[i];
    if (std::strcmp(arg->class_name(), "Integer") != 0)
        throw RuntimeError("host.viewportSnapshot: a side must be a whole number of pixels, got " +
                           maxscript::PrintForm(arg));
    int value = arg->to_int();
    if (value < 1 || value > kMaxSide)
        throw RuntimeError("host.viewportSnapshot: a side of " + std::to_string(value) + " pixels (1 to " +
                           std::to_string(kMaxSide) + ")");
    return value;
}

}  // namespace

void DefineViewportSnapshot() {
    maxscript::DefineStructFunction("host", "viewportSnapshot", [](const maxscript::CallArgs& args) -> Value* {
        const int got = static_cast<int>(args.positional.size());
        if (got < 1) throw ArgCountError("host.viewportSnapshot", 1, got);
        if (got > 3) throw ArgCountError("host.viewportSnapshot", 3, got);
        const std::string path = args.positional[0]->to_string();
        const int width = SideArg(args, 1, kDefaultWidth), height = SideArg(args, 2, kDefaultHeight);
        if (!render::PngAvailable())
            throw RuntimeError("host.viewportSnapshot: pictures are not available in this build");

        const std::vector<Batch> batches = GatherScene();
        render::Vec3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
        for (const Batch& b : batches)
            for (uint32_t k : b.indices) {
                const float* p = &b.positions[3 * std::size_t(k)];
                if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
                lo = {std::min(lo.x, p[0]), std::min(lo.y, p[1]), std::min(lo.z, p[2])};
                hi = {std::max(hi.x, p[0]), std::max(hi.y, p[1]), std::max(hi.z, p[2])};
            }
        if (!(lo.x <= hi.x)) lo = {-50, -50, 0}, hi = {50, 50, 50};  // an empty scene: the home grid's space
        // Nine samples a pixel, fewer where they would take more memory than the renderer allows.
        const int samples = render::SamplesFor(width, height, 3);
        render::Canvas canvas(width, height, samples, ViewCamera(lo, hi, float(width) / float(height)));
        const std::size_t sampleCount = std::size_t(width) * height * samples * samples;
        canvas.SetWorkBudget(render::Canvas::BudgetFor(sampleCount));
        for (const Batch& b : batches)
            canvas.DrawTriangles(b.positions.data(), b.positions.size() / 3, b.indices.data(), b.indices.size() / 3,
                                 b.color, b.normals.empty() ? nullptr : b.normals.data());
        if (canvas.OverBudget())
            throw RuntimeError("host.viewportSnapshot: " + path +
                               ": the scene's faces overlap too deeply to draw at this size");
        std::string error;
        // Written beside the file and renamed over it: a failed write leaves the old picture.
        if (!render::ReplacePng(path, canvas.Resolve(kViewportGray, 1), &error))
            throw RuntimeError("host.viewportSnapshot: " + path + ": " + error);
        return &ok;
    });
}

}  // namespace maxhost
