// The .vrmesh writer: header with a zero table offset, blocks from offset 12, the table after
// the last block, then the table offset filled in. VoxelMesh's whole save and VoxelMeshWriter's
// voxel by voxel write the same bytes.
#include <cstdio>
#include <memory>
#include <new>

#include "meshfile/detail/ByteOrder.h"
#include "meshfile/FileLayout.h"
#include "meshfile/detail/GrowArray.h"
#include "meshfile/PlatformRawFile.h"
#include "meshfile/VoxelMesh.h"
#include "meshfile/VoxelMeshWriter.h"

namespace meshfile {

using namespace detail;

namespace {

constexpr uint32_t kEntryBytes = format::kTableEntryBytes;

bool WriteU32(RawFile& out, uint32_t value) {
    uint8_t bytes[4];
    StoreU32(bytes, value);
    return WriteExactly(out, bytes, 4);
}

bool WriteU64(RawFile& out, uint64_t value) {
    uint8_t bytes[8];
    StoreU64(bytes, value);
    return WriteExactly(out, bytes, 8);
}

// Magic and a zero table offset; `tableOffsetPos` gets where the offset goes.
bool WriteHeader(RawFile& out, uint64_t& tableOffsetPos) {
    if (!WriteU32(out, format::kMagic)) return false;
    const int64_t position = out.Tell();
    if (position < 0) return false;
    tableOffsetPos = uint64_t(position);
    return WriteU64(out, 0);
}

// The voxel count and the entries, written in chunks of one buffer.
template <typename EntryAt>
bool WriteTable(RawFile& out, int32_t count, EntryAt entryAt) {
    if (!WriteU32(out, uint32_t(count))) return false;
    constexpr int32_t kChunk = 4096;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kChunk * kEntryBytes]);
    if (!buffer) return false;
    for (int32_t first = 0; first < count; first += kChunk) {
        const int32_t n = count - first < kChunk ? count - first : kChunk;
        uint8_t* p = buffer.get();
        for (int32_t i = first; i < first + n; ++i) {
            uint64_t offset = 0;
            MeshBox box;
            uint32_t flags = 0;
            entryAt(i, offset, box, flags);
            p = StoreU64(p, offset);
            p = StoreF32(p, box.minX);
            p = StoreF32(p, box.minY);
            p = StoreF32(p, box.minZ);
            p = StoreF32(p, box.maxX);
            p = StoreF32(p, box.maxY);
            p = StoreF32(p, box.maxZ);
            p = StoreU32(p, flags);
        }
        if (!WriteExactly(out, buffer.get(), uint32_t(n) * kEntryBytes)) return false;
    }
    return true;
}

}  // namespace

int32_t VoxelMesh::SaveToStream(RawFile& out) {
    uint64_t tableOffsetPos = 0;
    if (!WriteHeader(out, tableOffsetPos)) return 0;
    const int32_t count = GetNumVoxels();
    if (count < 0) return 0;
    std::unique_ptr<uint64_t[]> offsets(new (std::nothrow) uint64_t[size_t(count) + 1]);
    if (!offsets) return 0;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t position = out.Tell();
        if (position < 0) return 0;
        offsets[i] = uint64_t(position);
        MeshVoxel* voxel = GetVoxel(i);
        if (!voxel) return 0;
        const int32_t written = voxel->WriteChannels(out);
        ReleaseVoxel(voxel);
        if (!written) return 0;
    }
    const int64_t tableOffset = out.Tell();
    if (tableOffset < 0) return 0;
    const bool tableWritten = WriteTable(out, count, [&](int32_t i, uint64_t& offset, MeshBox& box, uint32_t& flags) {
        offset = offsets[i];
        GetVoxelBBox(box, i);
        flags = GetVoxelFlags(i);
    });
    if (!tableWritten) return 0;
    if (SeekTo(out, tableOffsetPos) != 0) return 0;
    return WriteU64(out, uint64_t(tableOffset)) ? 1 : 0;
}

int32_t VoxelMesh::SaveToFile(const char* fileName) {
    PlatformRawFile out;
    if (out.OpenForWriting(fileName, 0) != 0) return 0;
    const int32_t saved = SaveToStream(out);
    const int32_t closed = out.Close();
    if (saved && closed == 0) return 1;
    // Not a mesh file: leave nothing that looks like one behind.
    std::remove(out.GetFileName());
    return 0;
}

MeshBox& VoxelMesh::GetBBox(MeshBox& out) const {
    out = MeshBox::Empty();
    for (int32_t i = GetNumVoxels() - 1; i >= 0; --i) {
        MeshBox box;
        out.Include(GetVoxelBBox(box, i));
    }
    return out;
}

// What the save keeps between the header and the table.
struct VoxelMeshWriter::State {
    struct Entry {
        MeshBox bbox;
        uint32_t flags = 0;
        uint64_t fileOffset = 0;  // where the voxel's block starts
    };
    explicit State(RawFile& out) : stream(out) {}
    RawFile& stream;
    detail::GrowArray<Entry> entries{100};
    uint64_t tableOffsetPos = 0;
    bool failed = false;  // some write, seek or position query of this save failed
};

VoxelMeshWriter::VoxelMeshWriter(RawFile& out) : state_(new (std::nothrow) State(out)) {
    if (state_) state_->failed = !WriteHeader(out, state_->tableOffsetPos);
}

VoxelMeshWriter::~VoxelMeshWriter() = default;

bool VoxelMeshWriter::Save(const MeshVoxel& voxel, const MeshBox& box, uint32_t flags) {
    if (!state_ || state_->failed) return false;
    State& state = *state_;
    const int32_t n = state.entries.GetCount();
    const int64_t position = state.stream.Tell();
    if (position < 0 || !state.entries.SetCount(n + 1)) {
        state.failed = true;
        return false;
    }
    State::Entry& entry = state.entries[n];
    entry.fileOffset = uint64_t(position);
    entry.bbox = box;
    entry.flags = flags;
    if (!voxel.WriteChannels(state.stream)) state.failed = true;
    return !state.failed;
}

bool VoxelMeshWriter::Finish() {
    const std::unique_ptr<State> owned = std::move(state_);
    if (!owned || owned->failed) return false;
    RawFile& out = owned->stream;
    const int64_t tableOffset = out.Tell();
    if (tableOffset < 0) return false;
    out.Flush();
    if (SeekTo(out, owned->tableOffsetPos) != 0 || !WriteU64(out, uint64_t(tableOffset))) return false;
    out.Flush();
    if (SeekTo(out, uint64_t(tableOffset)) != 0) return false;
    const detail::GrowArray<State::Entry>& entries = owned->entries;
    const bool written =
        WriteTable(out, entries.GetCount(), [&](int32_t i, uint64_t& offset, MeshBox& box, uint32_t& flags) {
            offset = entries[i].fileOffset;
            box = entries[i].bbox;
            flags = entries[i].flags;
        });
    out.Flush();
    return written;
}

}  // namespace meshfile
