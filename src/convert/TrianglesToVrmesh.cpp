// TriangleMesh to .vrmesh: median cuts, each voxel welded and written as its piece is cut.
#include "convert/TrianglesToVrmesh.h"

#include <cassert>
#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <tuple>
#include <type_traits>

#include "convert/PositionWeld.h"
#include "convert/PreviewMesh.h"
#include "convert/SmoothingGroups.h"
#include "convert/SpatialSplit.h"
#include "convert/WorkerThreads.h"
#include "meshfile/FaceVarying.h"
#include "meshfile/FileLayout.h"
#include "meshfile/MeshVoxel.h"
#include "meshfile/PlatformRawFile.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshWriter.h"

using meshfile::FaceVaryingPair;
using meshfile::MeshBox;
using meshfile::MeshVoxel;
using meshfile::PlatformRawFile;
using meshfile::RawFile;
using meshfile::SystemErrorText;
using meshfile::VOXEL_FLAG_GEOMETRY;
using meshfile::VOXEL_FLAG_PREVIEW;
using meshfile::VoxelMeshWriter;

namespace convert {
namespace {

using meshfile::format::kCornerElementSize;
using meshfile::format::kFaceChannel;
using meshfile::format::kFaceElementSize;
using meshfile::format::kFaceInfoChannel;
using meshfile::format::kFaceInfoElementSize;
using meshfile::format::kMaterialNameChannel;
using meshfile::format::kVertexChannel;
using meshfile::format::kVertexElementSize;
constexpr int kMaterialNameSize = meshfile::format::kMaterialNameElementSize;
constexpr uint32_t kAllEdgesVisible = 7;

// A name cut to 259 bytes without splitting a UTF-8 sequence, zero-filled to 260.
void PutName(const std::string& name, unsigned char* field) {
    std::size_t length = std::min<std::size_t>(name.size(), kMaterialNameSize - 1);
    if (length < name.size()) {
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    }
    std::memset(field, 0, kMaterialNameSize);
    std::memcpy(field, name.data(), length);
}

MeshBox BoxOf(const MeshBuffer<float>& xyz) {
    MeshBox box;
    for (std::size_t i = 0; i + 2 < xyz.size(); i += 3) {
        box.minX = std::min(box.minX, xyz[i]), box.maxX = std::max(box.maxX, xyz[i]);
        box.minY = std::min(box.minY, xyz[i + 1]), box.maxY = std::max(box.maxY, xyz[i + 1]);
        box.minZ = std::min(box.minZ, xyz[i + 2]), box.maxZ = std::max(box.maxZ, xyz[i + 2]);
    }
    return box;
}

bool AddChannel(MeshVoxel& voxel, uint16_t id, int32_t elementSize, std::size_t count, const void* bytes) {
    return count <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / elementSize) &&
           voxel.AddChannel(id, elementSize, static_cast<int32_t>(count), bytes) != nullptr;
}

// The corners' positions joined by their bits: `xyz` gets the distinct positions in order of
// first appearance, `corners` each corner's number among them. Welding each voxel on its own
// gives the numbering a weld of the whole mesh would, without waiting for one.
struct CornerWeld {
    MeshBuffer<float> cornerXyz, xyz;
    MeshBuffer<uint32_t> corners;

    void Add(const float* position) { cornerXyz.insert(cornerXyz.end(), position, position + 3); }
    void Weld() {
        xyz = WeldPositions(cornerXyz.data(), cornerXyz.size() / 3, &corners, 1);
        cornerXyz.clear();
    }
    std::size_t Vertices() const { return xyz.size() / 3; }
};

// Reusable buffers of one building thread.
struct VoxelScratch {
    CornerWeld weld;
    std::vector<uint32_t> info;
    std::vector<float> cornerNormals;
    std::vector<std::vector<float>> cornerUvs;
    MeshBuffer<uint32_t> valueCorners;
    std::vector<unsigned char> names;
};

struct BuiltVoxel {
    MeshVoxel voxel;
    MeshBox box;
    std::size_t vertices = 0;
    bool ok = false;             // false: a channel could not be allocated, or the build threw
    std::exception_ptr failure;  // what the build threw
};

// Builds the channels of geometry voxels; safe to run for different voxels at once.
struct VoxelBuilder {
    const TriangleMesh& mesh;
    const MeshBuffer<uint32_t>& order;

