// VoxelMesh: a source of voxels, and the writer of .vrmesh files built on it.
#pragma once

#include <cstdint>

#include "meshfile/MeshBox.h"
#include "meshfile/MeshVoxel.h"

namespace meshfile {

class RawFile;

// The save operations use only the five pure ones, so any voxel source can be written.
// The savers report failure: SaveToStream returns 0 when a write, seek or position query failed
// or a voxel could not be written whole, 1 otherwise.
class VoxelMesh {
public:
    virtual int32_t GetNumVoxels() const = 0;
    // Copies voxel `index`'s box into `out` and returns it (the empty box for a bad index).
    virtual MeshBox& GetVoxelBBox(MeshBox& out, int32_t index) const = 0;
    virtual uint32_t GetVoxelFlags(int32_t index) const = 0;
    // The voxel, loaded and held until the matching ReleaseVoxel; `loadedBytes` gets its memory
    // usage when this call loaded it, else 0. Null only for an index out of range.
    virtual MeshVoxel* GetVoxel(int32_t index, uint64_t* loadedBytes = nullptr) = 0;
    // Lets go of one hold; `freedBytes` gets the memory usage freed by the last one, else 0.
    virtual void ReleaseVoxel(MeshVoxel* voxel, uint64_t* freedBytes = nullptr) = 0;

    // Writes the whole mesh to `out`, open and positioned where the file starts; leaves the
    // position just after the header.
    virtual int32_t SaveToStream(RawFile& out);
    // Creates (or truncates) the named file and saves into it: 1 on success, 0 when it could not
    // be created (for one, because a reader holds it: that file is left untouched), written or
    // closed. A file that was created but not written whole is removed.
    virtual int32_t SaveToFile(const char* fileName);
    // The box of all voxels; the empty box when there are none.
    virtual MeshBox& GetBBox(MeshBox& out) const;
    // (Voxel by voxel, without a source: VoxelMeshWriter.)

protected:
    // Not deleted through this interface (no virtual destructor): each implementation is destroyed
    // as its own class, and is final where nothing derives from it.
    ~VoxelMesh() = default;
};

}  // namespace meshfile
