// TriangleMesh to .vrmesh: median cuts, each voxel welded and written as its piece is cut.
#include "convert/TrianglesToVrmesh.h"

#include <cassert>
#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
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
    bool ok = false;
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
    // before it was.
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
    // From any thread (the cuts, when they run out of memory): no more voxels come; the builders
    // go and the writer's Take gives null for a voxel not built yet.
    void Cancel() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = cancelled_ = true;
        }
        changed_.notify_all();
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
    void BuildLoop(const Build& build, unsigned worker) {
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
            build(v, pieces_[v].first, pieces_[v].second, worker, &built_[v % window_]);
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
    std::vector<std::thread> builders_;
};

// Joins a worker on every way out of the scope, so that nothing it reads goes before it ends.
struct JoinOnExit {
    std::thread& worker;
    ~JoinOnExit() {
        if (worker.joinable()) worker.join();
    }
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
    void FlushInBackground() {
        if (!flusher_.joinable()) flusher_ = std::thread([this] { file_.Flush(); });
    }
    // Before the file is closed.
    void Wait() {
        if (flusher_.joinable()) flusher_.join();
    }

private:
    RawFile& file_;
    const unsigned batch_;
    std::thread flusher_;
};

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
    const uint32_t perVoxel = std::clamp<uint32_t>(options.facesPerVoxel, 1, kMaxFacesPerVoxel);
    const unsigned threads = WorkerCount(options.threads);

    // The reader's copy of the scene goes on a thread of its own: freeing it is no part of the work.
    // Its many small blocks are then given back to the system, so that the voxels' memory does not
    // come on top of them.
    std::thread releaser([source = std::move(mesh.source)]() mutable {
        source.reset();
        malloc_trim(0);
    });
    JoinOnExit joinReleaser{releaser};

    // The preview is simplified on another thread, from the source vertices, while the geometry
    // voxels are cut and written; both only read the source. Its grid gets a quarter of the
    // threads: it is done long before the voxels, and the cuts beside it are what they wait for.
    const float* const source = mesh.positions.data();
    std::vector<uint32_t> preview;
    bool previewMemory = true;
    std::thread previewWorker([&] {
        try {
            preview = SimplifyForPreview(source, mesh.VertexCount(), mesh.indices.data(), mesh.indices.size(),
                                         options.previewFaces, std::max(1u, threads / 4));
        } catch (const std::bad_alloc&) {
            previewMemory = false;
        }
    });
    JoinOnExit joinPreview{previewWorker};

    const std::size_t voxelCount = PieceCount(triangles, perVoxel);
    if (voxelCount > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() - 1)) {
        *error = "too many voxels (" + std::to_string(voxelCount) + "); raise --faces-per-voxel";
        return false;
    }
    // The cuts', the builders' and the writer's handover.
    VoxelWindow window(voxelCount, threads);

    // The cuts read the source vertices: a voxel's vertices are its corners' positions joined by
    // their bits, so nothing waits for a weld of the whole mesh. Each piece can be built as soon as
    // it is cut, while the others still are.
    SpatialSplit split;
    std::thread splitter([&] {
        try {
            SplitSpatially(
                source, mesh.indices.data(), triangles, perVoxel, threads, &split,
                [&](std::size_t piece, std::size_t first, std::size_t last) { window.PieceCut(piece, first, last); });
        } catch (const std::bad_alloc&) {
            window.Cancel();
        }
    });
    JoinOnExit joinSplitter{splitter};

    PlatformRawFile file;
    if (int32_t code = file.OpenForWriting(path.c_str(), 0); code != 0) {
        *error = "cannot create: " + SystemErrorText(code);
        return false;
    }
    WriteBack writeBack(file, threads);
    VoxelMeshWriter writer(file);
    bool ok = true;
    VoxelBuilder builder{mesh, split.order};
    std::vector<VoxelScratch> scratch(window.Workers());
    window.StartBuilders([&](std::size_t v, std::size_t first, std::size_t last, unsigned worker, BuiltVoxel* out) {
        try {
            builder.Build(first, last, v + 1 == voxelCount, scratch[worker], out);
        } catch (const std::bad_alloc&) {
            out->voxel.FreeChannels();
            out->ok = false;
        }
    });
    // The builders use the scratch and the builder above: they end before those on every way out.
    struct StopOnExit {
        VoxelWindow& window;
        ~StopOnExit() { window.Stop(); }
    } stopBuilders{window};
    for (std::size_t v = 0; v < voxelCount && ok; ++v) {
        BuiltVoxel* taken = window.Take(v);
        if (!taken) {
            // Only the cuts cancel the window.
            ok = false;
            *error = "out of memory for the cuts";
            break;
        }
        BuiltVoxel& voxel = *taken;
        if (!voxel.ok) {
            ok = false;
            *error = "out of memory for voxel " + std::to_string(v);
        } else if (!writer.Save(voxel.voxel, voxel.box, VOXEL_FLAG_GEOMETRY)) {
            ok = false;
            *error = "cannot write voxel " + std::to_string(v) + " (disk full or I/O error)";
        }
        voxel.voxel.FreeChannels();
        stats->vertices += voxel.vertices;
        stats->faces += window.Faces(v);
        ++stats->geometryVoxels;
        window.Written(v);
        if (progress) progress->Report("writing voxels", v + 1, voxelCount);
        writeBack.VoxelWritten(v + 1);
    }
    window.Stop();
    // The cuts end just after their last piece; nothing may take `split` away before.
    splitter.join();
    // While the preview is awaited, the geometry written so far goes to the disk.
    if (ok) writeBack.FlushInBackground();
    if (ok) {
        if (progress) progress->Report("simplifying the preview", 0, 1);
        previewWorker.join();
        // Source vertices at one position are one vertex of the preview too.
        CornerWeld weld;
        for (uint32_t source : preview) weld.Add(&mesh.positions[3 * std::size_t(source)]);
        weld.Weld();
        const std::size_t faces = weld.corners.size() / 3;
        MeshVoxel voxel;
        if (!previewMemory ||
            !AddChannel(voxel, kVertexChannel, kVertexElementSize, weld.Vertices(), weld.xyz.data()) ||
            !AddChannel(voxel, kFaceChannel, kFaceElementSize, faces, weld.corners.data())) {
            ok = false;
            *error = "out of memory for the preview voxel";
        } else if (!writer.Save(voxel, BoxOf(weld.xyz), VOXEL_FLAG_PREVIEW)) {
            ok = false;
            *error = "cannot write the preview voxel (disk full or I/O error)";
        }
        stats->previewVertices = static_cast<uint32_t>(weld.Vertices());
        stats->previewFaces = static_cast<uint32_t>(faces);
        if (progress) progress->Report("simplifying the preview", 1, 1);
    }
    stats->materials = static_cast<uint32_t>(mesh.materialNames.size());
    // Only the table is left to write: the buffers are let go on a thread of their own while the
    // save's flushes wait for the disk. The preview's worker reads the source to the end.
    if (previewWorker.joinable()) previewWorker.join();
    std::thread freer([buffers = std::make_tuple(std::move(mesh), std::move(split), std::move(scratch),
                                                 std::move(preview))]() mutable {
        std::apply([](auto&... buffer) { ((buffer = std::decay_t<decltype(buffer)>()), ...); }, buffers);
    });
    JoinOnExit joinFreer{freer};
    // A failed save gets no table. The file is flushed again at the end: the early flush ends first.
    writeBack.Wait();
    const bool ended = writer.Finish();
    const int32_t closed = file.Close();
    if (ok && (!ended || closed != 0)) {
        ok = false;
        *error = closed != 0 ? "cannot close: " + SystemErrorText(closed) : "cannot write the voxel table";
    }
    mesh = TriangleMesh();
    return ok;
}

}  // namespace convert