    // The voxel of the triangles order[begin] .. order[end - 1]; `last` adds the material names.
    void Build(std::size_t begin, std::size_t end, bool last, VoxelScratch& s, BuiltVoxel* out) const {
        const bool hasNormals = !mesh.normals.empty();
        s.info.clear(), s.cornerNormals.clear();
        s.cornerUvs.resize(mesh.uvSets.size());
        for (std::vector<float>& uvs : s.cornerUvs) uvs.clear();
        for (std::size_t k = begin; k < end; ++k) {
            const uint32_t t = order[k];
            for (int c = 0; c < 3; ++c) {
                const uint32_t corner = mesh.indices[3 * std::size_t(t) + c];
                s.weld.Add(&mesh.positions[3 * std::size_t(corner)]);
                if (hasNormals) {
                    const float* n = &mesh.normals[3 * std::size_t(corner)];
                    s.cornerNormals.insert(s.cornerNormals.end(), n, n + 3);
                }
                for (std::size_t set = 0; set < mesh.uvSets.size(); ++set) {
                    const float* uv = &mesh.uvSets[set][2 * std::size_t(corner)];
                    s.cornerUvs[set].insert(s.cornerUvs[set].end(), uv, uv + 2);
                }
            }
        }
        s.weld.Weld();
        const std::vector<uint32_t> groups =
            SmoothingGroups(s.weld.corners.data(), hasNormals ? s.cornerNormals.data() : nullptr, end - begin);
        for (std::size_t k = begin; k < end; ++k) {
            s.info.push_back(groups[k - begin]);
            s.info.push_back(kAllEdgesVisible);
            s.info.push_back(mesh.materialIds[order[k]]);
        }
        out->voxel.FreeChannels();
        out->vertices = s.weld.Vertices();
        out->box = BoxOf(s.weld.xyz);
        out->ok = AddChannel(out->voxel, kVertexChannel, kVertexElementSize, out->vertices, s.weld.xyz.data()) &&
                  AddChannel(out->voxel, kFaceChannel, kFaceElementSize, end - begin, s.weld.corners.data()) &&
                  AddChannel(out->voxel, kFaceInfoChannel, kFaceInfoElementSize, end - begin, s.info.data());
        // The plug-in takes the names of the last geometry voxel that has them, once every id is seen.
        if (out->ok && last && !mesh.materialNames.empty()) {
            s.names.assign(mesh.materialNames.size() * kMaterialNameSize, 0);
            for (std::size_t m = 0; m < mesh.materialNames.size(); ++m)
                PutName(mesh.materialNames[m], &s.names[m * kMaterialNameSize]);
            out->ok = AddChannel(out->voxel, kMaterialNameChannel, kMaterialNameSize, mesh.materialNames.size(),
                                 s.names.data());
        }
        // Face-varying pairs after the channels the plug-in reads: each set's corner values
        // welded by their bits within the voxel.
        const std::size_t corners = 3 * (end - begin);
        auto addPair = [&](const std::vector<float>& cornerValues, const FaceVaryingPair& pair) {
            const int components = pair.valueSize / int(sizeof(float));
            const MeshBuffer<float> values = WeldValues(cornerValues.data(), corners, components, &s.valueCorners);
            out->ok = out->ok &&
                      AddChannel(out->voxel, static_cast<uint16_t>(pair.valueChannel), pair.valueSize,
                                 values.size() / std::size_t(components), values.data()) &&
                      AddChannel(out->voxel, static_cast<uint16_t>(pair.cornerChannel), kCornerElementSize, end - begin,
                                 s.valueCorners.data());
        };
        if (hasNormals) addPair(s.cornerNormals, FaceVaryingPair::Normals());
        for (std::size_t set = 0; set < mesh.uvSets.size(); ++set)
            addPair(s.cornerUvs[set], FaceVaryingPair::UvSet(int(set)));
    }
};

// The ordered window between the cuts, the builders and the writer. The cuts announce each piece
// as it is cut; voxels are built on `workers` threads, each taking the next voxel as it is free
// once its piece is cut, at most `window` voxels ahead of the writer, which takes them in order
// as they are done, so the writes overlap the building and at most `window` built voxels wait.
class VoxelWindow {
public:
    // Builds voxel `voxel` of triangles first .. last - 1 of the cuts' order into `out` on the
    // builder `worker` (0 .. workers - 1).
    using Build =
        std::function<void(std::size_t voxel, std::size_t first, std::size_t last, unsigned worker, BuiltVoxel* out)>;

