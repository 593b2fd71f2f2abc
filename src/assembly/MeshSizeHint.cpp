// MeshSizeHint: vertex and face totals read from each block's channel headers before assembly.
#include "assembly/MeshSizeHint.h"

#include <algorithm>
#include <climits>

#include "assembly/ChannelLayout.h"
#include "meshfile/BlockScan.h"
#include "meshfile/FileLayout.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"

using meshfile::BlockDamage;
using meshfile::BlockScan;
using meshfile::ScanDepth;
using meshfile::StoredChannel;
using meshfile::VoxelMeshFile;

namespace KRV {

namespace {

// The hint reads a block's count and headers only: a first read this large holds those of any
// usual block.
constexpr std::uint32_t kHeadRead = 1024;

// What the reader would make of voxel `index`'s damaged block, as the import names it; empty when
// the block loads as its headers say (data cut short by the file's end is the assembly's to meet).
std::string DamageText(const BlockScan& scan, const VoxelMeshFile& reader, std::int32_t index) {
    if (scan.readFailed) return {};  // a read error: the reader meets it too and shows what it could load
    if (scan.RunsIntoNext()) {
        const std::int32_t after = reader.GetVoxelAfter(index);
        const std::string into =
            after >= 0 ? "the block of voxel " + std::to_string(after) : std::string("the voxel table");
        return "its block runs into " + into + " at offset " + std::to_string(scan.end);
    }
    switch (scan.damage) {
    case BlockDamage::PastEnd:
    case BlockDamage::CountCutShort:
        return "its block at " + std::to_string(scan.offset) + " lies past the end of the file (" +
               std::to_string(scan.fileSize) + " bytes)";
    case BlockDamage::NegativeCount: return "its channel count " + std::to_string(scan.declaredCount) + " is negative";
    case BlockDamage::TooManyChannels:
        return "its " + std::to_string(scan.declaredCount) + " channel headers cannot be held in memory";
    case BlockDamage::HeadersCutShort:
        return "its " + std::to_string(scan.declaredCount) + " channel headers run past the end of the file";
    default: return {};
    }
}

// Adds the largest vertex and face claims among the channel headers of the scanned block of
// voxel `index`; says what is wrong when the reader would load it without its channels or past
// its bounds.
std::string AddBlockClaims(const BlockScan& scan, const VoxelMeshFile& reader, std::int32_t index,
                           std::int64_t& vertices, std::int64_t& faces) {
    if (scan.damage == BlockDamage::None || scan.damage == BlockDamage::ChecksumsCutShort) {
        const std::int64_t left = std::int64_t(scan.fileSize) - std::int64_t(scan.offset) - 4;
        std::int64_t blockVertices = 0, blockFaces = 0;
        for (const StoredChannel& c : scan.channels) {
            const bool isVertices = c.channelId == kVertexChannel;
            if ((!isVertices && c.channelId != kFaceChannel) ||
                c.elementSize != (isVertices ? kVertexElementSize : kFaceElementSize) || c.numElements <= 0 ||
                std::int64_t(c.numElements) * c.elementSize > left)
                continue;
            std::int64_t& claim = isVertices ? blockVertices : blockFaces;
            claim = std::max<std::int64_t>(claim, c.numElements);
        }
        vertices += blockVertices;
        faces += blockFaces;
    }
    return DamageText(scan, reader, index);
}

}  // namespace

MeshSizeHint ReadMeshSizeHint(VoxelMeshFile& reader, std::uint32_t voxelFlag) {
    const std::int64_t fileSize = reader.GetFileSize();
    std::int64_t vertices = 0, faces = 0;
    std::string damage;
    if (fileSize > 0) {
        const std::int32_t numVoxels = reader.GetNumVoxels();
        BlockScan block;
        for (std::int32_t i = 0; i < numVoxels; ++i) {
            if (!(reader.GetVoxelFlags(i) & voxelFlag)) continue;
            reader.ScanVoxelBlock(i, ScanDepth::Headers, block, kHeadRead);
            const std::string wrong = AddBlockClaims(block, reader, i, vertices, faces);
            if (!wrong.empty() && damage.empty()) damage = "voxel " + std::to_string(i) + ": " + wrong;
        }
        // Together the claims cannot hold more elements than the file has bytes for.
        vertices = std::min<std::int64_t>({vertices, INT_MAX, fileSize / kVertexElementSize});
        faces = std::min<std::int64_t>({faces, INT_MAX, fileSize / kFaceElementSize});
    }
    return {int(vertices), int(faces), damage};
}

}  // namespace KRV
