// Sample mesh files: the procedural torus of SampleShape.h as a voxel source and on disk.
#pragma once

#include <string>

#include "meshfile/VoxelMesh.h"
#include "sample/SampleShape.h"

namespace sample {

// A VoxelMesh whose voxels are generated when they are taken, so saving it holds one voxel at a
// time. Options must be valid (ValidateSampleOptions). One thread at a time: it has no lock.
class SampleMesh : public meshfile::VoxelMesh {
public:
    explicit SampleMesh(const SampleOptions& options);
    ~SampleMesh();
    SampleMesh(const SampleMesh&) = delete;
    SampleMesh& operator=(const SampleMesh&) = delete;

    int32_t GetNumVoxels() const override;
    meshfile::MeshBox& GetVoxelBBox(meshfile::MeshBox& out, int32_t index) const override;
    uint32_t GetVoxelFlags(int32_t index) const override;
    // Null for an index out of range or when the voxel cannot be allocated.
    meshfile::MeshVoxel* GetVoxel(int32_t index, uint64_t* loadedBytes = nullptr) override;
    void ReleaseVoxel(meshfile::MeshVoxel* voxel, uint64_t* freedBytes = nullptr) override;

private:
    struct Held;
    SampleLayout layout;
    Held* held;  // the voxels currently taken, by index
};

// Fills `out` with sample voxel `index` as the reader would hold it (channels sorted by id).
// False when the channels cannot be allocated.
bool MakeSampleMeshVoxel(const SampleLayout& layout, int index, meshfile::MeshVoxel* out);

// Writes the sample to `path` through the library's writer. On failure returns false with a
// reason in `error` (bad options, or the file could not be created or written; a file held open
// by a reader is left untouched).
bool WriteSampleMesh(const char* path, const SampleOptions& options, std::string* error);

}  // namespace sample