    VoxelWindow(std::size_t voxelCount, unsigned workers)
        : voxelCount_(voxelCount), workers_(std::max(1u, workers)), window_(2 * std::size_t(workers_)),
          pieces_(voxelCount), pieceCut_(voxelCount, 0), built_(window_), done_(window_, 0) {}
    ~VoxelWindow() { Stop(); }
    VoxelWindow(const VoxelWindow&) = delete;
    VoxelWindow& operator=(const VoxelWindow&) = delete;

    unsigned Workers() const { return workers_; }

    // From the cuts: piece `piece` is triangles first .. last - 1 of their order.
    void PieceCut(std::size_t piece, std::size_t first, std::size_t last) {
        assert(piece < voxelCount_ && first <= last);
        {
            std::lock_guard<std::mutex> hold(lock_);
            pieces_[piece] = {first, last};
            pieceCut_[piece] = 1;
        }
        changed_.notify_all();
    }

    void StartBuilders(Build build) {
        assert(builders_.empty());
        for (unsigned w = 0; w < workers_; ++w) builders_.emplace_back([this, build, w] { BuildLoop(build, w); });
    }

    // From the writer, in order: voxel v once it is built; null when the window was cancelled
    // before it was (by the cuts, or by a builder that failed outside a build: BuilderFailure).
    BuiltVoxel* Take(std::size_t v) {
        assert(v == written_ && v < voxelCount_);
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return done_[v % window_] != 0 || cancelled_; });
        return done_[v % window_] != 0 ? &built_[v % window_] : nullptr;
    }
    // The faces of voxel v, once taken.
    std::size_t Faces(std::size_t v) const { return pieces_[v].second - pieces_[v].first; }
    // From the writer: voxel v is written; its slot takes the voxel `window` further on.
    void Written(std::size_t v) {
        assert(v == written_);
        {
            std::lock_guard<std::mutex> hold(lock_);
            done_[v % window_] = 0;
            written_ = v + 1;
        }
        changed_.notify_all();
    }
    // From any thread (the cuts, when they fail): no more voxels come; the builders go and the
    // writer's Take gives null for a voxel not built yet.
    void Cancel() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = cancelled_ = true;
        }
        changed_.notify_all();
    }
    // What a builder threw outside a build, once Take gave null; null when the cuts cancelled.
    std::exception_ptr BuilderFailure() {
        std::lock_guard<std::mutex> hold(lock_);
        return builderFailure_;
    }
    // Lets the builders go, done or not, and waits for them.
    void Stop() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : builders_) t.join();
        builders_.clear();
    }

