// The reader's reasons for refusing a file, as short lower-case text.
#include <string>

#include "meshfile/VoxelMeshFile.h"
#include "meshfile/detail/ReaderState.h"

namespace meshfile {

std::string VoxelMeshFile::GetOpenErrorText() const {
    switch (state_->openError) {
    case MeshOpenError::None: return "";
    case MeshOpenError::NameTooLong: return "file name too long (260 characters or more)";
    case MeshOpenError::CannotOpen: return "cannot open: " + SystemErrorText(state_->openErrorCode);
    case MeshOpenError::ReadFailed: return "read error: " + SystemErrorText(state_->openErrorCode);
    case MeshOpenError::HeaderCutShort: return "header cut short";
    case MeshOpenError::NotMeshFile: return "not a mesh file (bad magic)";
    case MeshOpenError::TableOffsetBeyondFile:
        return "table offset " + std::to_string(state_->tableOffset) + " beyond the file" +
               (state_->fileSize >= 0 ? " (" + std::to_string(state_->fileSize) + " bytes)" : std::string());
    case MeshOpenError::VoxelCountCutShort: return "voxel table cut short at the voxel count";
    case MeshOpenError::TableCutShort:
        return "voxel table cut short at voxel " + std::to_string(state_->openErrorVoxel) + " of " +
               std::to_string(state_->openVoxelCount);
    case MeshOpenError::TooManyVoxels: return "too many voxels (" + std::to_string(state_->openVoxelCount) + ")";
    case MeshOpenError::OutOfMemory:
        return "out of memory for a table of " + std::to_string(state_->openVoxelCount) + " voxels";
    }
    return "unknown error";
}

}  // namespace meshfile
