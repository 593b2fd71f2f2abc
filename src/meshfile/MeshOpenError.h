// MeshOpenError: why VoxelMeshFile::Open refused a file.
#pragma once

namespace meshfile {

enum class MeshOpenError {
    None,                   // opened (or never tried)
    NameTooLong,            // 260 characters or more
    CannotOpen,             // the system refused; GetOpenErrorCode() has its code
    ReadFailed,             // a read failed while bytes were left; GetOpenErrorCode() has its code
    HeaderCutShort,         // fewer than 12 bytes of header
    NotMeshFile,            // the magic is not "vray"
    TableOffsetBeyondFile,  // the table offset lies past the end of the file (or is negative)
    VoxelCountCutShort,     // fewer than 4 bytes left at the table offset
    TableCutShort,          // entry GetOpenErrorVoxel() is not all there
    TooManyVoxels,          // the voxel count does not fit the table
    OutOfMemory,            // the table could not be allocated
};

}  // namespace meshfile