private:
    // A build that throws gives a voxel that is not ok; anything else that throws cancels the
    // window.
    void BuildLoop(const Build& build, unsigned worker) {
        try {
            BuildVoxels(build, worker);
        } catch (...) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (!builderFailure_) builderFailure_ = std::current_exception();
            }
            Cancel();
        }
    }
    void BuildVoxels(const Build& build, unsigned worker) {
        for (;;) {
            std::size_t v;
            {
                std::unique_lock<std::mutex> hold(lock_);
                changed_.wait(hold, [&] { return stop_ || next_ >= voxelCount_ || next_ < written_ + window_; });
                if (stop_ || next_ >= voxelCount_) return;
                v = next_++;
                changed_.wait(hold, [&] { return stop_ || pieceCut_[v] != 0; });
                if (stop_) return;
            }
            BuiltVoxel* out = &built_[v % window_];
            out->failure = nullptr;
            try {
                build(v, pieces_[v].first, pieces_[v].second, worker, out);
            } catch (...) {
                out->voxel.FreeChannels();
                out->ok = false;
                out->failure = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> hold(lock_);
                done_[v % window_] = 1;
            }
            changed_.notify_all();
        }
    }

    const std::size_t voxelCount_;
    const unsigned workers_;
    const std::size_t window_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::pair<std::size_t, std::size_t>> pieces_;
    std::vector<char> pieceCut_;
    std::vector<BuiltVoxel> built_;
    std::vector<char> done_;
    std::size_t next_ = 0, written_ = 0;
    bool stop_ = false, cancelled_ = false;
    std::exception_ptr builderFailure_;
    std::vector<std::thread> builders_;
};

// The save's flushes at the end wait for every byte to reach the disk. Asking the system to start
// writing each batch of voxels back as it is written, and waiting for the geometry on a thread of
// its own while the preview is made, leaves them little to wait for.
class WriteBack {
public:
    WriteBack(RawFile& file, unsigned batch) : file_(file), batch_(std::max(1u, batch)) {}
    ~WriteBack() { Wait(); }
    WriteBack(const WriteBack&) = delete;
    WriteBack& operator=(const WriteBack&) = delete;

    // `written` voxels are written so far.
    void VoxelWritten(std::size_t written) {
        if (written % batch_ == 0) file_.StartWriteBack();
    }
    // What the early flush returns is not needed: the save flushes again at its end.
    void FlushInBackground() {
        if (!flusher_) flusher_.emplace([this] { file_.Flush(); });
    }
    // Before the file is closed.
    void Wait() {
        if (flusher_) flusher_->Wait();
    }

private:
    RawFile& file_;
    const unsigned batch_;
    std::optional<Beside> flusher_;
};

// Refusals before any work: what the file or the host cannot hold.
bool CheckWritable(const TriangleMesh& mesh, uint32_t perVoxel, std::string* error) {
    const std::size_t triangles = mesh.TriangleCount();
    if (triangles == 0) {
        *error = "the mesh holds no triangles";
        return false;
    }
    if (mesh.materialNames.size() > kMaxMaterials) {
        *error = std::to_string(mesh.materialNames.size()) + " materials: more than the " +
                 std::to_string(kMaxMaterials) + " material ids a face can have";
        return false;
    }
    for (std::size_t m = 0; m < mesh.materialNames.size(); ++m) {
        if (mesh.materialNames[m].find('\0') != std::string::npos) {
            *error = "material " + std::to_string(m) + "'s name holds a zero byte, which a mesh file's names cannot";
            return false;
        }
    }
    const std::size_t voxelCount = PieceCount(triangles, perVoxel);
    if (voxelCount > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() - 1)) {
        *error = "too many voxels (" + std::to_string(voxelCount) + "); raise --faces-per-voxel";
        return false;
    }
    return true;
}

// The reader's copy of the scene let go, and its many small blocks given back to the system, so
// that the voxels' memory does not come on top of them. No part of the work: it runs beside.
void ReleaseScene(std::shared_ptr<const void>& scene) {
    scene.reset();
    malloc_trim(0);
}

// The preview's triangles as source vertex indices, simplified from the source vertices beside
// the geometry. Its grid gets a quarter of the threads: it is done long before the voxels, and
// the cuts beside it are what they wait for.
std::vector<uint32_t> SimplifyPreview(const TriangleMesh& mesh, uint32_t faces, unsigned threads) {
    return SimplifyForPreview(mesh.positions.data(), mesh.VertexCount(), mesh.indices.data(), mesh.indices.size(),
                              faces, std::max(1u, threads / 4));
}

// Where the steps write and report.
struct Target {
    VoxelMeshWriter& writer;
    WriteBack& writeBack;
    VrmeshWriteStats* stats;
    std::string* error;
    Progress* progress;
};

