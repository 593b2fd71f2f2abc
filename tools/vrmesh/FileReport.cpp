// File walk behind `vrmesh info` and `vrmesh verify`.
#include "vrmesh/FileReport.h"

#include <algorithm>

#include "meshfile/FaceVarying.h"
#include "meshfile/FileLayout.h"
#include "meshfile/VoxelMeshFile.h"
#include "vrmesh/StoredBlock.h"

using meshfile::BlockScan;
using meshfile::ChannelName;
using meshfile::CheckFaceVarying;
using meshfile::FaceVaryingPair;
using meshfile::MeshChannel;
using meshfile::MeshOpenError;
using meshfile::MeshVoxel;
using meshfile::ScanDepth;
using meshfile::VoxelMeshFile;

namespace vrmesh {
namespace {

bool SameHeader(const meshfile::StoredChannel& stored, const MeshChannel& loaded) {
    return stored.channelId == loaded.channelId && stored.elementSize == loaded.elementSize &&
           stored.numElements == loaded.numElements && stored.flags == loaded.flags && stored.extra == loaded.extra;
}

// The reader holds channels sorted (not stably), so each loaded channel is paired with an unused
// stored one of the same header, preferring the one whose stored checksum agrees with the data.
void PairStoredChecksums(const BlockScan& block, VoxelReport* report, const MeshVoxel& voxel) {
    std::vector<bool> taken(block.channels.size(), false);
    for (int32_t i = 0; i < voxel.numChannels; ++i) {
        const MeshChannel& loaded = voxel.channels[i];
        ChannelReport& out = report->channels[static_cast<std::size_t>(i)];
        std::size_t pick = block.channels.size();
        for (std::size_t k = 0; k < block.channels.size(); ++k) {
            if (taken[k] || !SameHeader(block.channels[k], loaded)) continue;
            if (pick == block.channels.size()) pick = k;
            if (block.channels[k].hasChecksum && block.channels[k].storedChecksum == out.checksum) {
                pick = k;
                break;
            }
        }
        if (pick == block.channels.size()) continue;
        taken[pick] = true;
        out.hasStoredChecksum = block.channels[pick].hasChecksum;
        out.storedChecksum = block.channels[pick].storedChecksum;
    }
}

void DescribeVoxel(VoxelMeshFile& reader, int32_t index, VoxelReport* out) {
    *out = VoxelReport();
    out->index = index;
    out->offset = reader.GetVoxelOffset(index);
    reader.GetVoxelBBox(out->bbox, index);
    out->flags = reader.GetVoxelFlags(index);

    // A repeat of an earlier voxel's block is named, not read again: reading every repeat would
    // cost entries times block size.
    if (const int32_t owner = reader.GetVoxelBlockOwner(index); owner != index) {
        out->overlap =
            "shares its block at offset " + std::to_string(out->offset) + " with voxel " + std::to_string(owner);
        return;
    }
    // The block is read only up to where the next one starts (as the reader loads it), so blocks
    // that claim the bytes after them cost no more than the file; one that does not fit there
    // overlaps the next block.
    BlockScan block;
    reader.ScanVoxelBlock(index, ScanDepth::HeadersAndChecksums, block);
    out->countRead = block.countRead;
    out->storedChannels = block.declaredCount;
    if (block.RunsIntoNext()) {
        const int32_t after = reader.GetVoxelAfter(index);
        out->overlap = "block runs into " +
                       (after >= 0 ? "the block of voxel " + std::to_string(after) : std::string("the voxel table")) +
                       " at offset " + std::to_string(block.end);
    } else {
        out->blockProblem = BlockProblemText(block);
    }

    MeshVoxel* voxel = reader.GetVoxel(index);
    if (!voxel) {
        out->blockProblem = "the reader cannot load the voxel";
        return;
    }
    out->channels.resize(static_cast<std::size_t>(voxel->numChannels > 0 ? voxel->numChannels : 0));
    for (int32_t i = 0; i < voxel->numChannels; ++i) {
        const MeshChannel& c = voxel->channels[i];
        ChannelReport& r = out->channels[static_cast<std::size_t>(i)];
        r.id = c.channelId;
        r.name = ChannelName(c.channelId);
        r.elementSize = c.elementSize;
        r.numElements = c.numElements;
        r.flags = c.flags;
        r.extra = c.extra;
        r.heldBytes = c.GetDataSize();
        r.byteCount = StoredDataBytes(c.elementSize, c.numElements);
        r.complete = r.byteCount >= 0 && c.IsComplete();
        r.checksum = c.Checksum();
    }
    PairStoredChecksums(block, out, *voxel);
    for (int k = -1; k < meshfile::format::kMaxUvSets && out->pairProblem.empty(); ++k)
        out->pairProblem =
            CheckFaceVarying(*voxel, k < 0 ? FaceVaryingPair::Normals() : FaceVaryingPair::UvSet(k)).problem;
    if (out->blockProblem.empty() && block.declaredCount != voxel->numChannels) {
        out->blockProblem = "the block holds " + std::to_string(block.declaredCount) + " channels but " +
                            std::to_string(voxel->numChannels) + " could be loaded";
    }
    reader.ReleaseVoxel(voxel);
}

}  // namespace

bool InspectFile(const std::string& path, const std::function<void(const FileReport&)>& onHeader,
                 const std::function<bool(const VoxelReport&)>& visit, std::string* error, MeshOpenError* openError) {
    VoxelMeshFile reader;
    if (!reader.Open(path.c_str())) {
        if (error) *error = reader.GetOpenErrorText();
        if (openError) *openError = reader.GetOpenError();
        return false;
    }
    // Everything is read through the reader's own handle: the file is opened once.
    const int64_t size = reader.GetFileSize();
    if (size < 0) {
        if (error) *error = "cannot get the file size";
        reader.Close();
        return false;
    }
    FileReport fileReport;
    FileReport* header = &fileReport;
    header->fileSize = static_cast<uint64_t>(size);
    header->magic = meshfile::format::kMagic;  // the reader opens nothing else
    header->tableOffset = reader.GetTableOffset();
    header->voxelCount = reader.GetNumVoxels();
    header->sharedBlock = reader.GetSharedBlockText();
    onHeader(fileReport);

    VoxelReport report;
    for (int32_t i = 0; i < header->voxelCount; ++i) {
        DescribeVoxel(reader, i, &report);
        if (!visit(report)) break;
    }
    reader.Close();
    return true;
}

}  // namespace vrmesh
