// MeshArrays: geometry voxels joined into flat arrays, with the plug-in's checks and refusals.
#include "MeshArrays.h"

#include <algorithm>
#include <bitset>
#include <climits>
#include <cstring>

#include "import/ChannelLayout.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMesh.h"

namespace pyvrmesh {

namespace {

using namespace KRV;

// The plug-in's names of the channel roles, for the same refusal texts.
const char* ChannelRole(int id)
{
    switch (id) {
    case kVertexChannel: return "vertices";
    case kFaceChannel: return "faces";
    case kFaceInfoChannel: return "face info";
    case kMaterialNameChannel: return "material names";
    }
    return "?";
}

ChannelBytes BytesOf(const MeshChannel& channel)
{
    return {static_cast<const std::uint8_t*>(channel.GetData()), channel.GetDataSize(), channel.elementSize,
            channel.numElements};
}

// Holds one voxel of the source for the scope, so every way out releases it.
class VoxelHold {
public:
    VoxelHold(VoxelMesh& source, std::int32_t index) : source_(source), voxel_(source.GetVoxel(index)) {}
    ~VoxelHold()
    {
        if (voxel_)
            source_.ReleaseVoxel(voxel_);
    }
    VoxelHold(const VoxelHold&) = delete;
    VoxelHold& operator=(const VoxelHold&) = delete;
    MeshVoxel* get() const { return voxel_; }

private:
    VoxelMesh& source_;
    MeshVoxel* voxel_;
};

// Grows an array to at least `total` elements: doubling where that fits, so a hint that falls
// short costs a few copies rather than one per voxel, else exactly `total`.
template <typename Resize>
bool GrowTo(std::int64_t capacity, std::int64_t total, Resize resize)
{
    if (total <= capacity)
        return true;
    const std::int64_t doubled = std::min<std::int64_t>(std::max<std::int64_t>(capacity * 2, 16), INT_MAX);
    return (doubled > total && resize(doubled)) || resize(total);
}

struct Assembly {
    Assembly(MeshArrayStore& target, std::vector<std::string>* names) : store(target), wantNames(names) {}

    MeshArrayStore& store;
    std::vector<std::string>* wantNames;
    std::bitset<kMaterialIdLimit> usedIds;
    std::vector<std::string> names;
    bool namesSeen = false;
    int vertexBase = 0;
    int faceBase = 0;
    int usedVerts = 0;
    int usedFaces = 0;
    std::string error;

    bool Fail(std::int32_t voxel, int channelId, const std::string& what)
    {
        error = "voxel " + std::to_string(voxel) + ", channel " + std::to_string(channelId) + " (" +
                ChannelRole(channelId) + "): " + what;
        return false;
    }

    bool CheckLayout(std::int32_t voxel, int channelId, const MeshChannel* channel, std::int32_t elementSize)
    {
        if (!channel)
            return true;
        const ChannelBytes bytes = BytesOf(*channel);
        const ChannelFault fault = CheckChannel(bytes, elementSize);
        return fault == ChannelFault::None ||
               Fail(voxel, channelId, DescribeChannelFault(fault, bytes, elementSize));
    }

    bool AddVertices(std::int32_t voxel, const MeshChannel& channel)
    {
        const int base = usedVerts;
        if (channel.numElements > INT_MAX - base)
            return Fail(voxel, kVertexChannel, "the mesh would pass " + std::to_string(INT_MAX) + " vertices");
        const int total = base + channel.numElements;
        if (!GrowTo(store.VertexCapacity(), total, [&](std::int64_t n) { return store.ResizeVertices(n); }))
            return Fail(voxel, kVertexChannel, "out of memory for " + std::to_string(total) + " vertices");
        vertexBase = base;
        usedVerts = total;
        if (channel.numElements > 0)
            std::memcpy(store.Vertices() + std::size_t(base) * 3, channel.GetData(),
                        std::size_t(channel.numElements) * kVertexElementSize);
        return true;
    }

    bool AddFaces(std::int32_t voxel, const MeshChannel& channel)
    {
        const int base = usedFaces;
        const int count = channel.numElements;
        if (count > INT_MAX - base)
            return Fail(voxel, kFaceChannel, "the mesh would pass " + std::to_string(INT_MAX) + " faces");
        const int total = base + count;
        if (!GrowTo(store.FaceCapacity(), total, [&](std::int64_t n) { return store.ResizeFaces(n); }))
            return Fail(voxel, kFaceChannel, "out of memory for " + std::to_string(total) + " faces");
        faceBase = base;
        usedFaces = total;
        // New faces start as the host's do: no material id, no smoothing group.
        std::fill_n(store.MaterialIds() + base, count, std::uint16_t(0));
        std::fill_n(store.SmoothingGroups() + base, count, std::uint32_t(0));
        // Corners count within the vertices from the vertex base on: this voxel's own, or those
        // of the last voxel that had vertices when this one has none.
        const std::uint32_t range = std::uint32_t(usedVerts - vertexBase);
        const auto* data = static_cast<const std::uint8_t*>(channel.GetData());
        std::uint32_t* corners = store.Faces() + std::size_t(base) * 3;
        for (int k = 0; k < count; ++k) {
            const std::uint8_t* element = data + std::size_t(k) * kFaceElementSize;
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t index = ReadWord(element, std::size_t(c) * 4);
                if (index >= range)
                    return Fail(voxel, kFaceChannel, "face " + std::to_string(k) + " refers to vertex " +
                                                         std::to_string(index) + " of " + std::to_string(range));
                corners[std::size_t(k) * 3 + std::size_t(c)] = index + std::uint32_t(vertexBase);
            }
        }
        return true;
    }

