// MeshAssembly: the voxel walk that checks each geometry voxel's channels and appends them.
#include "import/MeshAssembly.h"

#include <cassert>
#include <cstring>
#include <type_traits>

#include "assembly/MeshFileAssembly.h"
#include "assembly/VoxelAssembly.h"
#include "meshfile/VoxelMeshFile.h"
#include "gateway/HostServices.h"

using meshfile::VoxelMesh;
using meshfile::VoxelMeshFile;

namespace KRV {

namespace {

// Joins voxel geometry into a host Mesh by handing the shared assembly a sink that writes straight
// into the mesh's arrays. BuildMeshFromVoxels works on a whole file through its reader, while
// AssembleVoxels takes any voxel source and an optional size hint. Both keep the material count
// and the refusal text in locals, so the caller's count changes only on success and its error text
// only on failure.
static_assert(sizeof(Point3) == kVertexElementSize && std::is_trivially_copyable_v<Point3>,
              "vertex elements are copied into the mesh bit for bit");

// The host mesh as the assembly's sink. Its arrays grow to exactly what is asked (the host
// keeps spare capacity itself); new faces come zeroed, as the host makes them.
class HostMeshSink {
public:
    explicit HostMeshSink(Mesh& mesh) : mesh_(mesh) {}

    bool ResizeVertices(int count) { return mesh_.setNumVerts(count, TRUE, TRUE) != FALSE; }
    bool ResizeFaces(int count) { return Relink(mesh_.setNumFaces(count, TRUE, TRUE) != FALSE); }
    // Grows the array only when base + count exceeds it: after ResizeVertices(12), adding 4
    // vertices at base 8 reallocates nothing. The existing vertices are kept when it does grow.
    bool AddVertices(int base, const std::uint8_t* xyz, int count) {
        assert(base >= 0 && base <= mesh_.getNumVerts() && count > 0 && xyz != nullptr);
        const int total = base + count;
        if (total > mesh_.getNumVerts() && !mesh_.setNumVerts(total, TRUE, TRUE)) return false;
        std::memcpy(&mesh_.verts[base], xyz, std::size_t(count) * kVertexElementSize);
        return true;
    }
    bool AddFaces(int base, int count) {
        assert(base >= 0 && base <= mesh_.getNumFaces() && count > 0);
        const int total = base + count;
        return total <= mesh_.getNumFaces() || Relink(mesh_.setNumFaces(total, TRUE, TRUE) != FALSE);
    }
    // Faces are written through the cached faces_, so AddFaces or ResizeFaces must have run first;
    // the corners must name vertices already in the mesh.
    void SetCorners(int face, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        assert(HasFace(face) && a < DWORD(mesh_.getNumVerts()) && b < DWORD(mesh_.getNumVerts()) &&
               c < DWORD(mesh_.getNumVerts()));
        faces_[face].setVerts(DWORD(a), DWORD(b), DWORD(c));
    }
    void SetFaceInfo(int face, std::uint32_t smoothingGroup, std::uint32_t materialId) {
        assert(HasFace(face));
        Face& f = faces_[face];
        f.setSmGroup(smoothingGroup);
        f.flags |= EDGE_ALL;
        // The host keeps material ids in 16 bits, so larger ones wrap: 70000 is stored as 4464.
        f.setMatID(MtlID(materialId & 0xFFFF));
    }
    // Relinks last, because freeing the mesh leaves faces_ pointing at the released array.
    void Clear() {
        mesh_.FreeAll();
        mesh_.setNumVerts(0, FALSE, TRUE);
        mesh_.setNumFaces(0, FALSE, TRUE);
        Relink(true);
    }

private:
    // Also checks that faces_ still is the mesh's own array, which catches a resize that bypassed
    // Relink.
    bool HasFace(int face) const { return face >= 0 && face < mesh_.getNumFaces() && faces_ == mesh_.faces; }
    // The face array may have moved.
    bool Relink(bool result) {
        // Runs even when the resize failed, so faces_ follows whatever array the mesh now has; the
        // result is only passed through.
        faces_ = mesh_.faces;
        return result;
    }

    Mesh& mesh_;
    Face* faces_ = nullptr;
};

}  // namespace

bool AssembleVoxels(VoxelMesh& source, Mesh& mesh, std::int32_t* materialCount, std::vector<std::string>* materialNames,
                    std::string* error, const MeshSizeHint* hint) {
    HostMeshSink sink(mesh);
    AssembledMesh assembled;
    std::string refusal;
    if (!JoinGeometryVoxels(source, sink, hint, materialNames, assembled, refusal)) {
        if (error) *error = std::move(refusal);
        return false;
    }
    if (materialCount) *materialCount = assembled.materialCount;
    return true;
}

bool BuildMeshFromVoxels(VoxelMeshFile& reader, Mesh& mesh, std::int32_t* materialCount,
                         std::vector<std::string>* materialNames, std::string* error) {
    HostMeshSink sink(mesh);
    AssembledMesh assembled;
    std::string refusal;
    MeshFileRequest request;
    request.materialNames = materialNames;
    // The data of channels the assembly does not read is sought past, not loaded.
    reader.SetLoadedChannels(AssemblyChannelIds());
    const bool built = AssembleMeshFile(reader, sink, request, assembled, refusal);
    reader.Close();
    if (!built) {
        if (error) *error = std::move(refusal);
        return false;
    }
    if (materialCount) *materialCount = assembled.materialCount;
    return true;
}

}  // namespace KRV