// What the geometry's steps keep to the end, when it is let go beside the table's write.
struct GeometryBuffers {
    SpatialSplit split;
    std::vector<VoxelScratch> scratch;
};

// The geometry voxels in order. The cuts, beside, read the source vertices and announce each
// piece as it is cut; the builders build its voxel, its vertices its corners' positions joined by
// their bits, so nothing waits for a weld of the whole mesh; the caller writes them as they are
// done (VoxelWindow).
bool WriteGeometry(const TriangleMesh& mesh, uint32_t perVoxel, unsigned threads, GeometryBuffers* buffers,
                   const Target& out) {
    const std::size_t triangles = mesh.TriangleCount(), voxelCount = PieceCount(triangles, perVoxel);
    // Before the window: its builders use them to the end.
    const VoxelBuilder builder{mesh, buffers->split.order};
    buffers->scratch.resize(std::max(1u, threads));
    VoxelWindow window(voxelCount, threads);
    Beside cuts([&] {
        try {
            SplitSpatially(
                mesh.positions.data(), mesh.indices.data(), triangles, perVoxel, threads, &buffers->split,
                [&](std::size_t piece, std::size_t first, std::size_t last) { window.PieceCut(piece, first, last); });
        } catch (...) {
            window.Cancel();
            throw;
        }
    });
    window.StartBuilders([&](std::size_t v, std::size_t first, std::size_t last, unsigned worker, BuiltVoxel* built) {
        builder.Build(first, last, v + 1 == voxelCount, buffers->scratch[worker], built);
    });
    bool ok = true;
    for (std::size_t v = 0; v < voxelCount && ok; ++v) {
        BuiltVoxel* taken = window.Take(v);
        if (!taken) {
            ok = false;
            const std::exception_ptr builders = window.BuilderFailure();
            *out.error = builders ? FailureText(builders, "the voxel builders") : FailureText(cuts.Wait(), "the cuts");
            break;
        }
        BuiltVoxel& voxel = *taken;
        if (!voxel.ok) {
            ok = false;
            const std::string name = "voxel " + std::to_string(v);
            *out.error = voxel.failure ? FailureText(voxel.failure, name) : "out of memory for " + name;
        } else if (!out.writer.Save(voxel.voxel, voxel.box, VOXEL_FLAG_GEOMETRY)) {
            ok = false;
            *out.error = "cannot write voxel " + std::to_string(v) + " (disk full or I/O error)";
        }
        voxel.voxel.FreeChannels();
        out.stats->vertices += voxel.vertices;
        out.stats->faces += window.Faces(v);
        ++out.stats->geometryVoxels;
        window.Written(v);
        if (out.progress) out.progress->Report("writing voxels", v + 1, voxelCount);
        out.writeBack.VoxelWritten(v + 1);
    }
    window.Stop();
    // The cuts end just after their last piece; nothing may take the split away before.
    cuts.Wait();
    return ok;
}

// The preview voxel: source vertices at one position are one vertex of the preview too.
// `failure`: what the simplification threw.
bool WritePreview(const TriangleMesh& mesh, const std::vector<uint32_t>& preview, const std::exception_ptr& failure,
                  const Target& out) {
    CornerWeld weld;
    for (uint32_t source : preview) weld.Add(&mesh.positions[3 * std::size_t(source)]);
    weld.Weld();
    const std::size_t faces = weld.corners.size() / 3;
    MeshVoxel voxel;
    bool ok = true;
    if (failure || !AddChannel(voxel, kVertexChannel, kVertexElementSize, weld.Vertices(), weld.xyz.data()) ||
        !AddChannel(voxel, kFaceChannel, kFaceElementSize, faces, weld.corners.data())) {
        ok = false;
        *out.error = failure ? FailureText(failure, "the preview voxel") : "out of memory for the preview voxel";
    } else if (!out.writer.Save(voxel, BoxOf(weld.xyz), VOXEL_FLAG_PREVIEW)) {
        ok = false;
        *out.error = "cannot write the preview voxel (disk full or I/O error)";
    }
    out.stats->previewVertices = static_cast<uint32_t>(weld.Vertices());
    out.stats->previewFaces = static_cast<uint32_t>(faces);
    return ok;
}

