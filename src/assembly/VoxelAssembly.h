// The mesh assembly without a host: the geometry voxels of a voxel source joined into one
// mesh's vertex, face, material-id and smoothing-group arrays, kept by a sink (the host mesh
// for the import, NumPy arrays for the Python module). Depends on the mesh file library alone.
#pragma once

#include <bitset>
#include <cassert>
#include <climits>
#include <concepts>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assembly/ChannelLayout.h"
#include "assembly/MeshSizeHint.h"
#include "meshfile/MeshVoxel.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMesh.h"

namespace KRV {

// Where the assembly puts the mesh. Counts and indices are elements. A sink may move its
// arrays when it grows; it reads its own pointers again after every call that sizes it.
//  ResizeVertices(n), ResizeFaces(n): exactly n elements, the first ones kept; false, nothing
//      changed, when memory runs out.
//  AddVertices(base, xyz, count): room for at least base + count vertices with the first base
//      kept, then the count 12-byte elements at xyz copied bit for bit from vertex base on;
//      false, nothing changed, when memory runs out. count is above 0.
//  AddFaces(base, count): room for at least base + count faces with the first base kept, the
//      count from base on with material id 0, smoothing group 0 and no edge shown, as the
//      host makes a new face; false, nothing changed, when memory runs out. count is above 0.
//  SetCorners(face, a, b, c): a face's three vertex indices; every new face gets them next.
//  SetFaceInfo(face, smoothingGroup, materialId): the face-info entry of a face, the material
//      id as the file holds it (the host's sink keeps its low 16 bits); a sink that keeps edge
//      flags shows all three edges of the face.
//  Clear(): no vertices, no faces, their memory released.
//  VoxelJoined(index, voxel), where the sink has it: voxel `index` is joined (its vertices and
//      faces are the last ones added), for what else a sink takes from a voxel and for progress.
// Faces passed to SetCorners and SetFaceInfo lie below base + count of the last AddFaces.
template <typename S>
concept AssemblySink = requires(S& sink, int n, const std::uint8_t* bytes, std::uint32_t word) {
    { sink.ResizeVertices(n) } -> std::same_as<bool>;
    { sink.ResizeFaces(n) } -> std::same_as<bool>;
    { sink.AddVertices(n, bytes, n) } -> std::same_as<bool>;
    { sink.AddFaces(n, n) } -> std::same_as<bool>;
    sink.SetCorners(n, word, word, word);
    sink.SetFaceInfo(n, word, word);
    sink.Clear();
};

// What an assembly found besides the arrays.
struct AssembledMesh {
    int vertices = 0;
    int faces = 0;
    std::int32_t materialCount = 0;  // distinct material ids below kMaterialIdLimit
};

// "voxel 3, channel 1 (faces): ", the start of every refusal that names a channel; the role in
// brackets only for the four channels the assembly reads.
std::string ChannelPlace(std::int32_t voxel, int channelId);

// The refusal of a channel whose element size, count or data does not fit elementSize, naming
// voxel and channel; empty when it fits.
std::string ChannelLayoutFault(std::int32_t voxel, const meshfile::MeshChannel& channel, std::int32_t elementSize);

// The channels of one geometry voxel that the assembly reads, null where the voxel has none.
struct AssemblyChannels {
    const meshfile::MeshChannel* vertices = nullptr;
    const meshfile::MeshChannel* faces = nullptr;
    const meshfile::MeshChannel* faceInfo = nullptr;
    const meshfile::MeshChannel* materialNames = nullptr;  // looked up only when names are wanted
};

// The bookkeeping of one assembly, whatever its sink: bases, counts, material ids and names,
// and the refusal text.
class AssemblyTally {
public:
    explicit AssemblyTally(bool wantNames) : wantNames_(wantNames) {}

    // Looks the voxel's channels up and checks every layout before anything changes; false
    // with the refusal in Error() when one does not fit.
    bool FindChannels(std::int32_t voxel, const meshfile::MeshVoxel& source, AssemblyChannels& out);
    // Refusals with their texts; each returns false.
    bool PastIntCount(std::int32_t voxel, int channelId);
    bool OutOfMemory(std::int32_t voxel, int channelId, int total);
    bool CornerOutside(std::int32_t voxel, int face, std::uint32_t corner, std::uint32_t range);
    // The names of a name channel, as many as distinct ids were seen so far.
    void TakeNames(const meshfile::MeshChannel& channel);

