// MeshAssembly: the voxel walk that checks each geometry voxel's channels and appends them.
#include "import/MeshAssembly.h"

#include <bitset>
#include <climits>
#include <cstring>
#include <type_traits>

#include "import/ChannelLayout.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"
#include "plugin/HostServices.h"

namespace KRV {

namespace {

static_assert(sizeof(Point3) == kVertexElementSize && std::is_trivially_copyable_v<Point3>,
              "vertex elements are copied into the mesh bit for bit");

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

// One refusal, phrased for the user's message.
class Refusal {
public:
    Refusal(std::int32_t voxel, int channelId) : voxel_(voxel), channelId_(channelId) {}
    std::string Text(const std::string& what) const
    {
        return "voxel " + std::to_string(voxel_) + ", channel " + std::to_string(channelId_) + " (" +
               ChannelRole(channelId_) + "): " + what;
    }

private:
    std::int32_t voxel_;
    int channelId_;
};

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

struct Assembly {
    Assembly(Mesh& target, std::vector<std::string>* names) : mesh(target), wantNames(names) {}

    Mesh& mesh;
    std::vector<std::string>* wantNames;
    std::bitset<kMaterialIdLimit> usedIds;
    std::vector<std::string> names;
    bool namesSeen = false;
    int vertexBase = 0;
    int faceBase = 0;
    // Elements filled so far; the arrays may be longer while a size hint is in use.
    int usedVerts = 0;
    int usedFaces = 0;
    std::string error;

    bool Fail(std::int32_t voxel, int channelId, const std::string& what)
    {
        error = Refusal(voxel, channelId).Text(what);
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
        if (total > mesh.getNumVerts() && !mesh.setNumVerts(total, TRUE, TRUE))
            return Fail(voxel, kVertexChannel, "out of memory for " + std::to_string(total) + " vertices");
        vertexBase = base;
        usedVerts = total;
        if (channel.numElements > 0)
            std::memcpy(&mesh.verts[base], channel.GetData(), std::size_t(channel.numElements) * kVertexElementSize);
        return true;
    }

    bool AddFaces(std::int32_t voxel, const MeshChannel& channel)
    {
        const int base = usedFaces;
        const int count = channel.numElements;
        if (count > INT_MAX - base)
            return Fail(voxel, kFaceChannel, "the mesh would pass " + std::to_string(INT_MAX) + " faces");
        const int total = base + count;
        if (total > mesh.getNumFaces() && !mesh.setNumFaces(total, TRUE, TRUE))
            return Fail(voxel, kFaceChannel, "out of memory for " + std::to_string(total) + " faces");
        faceBase = base;
        usedFaces = total;
        // Corners count within the vertices from the vertex base on: this voxel's own, or those
        // of the last voxel that had vertices when this one has none.
        const std::uint32_t range = std::uint32_t(usedVerts - vertexBase);
        const auto* data = static_cast<const std::uint8_t*>(channel.GetData());
        Face* faces = mesh.faces + base;
        for (int k = 0; k < count; ++k) {
            const std::uint8_t* element = data + std::size_t(k) * kFaceElementSize;
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t index = ReadWord(element, std::size_t(c) * 4);
                if (index >= range)
                    return Fail(voxel, kFaceChannel, "face " + std::to_string(k) + " refers to vertex " +
                                                         std::to_string(index) + " of " + std::to_string(range));
                faces[k].v[c] = DWORD(index) + DWORD(vertexBase);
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
        Face* faces = mesh.faces + faceBase;
        for (int k = 0; k < count; ++k) {
            const std::uint8_t* element = data + std::size_t(k) * kFaceInfoElementSize;
            const std::uint32_t materialId = ReadWord(element, 8);
            Face& face = faces[k];
            face.setSmGroup(ReadWord(element, 0));
            face.flags |= EDGE_ALL;
            face.setMatID(MtlID(materialId & 0xFFFF));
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
        // Every layout is checked before the mesh changes.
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

void EmptyMesh(Mesh& mesh)
{
    mesh.FreeAll();
    mesh.setNumVerts(0, FALSE, TRUE);
    mesh.setNumFaces(0, FALSE, TRUE);
}

}  // namespace

// Allocates the arrays for the whole file at once; a hint the host cannot meet is dropped.
void Presize(Mesh& mesh, const MeshSizeHint& hint)
{
    if (!mesh.setNumVerts(hint.vertices, FALSE, TRUE))
        mesh.setNumVerts(0, FALSE, TRUE);
    if (!mesh.setNumFaces(hint.faces, FALSE, TRUE))
        mesh.setNumFaces(0, FALSE, TRUE);
}

bool AssembleVoxels(VoxelMesh& source, Mesh& mesh, std::int32_t* materialCount,
                    std::vector<std::string>* materialNames, std::string* error, const MeshSizeHint* hint)
{
    EmptyMesh(mesh);
    if (hint)
        Presize(mesh, *hint);
    Assembly assembly(mesh, materialNames);
    const std::int32_t numVoxels = source.GetNumVoxels();
    for (std::int32_t i = 0; i < numVoxels; ++i) {
        if (!(source.GetVoxelFlags(i) & VOXEL_FLAG_GEOMETRY))
            continue;
        VoxelHold hold(source, i);
        if (!hold.get())
            continue;  // only an index out of range gives none
        if (!assembly.AddVoxel(i, *hold.get())) {
            EmptyMesh(mesh);
            if (error)
                *error = assembly.error;
            return false;
        }
    }
    // Trim what a generous hint left over; shrinking keeps the elements filled.
    if (mesh.getNumVerts() != assembly.usedVerts)
        mesh.setNumVerts(assembly.usedVerts, TRUE, TRUE);
    if (mesh.getNumFaces() != assembly.usedFaces)
        mesh.setNumFaces(assembly.usedFaces, TRUE, TRUE);
    if (materialNames && assembly.namesSeen)
        *materialNames = std::move(assembly.names);
    if (materialCount)
        *materialCount = std::int32_t(assembly.usedIds.count());
    return true;
}

bool BuildMeshFromVoxels(VoxelMeshFile& reader, Mesh& mesh, std::int32_t* materialCount,
                         std::vector<std::string>* materialNames, std::string* error, const MeshSizeHint* hint)
{
    // Entries that repeat a block would join its geometry once per entry: refused from the table.
    if (const std::string shared = reader.GetSharedBlockText(); !shared.empty()) {
        EmptyMesh(mesh);
        if (error)
            *error = shared;
        reader.Close();
        return false;
    }
    const bool built = AssembleVoxels(reader, mesh, materialCount, materialNames, error, hint);
    reader.Close();
    return built;
}

}  // namespace KRV
