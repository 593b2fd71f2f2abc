// VoxelMeshFile::Open: check the header, follow the table offset, read the voxel table.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "meshfile/detail/ByteOrder.h"
#include "meshfile/FileLayout.h"
#include "meshfile/VoxelMeshFile.h"
#include "meshfile/detail/ReaderState.h"

namespace meshfile {

using namespace detail;

namespace {

constexpr uint32_t kHeaderBytes = format::kFileHeaderBytes;
constexpr uint32_t kEntryBytes = format::kTableEntryBytes;

}  // namespace

int32_t VoxelMeshFile::Open(const char* fileName) {
    Close();
    ResetOpenError();
    const int32_t result =
        state_->file.OpenWith(fileName, RawFile::kGenericRead, RawFile::kShareRead, RawFile::kOpenExisting);
    if (result != 0) {
        return Fail(result == PlatformRawFile::kNameTooLong ? MeshOpenError::NameTooLong : MeshOpenError::CannotOpen,
                    result);
    }
    state_->source = &state_->file;
    return Parse();
}

int32_t VoxelMeshFile::Open(RawFile& from) {
    Close();
    ResetOpenError();
    state_->source = &from;
    return Parse();
}

void VoxelMeshFile::ResetOpenError() {
    state_->openError = MeshOpenError::None;
    state_->openErrorCode = 0;
    state_->openErrorVoxel = 0;
    state_->openVoxelCount = 0;
    state_->tableOffset = 0;
    state_->fileSize = -1;
}

int32_t VoxelMeshFile::Fail(MeshOpenError error, int32_t code, int32_t voxel) {
    state_->openError = error;
    state_->openErrorCode = code;
    state_->openErrorVoxel = voxel;
    FreeTable();
    if (state_->source) state_->source->Close();
    state_->source = nullptr;
    return 0;
}

// A read came up short: the file's end (when the size says so, or is unknown) or a read error.
static bool ShortByError(int64_t fileSize, uint64_t position, uint64_t wanted, int32_t error) {
    return error != 0 && fileSize >= 0 && position + wanted <= uint64_t(fileSize);
}

int32_t VoxelMeshFile::Parse() {
    state_->fileSize = state_->source->GetSize();

    uint8_t header[kHeaderBytes] = {0};
    int32_t error = 0;
    const uint32_t got = uint32_t(ReadUpTo(*state_->source, header, kHeaderBytes, error));
    if (got < 4) {
        if (ShortByError(state_->fileSize, 0, 4, error)) return Fail(MeshOpenError::ReadFailed, error);
        const bool prefixOfMagic = std::memcmp(header, format::kMagicText, got) == 0;
        return Fail(prefixOfMagic ? MeshOpenError::HeaderCutShort : MeshOpenError::NotMeshFile);
    }
    if (LoadU32(header) != format::kMagic) return Fail(MeshOpenError::NotMeshFile);
    if (got < kHeaderBytes) {
        if (ShortByError(state_->fileSize, 0, kHeaderBytes, error)) return Fail(MeshOpenError::ReadFailed, error);
        return Fail(MeshOpenError::HeaderCutShort);
    }
    state_->tableOffset = LoadU64(header + 4);

    // A distance of 2^63 or more is negative and refused; one past the end would only read nothing.
    if (state_->tableOffset > uint64_t(std::numeric_limits<int64_t>::max()) ||
        (state_->fileSize >= 0 && state_->tableOffset > uint64_t(state_->fileSize)))
        return Fail(MeshOpenError::TableOffsetBeyondFile);
    if (const int32_t seek = SeekTo(*state_->source, state_->tableOffset); seek != 0)
        return Fail(MeshOpenError::ReadFailed, seek);

    uint8_t countBytes[4] = {0};
    if (ReadUpTo(*state_->source, countBytes, 4, error) < 4) {
        if (ShortByError(state_->fileSize, state_->tableOffset, 4, error))
            return Fail(MeshOpenError::ReadFailed, error);
        return Fail(MeshOpenError::VoxelCountCutShort);
    }
    return ReadTable(LoadU32(countBytes));
}

int32_t VoxelMeshFile::ReadTable(uint32_t voxelCount) {
    state_->openVoxelCount = voxelCount;
    const uint64_t entriesStart = state_->tableOffset + 4;
    // Entries the file can hold.
    uint64_t available = std::numeric_limits<uint64_t>::max();
    if (state_->fileSize >= 0)
        available =
            uint64_t(state_->fileSize) > entriesStart ? (uint64_t(state_->fileSize) - entriesStart) / kEntryBytes : 0;
    const int32_t step = state_->table.GetStep();
    // A count the bytes after the table offset cannot hold is refused at once, before anything is
    // allocated or read: the entry reported is the first one the file has no room for.
    if (voxelCount > available) {
        if (available > uint64_t(std::numeric_limits<int32_t>::max())) return Fail(MeshOpenError::TooManyVoxels);
        return Fail(MeshOpenError::TableCutShort, 0, int32_t(available));
    }
    const uint64_t wanted = voxelCount;
    if (wanted > uint64_t(std::numeric_limits<int32_t>::max() - step)) return Fail(MeshOpenError::TooManyVoxels);

    // The entries are read with few large reads into the end of the table's own storage, and each
    // row is built from its entry in one pass from the front: a row (64 bytes) never reaches an
    // entry (36 bytes) not yet used, so no second buffer is needed.
    static_assert(sizeof(VoxelEntry) >= kEntryBytes);
    const uint8_t* entries = nullptr;
    bool blocksInOrder = true;
    uint64_t previousOffset = 0;
    uint64_t whole = 0;  // entries read whole
    int32_t readError = 0;
    auto readEntries = [&](void* storage, size_t storageBytes) {
        uint8_t* area = static_cast<uint8_t*>(storage) + (storageBytes - size_t(wanted) * kEntryBytes);
        entries = area;
        const uint64_t total = wanted * kEntryBytes;
        whole = ReadUpTo(*state_->source, area, total, readError) / kEntryBytes;
    };
    auto makeRow = [&](void* where, int32_t i) {
        if (uint64_t(i) >= whole) [[unlikely]] {
            new (where) VoxelEntry;
            return;
        }
        uint8_t e[kEntryBytes];
        std::memcpy(e, entries + size_t(i) * kEntryBytes, kEntryBytes);
        const MeshBox box{LoadF32(e + 8),  LoadF32(e + 12), LoadF32(e + 16),
                          LoadF32(e + 20), LoadF32(e + 24), LoadF32(e + 28)};
        const uint64_t offset = LoadU64(e);
        // Blocks in voxel order (as the writer puts them) need no sort later.
        blocksInOrder = blocksInOrder && (i == 0 || offset > previousOffset);
        previousOffset = offset;
        new (where) VoxelEntry{offset, box, LoadU32(e + 32), 0, MeshVoxel(i)};
    };
    if (!state_->table.Fill(int32_t(wanted), readEntries, makeRow)) return Fail(MeshOpenError::OutOfMemory);
    if (whole < wanted) {
        const int32_t parsed = int32_t(whole);
        const uint64_t position = entriesStart + uint64_t(parsed) * kEntryBytes;
        if (ShortByError(state_->fileSize, position, kEntryBytes, readError))
            return Fail(MeshOpenError::ReadFailed, readError, parsed);
        return Fail(MeshOpenError::TableCutShort, 0, parsed);
    }
    if (!blocksInOrder && !IndexBlocks()) return Fail(MeshOpenError::OutOfMemory);
    return 1;
}

}  // namespace meshfile