    void AddFaceInfo(const MeshChannel& channel)
    {
        // Entries past the mesh's last face have no face to land on and are skipped.
        const std::int64_t room = std::int64_t(usedFaces) - faceBase;
        const int count = int(std::min<std::int64_t>(channel.numElements, room));
        const auto* data = static_cast<const std::uint8_t*>(channel.GetData());
        std::uint16_t* ids = store.MaterialIds() + faceBase;
        std::uint32_t* groups = store.SmoothingGroups() + faceBase;
        for (int k = 0; k < count; ++k) {
            const std::uint8_t* element = data + std::size_t(k) * kFaceInfoElementSize;
            const std::uint32_t materialId = ReadWord(element, 8);
            groups[k] = ReadWord(element, 0);
            ids[k] = std::uint16_t(materialId & 0xFFFF);
            if (materialId < kMaterialIdLimit)
                usedIds.set(materialId);
        }
    }

    void TakeNames(const MeshChannel& channel)
    {
        const std::size_t wanted = usedIds.count();
        const std::size_t held = std::size_t(channel.numElements);
        const auto* data = static_cast<const std::uint8_t*>(channel.GetData());
        names.clear();
        for (std::size_t k = 0; k < wanted && k < held; ++k)
            names.push_back(ReadMaterialName(data + k * kMaterialNameElementSize));
        namesSeen = true;
    }

    bool AddVoxel(std::int32_t index, MeshVoxel& voxel)
    {
        const MeshChannel* vertices = voxel.GetChannel(kVertexChannel);
        const MeshChannel* faces = voxel.GetChannel(kFaceChannel);
        const MeshChannel* faceInfo = voxel.GetChannel(kFaceInfoChannel);
        const MeshChannel* materialNames = wantNames ? voxel.GetChannel(kMaterialNameChannel) : nullptr;
        // Every layout is checked before the arrays change.
        if (!CheckLayout(index, kVertexChannel, vertices, kVertexElementSize) ||
            !CheckLayout(index, kFaceChannel, faces, kFaceElementSize) ||
            !CheckLayout(index, kFaceInfoChannel, faceInfo, kFaceInfoElementSize) ||
            !CheckLayout(index, kMaterialNameChannel, materialNames, kMaterialNameElementSize))
            return false;
        if (vertices && !AddVertices(index, *vertices))
            return false;
        if (faces && !AddFaces(index, *faces))
            return false;
        if (faceInfo)
            AddFaceInfo(*faceInfo);
        if (materialNames)
            TakeNames(*materialNames);
        return true;
    }
};

void Empty(MeshArrayStore& store)
{
    store.ResizeVertices(0);
    store.ResizeFaces(0);
}

}  // namespace

bool AssembleArrays(VoxelMesh& source, MeshArrayStore& store, const KRV::MeshSizeHint* hint,
                    std::vector<std::string>* materialNames, AssembledCounts& counts, std::string& error)
{
    Empty(store);
    // Sized once for the whole file; a hint that cannot be met is dropped.
    if (hint) {
        if (!store.ResizeVertices(hint->vertices))
            store.ResizeVertices(0);
        if (!store.ResizeFaces(hint->faces))
            store.ResizeFaces(0);
    }
    Assembly assembly(store, materialNames);
    const std::int32_t numVoxels = source.GetNumVoxels();
    for (std::int32_t i = 0; i < numVoxels; ++i) {
        if (!(source.GetVoxelFlags(i) & VOXEL_FLAG_GEOMETRY))
            continue;
        VoxelHold hold(source, i);
        if (!hold.get())
            continue;  // only an index out of range gives none
        if (!assembly.AddVoxel(i, *hold.get())) {
            Empty(store);
            error = assembly.error;
            return false;
        }
    }
    // Shrinking keeps the elements filled and cannot run out of memory.
    if (store.VertexCapacity() != assembly.usedVerts)
        store.ResizeVertices(assembly.usedVerts);
    if (store.FaceCapacity() != assembly.usedFaces)
        store.ResizeFaces(assembly.usedFaces);
    if (materialNames && assembly.namesSeen)
        *materialNames = std::move(assembly.names);
    counts.vertices = assembly.usedVerts;
    counts.faces = assembly.usedFaces;
    counts.materialCount = std::int32_t(assembly.usedIds.count());
    return true;
}

}  // namespace pyvrmesh