    const std::string& Error() const { return error_; }
    bool NamesSeen() const { return namesSeen_; }
    std::vector<std::string>& Names() { return names_; }
    std::int32_t MaterialCount() const { return std::int32_t(usedIds.count()); }

    std::bitset<kMaterialIdLimit> usedIds;
    int vertexBase = 0;
    int faceBase = 0;
    int usedVerts = 0;  // elements filled; a sink may hold more while a size hint is in use
    int usedFaces = 0;

private:
    bool Fail(std::int32_t voxel, int channelId, const std::string& what);

    bool wantNames_;
    bool namesSeen_ = false;
    std::vector<std::string> names_;
    std::string error_;
};

// Holds one voxel of a source for the scope, so every way out releases it.
class VoxelHold {
public:
    VoxelHold(meshfile::VoxelMesh& source, std::int32_t index) : source_(source), voxel_(source.GetVoxel(index)) {}
    ~VoxelHold() {
        if (voxel_) source_.ReleaseVoxel(voxel_);
    }
    VoxelHold(const VoxelHold&) = delete;
    VoxelHold& operator=(const VoxelHold&) = delete;
    meshfile::MeshVoxel* get() const { return voxel_; }

private:
    meshfile::VoxelMesh& source_;
    meshfile::MeshVoxel* voxel_;
};

namespace assembly_detail {

template <AssemblySink Sink>
class Assembly : public AssemblyTally {
public:
    Assembly(Sink& sink, bool wantNames) : AssemblyTally(wantNames), sink_(sink) {}

    bool AddVoxel(std::int32_t index, const meshfile::MeshVoxel& voxel) {
        AssemblyChannels channels;
        if (!FindChannels(index, voxel, channels)) return false;
        if (channels.vertices && !AddVertices(index, *channels.vertices)) return false;
        if (channels.faces && !AddFaces(index, *channels.faces)) return false;
        if (channels.faceInfo) AddFaceInfo(*channels.faceInfo);
        if (channels.materialNames) TakeNames(*channels.materialNames);
        return true;
    }

private:
    static const std::uint8_t* Data(const meshfile::MeshChannel& channel) {
        return static_cast<const std::uint8_t*>(channel.GetData());
    }
    // FindChannels has checked the layout: the count is not negative and the data holds it.
    static bool Fits(const meshfile::MeshChannel& channel, std::int32_t elementSize) {
        const ChannelBytes bytes{Data(channel), channel.GetDataSize(), channel.elementSize, channel.numElements};
        return CheckChannel(bytes, elementSize) == ChannelFault::None;
    }

    bool AddVertices(std::int32_t voxel, const meshfile::MeshChannel& channel) {
        assert(Fits(channel, kVertexElementSize));
        const int base = usedVerts;
        const int count = channel.numElements;
        if (count > INT_MAX - base) return PastIntCount(voxel, kVertexChannel);
        if (count > 0 && !sink_.AddVertices(base, Data(channel), count))
            return OutOfMemory(voxel, kVertexChannel, base + count);
        vertexBase = base;
        usedVerts = base + count;
        return true;
    }

    bool AddFaces(std::int32_t voxel, const meshfile::MeshChannel& channel) {
        assert(Fits(channel, kFaceElementSize));
        assert(vertexBase <= usedVerts);
        const int base = usedFaces;
        const int count = channel.numElements;
        if (count > INT_MAX - base) return PastIntCount(voxel, kFaceChannel);
        if (count > 0 && !sink_.AddFaces(base, count)) return OutOfMemory(voxel, kFaceChannel, base + count);
        faceBase = base;
        usedFaces = base + count;
        // Corners count within the vertices from the vertex base on: this voxel's own, or those
        // of the last voxel that had vertices when this one has none.
        const std::uint32_t range = std::uint32_t(usedVerts - vertexBase);
        const std::uint8_t* data = Data(channel);
        std::uint32_t corner = 0;
        if (const std::int64_t face = FindFaceBeyondVertices(data, count, range, corner); face >= 0)
            return CornerOutside(voxel, int(face), corner, range);
        const std::uint32_t offset = std::uint32_t(vertexBase);
        for (int k = 0; k < count; ++k) {
            const std::uint8_t* element = data + std::size_t(k) * kFaceElementSize;
            sink_.SetCorners(base + k, ReadWord(element, 0) + offset, ReadWord(element, 4) + offset,
                             ReadWord(element, 8) + offset);
        }
        return true;
    }

