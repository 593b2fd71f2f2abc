// MeshSizeHint: vertex and face totals read from each block's channel headers before assembly.
#include "import/MeshSizeHint.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "import/ChannelLayout.h"
#include "meshfile/FileLayout.h"
#include "meshfile/PlatformRawFile.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"

namespace KRV {

namespace {

constexpr std::uint32_t kChannelHeaderSize = meshfile_format::kChannelHeaderBytes;

// What the block of voxel `index` runs into when its headers claim more bytes than lie before
// the next block (or the table); empty when it fits or the file's end cuts it first (the
// assembly meets that as data cut short).
std::string Overrun(const VoxelMeshFile& reader, std::int32_t index, std::uint64_t claimedEnd, std::int64_t fileSize)
{
    const std::uint64_t end = reader.GetVoxelBlockEnd(index);
    if (claimedEnd <= end || end >= std::uint64_t(fileSize))
        return {};
    const std::int32_t after = reader.GetVoxelAfter(index);
    const std::string into = after >= 0 ? "the block of voxel " + std::to_string(after)
                                        : std::string("the voxel table");
    return "its block runs into " + into + " at offset " + std::to_string(end);
}

// Adds the largest vertex and face claims among the channel headers of voxel `index`'s block;
// says what is wrong when the file ends before the block's count or headers, or when the block
// claims bytes of the next one.
std::string AddBlockClaims(RawFile& file, const VoxelMeshFile& reader, std::int32_t index, std::int64_t fileSize,
                           std::int64_t& vertices, std::int64_t& faces)
{
    const std::uint64_t offset = reader.GetVoxelOffset(index);
    if (offset > std::uint64_t(fileSize) || std::uint64_t(fileSize) - offset < 4)
        return "its block at " + std::to_string(offset) + " lies past the end of the file (" +
               std::to_string(fileSize) + " bytes)";
    std::int32_t numChannels = 0;
    if (SeekTo(file, offset) != 0 || !ReadExactly(file, &numChannels, 4))
        return {};  // a read error: the reader meets it too and shows what it could load
    if (numChannels < 0)
        return "its channel count " + std::to_string(numChannels) + " is negative";
    // Headers that reach into the next block are not read: reading them for every such voxel
    // would cost entries times the file's size.
    const std::uint64_t headersEnd = offset + 4 + std::uint64_t(numChannels) * kChannelHeaderSize;
    if (const std::string overrun = Overrun(reader, index, headersEnd, fileSize); !overrun.empty())
        return overrun;
    const std::int64_t left = fileSize - std::int64_t(offset) - 4;
    if (std::int64_t(numChannels) * kChannelHeaderSize > left)
        return "its " + std::to_string(numChannels) + " channel headers run past the end of the file";
    if (numChannels == 0)
        return Overrun(reader, index, offset + 4, fileSize);
    std::vector<std::uint8_t> headers(std::size_t(numChannels) * kChannelHeaderSize);
    if (!ReadExactly(file, headers.data(), std::uint32_t(headers.size())))
        return {};
    std::int64_t blockVertices = 0, blockFaces = 0;
    // The block as its headers lay it out: count, headers, each channel's data, checksums.
    std::uint64_t claimedEnd =
        offset + 4 + std::uint64_t(numChannels) * (kChannelHeaderSize + meshfile_format::kChecksumBytes);
    for (std::int32_t c = 0; c < numChannels; ++c) {
        const std::uint8_t* header = headers.data() + std::size_t(c) * kChannelHeaderSize;
        std::int32_t elementSize, numElements;
        std::uint16_t id;
        std::memcpy(&elementSize, header, 4);
        std::memcpy(&numElements, header + 4, 4);
        std::memcpy(&id, header + 8, 2);
        const std::uint32_t dataBytes = std::uint32_t(elementSize) * std::uint32_t(numElements);
        if (std::int32_t(dataBytes) > 0)
            claimedEnd += dataBytes;
        if (elementSize != kVertexElementSize || numElements <= 0 ||
            std::int64_t(numElements) * elementSize > left)
            continue;
        if (id == kVertexChannel)
            blockVertices = std::max<std::int64_t>(blockVertices, numElements);
        else if (id == kFaceChannel)
            blockFaces = std::max<std::int64_t>(blockFaces, numElements);
    }
    vertices += blockVertices;
    faces += blockFaces;
    return Overrun(reader, index, claimedEnd, fileSize);
}

}  // namespace

MeshSizeHint ReadMeshSizeHint(const char* path, const VoxelMeshFile& reader)
{
    PlatformRawFile file;
    if (file.OpenWith(path, RawFile::kGenericRead, RawFile::kShareRead, RawFile::kOpenExisting) != 0)
        return {};
    const std::int64_t fileSize = file.GetSize();
    std::int64_t vertices = 0, faces = 0;
    std::string damage;
    if (fileSize > 0) {
        const std::int32_t numVoxels = reader.GetNumVoxels();
        for (std::int32_t i = 0; i < numVoxels; ++i) {
            if (!(reader.GetVoxelFlags(i) & VOXEL_FLAG_GEOMETRY))
                continue;
            const std::string wrong = AddBlockClaims(file, reader, i, fileSize, vertices, faces);
            if (!wrong.empty() && damage.empty())
                damage = "voxel " + std::to_string(i) + ": " + wrong;
        }
        // Together the claims cannot hold more elements than the file has bytes for.
        const std::int64_t most = std::min<std::int64_t>(INT_MAX, fileSize / kVertexElementSize);
        vertices = std::min(vertices, most);
        faces = std::min(faces, most);
    }
    file.Close();
    return {int(vertices), int(faces), damage};
}

}  // namespace KRV
