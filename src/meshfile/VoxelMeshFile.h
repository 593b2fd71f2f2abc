// VoxelMeshFile: the reader of one .vrmesh file, loading voxels on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "meshfile/BlockScan.h"
#include "meshfile/MeshOpenError.h"
#include "meshfile/VoxelMesh.h"

namespace meshfile {

class RawFile;
namespace detail {
struct ReaderState;
}

// Open reads the header and the voxel table; GetVoxel reads a voxel's block when its first
// holder asks and ReleaseVoxel frees it when the last lets go. The file is opened read-only,
// sharing reads only: nobody can write it while the reader has it, and a file open for writing
// cannot be opened.
class VoxelMeshFile final : public VoxelMesh {
public:
    VoxelMeshFile();
    // Closes the file if it is still open.
    ~VoxelMeshFile();
    VoxelMeshFile(const VoxelMeshFile&) = delete;
    VoxelMeshFile& operator=(const VoxelMeshFile&) = delete;

    // 1 when the file was opened and its header and table read; 0 otherwise, with the file
    // closed and the reason in GetOpenError() / GetOpenErrorText().
    int32_t Open(const char* fileName);
    // The same over a RawFile the caller opened; the reader reads from it and closes it (at Close
    // or when the open fails) but does not own the object, which must outlive the reader's use.
    int32_t Open(RawFile& source);
    // Frees every voxel and the table, closes the file: its Close result. Voxels still held are
    // freed too, so their pointers must not be used (nor released) afterwards.
    int32_t Close();

    // The channels GetVoxel loads the data of: empty (as opened) for all; otherwise voxels loaded
    // from now on hold every channel's header but only the listed ids' data, the rest of the
    // block sought past. For callers that read a few channels of files with many (the mesh
    // import reads 0, 1, 6 and 7); kept across Close.
    void SetLoadedChannels(std::vector<uint16_t> ids);

    int32_t GetNumVoxels() const override;
    MeshBox& GetVoxelBBox(MeshBox& out, int32_t index) const override;
    uint32_t GetVoxelFlags(int32_t index) const override;
    MeshVoxel* GetVoxel(int32_t index, uint64_t* loadedBytes = nullptr) override;
    // Ignores a voxel not of this reader and a release with no hold left.
    void ReleaseVoxel(MeshVoxel* voxel, uint64_t* freedBytes = nullptr) override;

    // Block offset of voxel `index` (0 for a bad index).
    uint64_t GetVoxelOffset(int32_t index) const;
    // Size of the open file; -1 when closed or when the source cannot tell.
    int64_t GetFileSize() const;

    // Scans voxel `index`'s block through the reader's own file, under the lock as a load is, and
    // no further than GetVoxelBlockEnd: its stored headers and, when asked, checksums. Leaves the
    // voxel as it is; a bad index or a closed reader scans as a block past the end.
    void ScanVoxelBlock(int32_t index, ScanDepth depth, BlockScan& out, uint32_t firstRead = 4096);

    // Where each voxel's block may end, from the table alone: at the next distinct block start,
    // at the table when the block starts before it, at the end of the file, whichever comes first.
    // A block is loaded only up to there, so voxels never read each other's bytes. UINT64_MAX when
    // nothing bounds it (a source of unknown size); the block offset itself for a block at or past
    // the end of the file.
    uint64_t GetVoxelBlockEnd(int32_t index) const;
    // The voxel whose block starts where voxel `index`'s ends (the lowest index of those sharing
    // it), or -1 when the table or the file's end bounds it.
    int32_t GetVoxelAfter(int32_t index) const;
    // The lowest voxel whose block starts where voxel `index`'s does: `index` itself unless an
    // earlier voxel has the same block (blocks at or past the end of the file are never shared).
    int32_t GetVoxelBlockOwner(int32_t index) const;
    // Two voxels whose table entries give the same block, which a sound file never has: every
    // repeat would load (and an import would join) the same bytes again. The pair whose second
    // voxel comes first; false when no block is shared.
    bool GetSharedBlock(int32_t& first, int32_t& second) const;
    // "voxels 3 and 17 share the block at offset 12", or empty.
    std::string GetSharedBlockText() const;
    uint64_t GetTableOffset() const;
    int32_t GetTableCapacity() const;

    MeshOpenError GetOpenError() const;
    // The system's error code behind CannotOpen / ReadFailed / NameTooLong, else 0.
    int32_t GetOpenErrorCode() const;
    // The entry at fault for TableCutShort.
    int32_t GetOpenErrorVoxel() const;
    // A short lower-case reason, e.g. "not a mesh file (bad magic)"; empty when nothing failed.
    // Callers prefix the file name.
    std::string GetOpenErrorText() const;

private:
    int32_t Parse();
    void ResetOpenError();
    int32_t Fail(MeshOpenError error, int32_t code = 0, int32_t voxel = 0);
    int32_t ReadTable(uint32_t voxelCount);
    int32_t IndexBlocks();  // 0 when out of memory
    void FreeTable();

    // The file, the table and the lock (detail/ReaderState.h): made once with the reader, so
    // users of this header see none of the private types.
    std::unique_ptr<detail::ReaderState> state_;
};

}  // namespace meshfile