    void AddFaceInfo(const meshfile::MeshChannel& channel) {
        assert(Fits(channel, kFaceInfoElementSize));
        assert(faceBase <= usedFaces);
        // Entries past the mesh's last face have no face to land on and are skipped.
        const int room = usedFaces - faceBase;
        const int count = channel.numElements < room ? channel.numElements : room;
        const std::uint8_t* data = Data(channel);
        for (int k = 0; k < count; ++k) {
            const std::uint8_t* element = data + std::size_t(k) * kFaceInfoElementSize;
            const std::uint32_t materialId = ReadWord(element, 8);
            sink_.SetFaceInfo(faceBase + k, ReadWord(element, 0), materialId);
            if (materialId < kMaterialIdLimit) usedIds.set(materialId);
        }
    }

    Sink& sink_;
};

}  // namespace assembly_detail

// Joins every voxel of source flagged voxelFlag (VOXEL_FLAG_GEOMETRY unless asked otherwise),
// in order, into sink, holding one voxel at a time; the others are never loaded. The source is
// left open. The file-level refusals (shared blocks, blocks the file cuts off) are not made here:
// callers with a file call AssembleMeshFile (assembly/MeshFileAssembly.h).
//
// Face indices are offset by the vertex count before the voxel; face info lands on the voxel's
// own faces (or, in a voxel without faces, on the last voxel's with faces); materialNames takes
// the names of the last voxel with a name channel, as many as distinct ids were seen by then,
// and is left as given when no voxel has one (names are not read when it is null).
//
// Nothing in the voxels is trusted:
//  - refused (false, the sink cleared, materialNames untouched, error naming voxel and
//    channel): a vertex, face, face-info or (when names are wanted) name channel whose element
//    size differs from its layout, whose count is negative or whose data is missing or short;
//    a face corner beyond the vertices the face may use; a mesh past int counts or past the
//    sink's memory.
//  - skipped: face-info entries beyond the mesh's faces, names beyond those the name channel
//    holds, the part of a name past 259 characters when its field has no terminating zero.
//
// With a hint the sink is sized once for the whole mesh up front (a size it cannot meet is
// dropped) and trimmed at the end; without one, or where the hint falls short, it grows as
// AddVertices and AddFaces make room.
template <AssemblySink Sink>
bool JoinGeometryVoxels(meshfile::VoxelMesh& source, Sink& sink, const MeshSizeHint* hint,
                        std::vector<std::string>* materialNames, AssembledMesh& result, std::string& error,
                        std::uint32_t voxelFlag = meshfile::VOXEL_FLAG_GEOMETRY) {
    sink.Clear();
    if (hint) {
        if (!sink.ResizeVertices(hint->vertices)) sink.ResizeVertices(0);
        if (!sink.ResizeFaces(hint->faces)) sink.ResizeFaces(0);
    }
    assembly_detail::Assembly<Sink> assembly(sink, materialNames != nullptr);
    const std::int32_t numVoxels = source.GetNumVoxels();
    for (std::int32_t i = 0; i < numVoxels; ++i) {
        if (!(source.GetVoxelFlags(i) & voxelFlag)) continue;
        VoxelHold hold(source, i);
        if (!hold.get()) continue;  // only an index out of range gives none
        if (!assembly.AddVoxel(i, *hold.get())) {
            sink.Clear();
            error = assembly.Error();
            return false;
        }
        if constexpr (requires { sink.VoxelJoined(i, *hold.get()); }) sink.VoxelJoined(i, *hold.get());
    }
    // Trims what a generous hint left over; shrinking keeps the elements filled.
    sink.ResizeVertices(assembly.usedVerts);
    sink.ResizeFaces(assembly.usedFaces);
    if (materialNames && assembly.NamesSeen()) *materialNames = std::move(assembly.Names());
    result.vertices = assembly.usedVerts;
    result.faces = assembly.usedFaces;
    result.materialCount = assembly.MaterialCount();
    return true;
}

}  // namespace KRV