// The table and the close; a failed save gets no table. The file is flushed again at the end:
// the early flush ends first.
bool FinishFile(PlatformRawFile& file, const Target& out, bool ok) {
    out.writeBack.Wait();
    const bool ended = out.writer.Finish();
    const int32_t closed = file.Close();
    if (ok && (!ended || closed != 0)) {
        ok = false;
        *out.error = closed != 0 ? "cannot close: " + SystemErrorText(closed) : "cannot write the voxel table";
    }
    return ok;
}

// The steps, once the mesh is known to be writable. Each thread is joined on every way out.
bool WriteSteps(TriangleMesh& mesh, const std::string& path, const VrmeshWriteOptions& options, uint32_t perVoxel,
                VrmeshWriteStats* stats, std::string* error, Progress* progress) {
    const unsigned threads = WorkerCount(options.threads);
    // Beside all that follows; both only read the source.
    Beside release([scene = std::move(mesh.source)]() mutable { ReleaseScene(scene); });
    std::vector<uint32_t> preview;
    Beside simplify([&] { preview = SimplifyPreview(mesh, options.previewFaces, threads); });

    PlatformRawFile file;
    if (int32_t code = file.OpenForWriting(path.c_str(), 0); code != 0) {
        *error = "cannot create: " + SystemErrorText(code);
        return false;
    }
    WriteBack writeBack(file, threads);
    VoxelMeshWriter writer(file);
    const Target out{writer, writeBack, stats, error, progress};
    GeometryBuffers buffers;
    bool ok = WriteGeometry(mesh, perVoxel, threads, &buffers, out);
    if (ok) {
        // While the preview is awaited, the geometry written so far goes to the disk.
        writeBack.FlushInBackground();
        if (progress) progress->Report("simplifying the preview", 0, 1);
    }
    const std::exception_ptr previewFailure = simplify.Wait();
    if (ok) {
        ok = WritePreview(mesh, preview, previewFailure, out);
        if (progress) progress->Report("simplifying the preview", 1, 1);
    }
    stats->materials = static_cast<uint32_t>(mesh.materialNames.size());
    // Only the table is left to write: the buffers are let go beside while the save's flushes
    // wait for the disk.
    Beside letGo([buffers = std::make_tuple(std::move(mesh), std::move(buffers), std::move(preview))]() mutable {
        std::apply([](auto&... buffer) { ((buffer = std::decay_t<decltype(buffer)>()), ...); }, buffers);
    });
    ok = FinishFile(file, out, ok);
    mesh = TriangleMesh();
    return ok;
}

}  // namespace

std::string MaterialCountWarning(uint32_t materials) {
    if (materials <= kPluginMaterialSlots) return {};
    return std::to_string(materials) + " materials: the plug-in makes " + std::to_string(kPluginMaterialSlots) +
           " material slots, faces on ids " + std::to_string(kPluginMaterialSlots) +
           " and above get no material of their own";
}

bool WriteVrmesh(TriangleMesh& mesh, const std::string& path, const VrmeshWriteOptions& options,
                 VrmeshWriteStats* stats, std::string* error, Progress* progress) {
    assert(error != nullptr);
    VrmeshWriteStats local;
    if (!stats) stats = &local;
    *stats = VrmeshWriteStats();
    const uint32_t perVoxel = std::clamp<uint32_t>(options.facesPerVoxel, 1, kMaxFacesPerVoxel);
    if (!CheckWritable(mesh, perVoxel, error)) return false;
    // What the steps throw on the calling thread; the other threads' failures come back to it
    // as reasons.
    try {
        return WriteSteps(mesh, path, options, perVoxel, stats, error, progress);
    } catch (const std::bad_alloc&) {
        *error = "out of memory";
    } catch (const std::exception& e) {
        *error = e.what();
    }
    return false;
}

}  // namespace convert
