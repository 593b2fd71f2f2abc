// Fuzz target: arbitrary bytes through the reader into the mesh assembly. The first byte picks
// how the rest is used: odd, as a whole .vrmesh file; even, as the channel blocks of a file whose
// header and table are sound, so that most inputs reach the assembly. Whatever the bytes, the
// assembly must refuse or build a mesh whose every face corner is one of its vertices (the
// sanitizers catch any read or write outside what is held).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "import/MeshAssembly.h"
#include "meshfile/VoxelMeshFile.h"
#include "gateway/HostServices.h"
#include "support/MemoryRawFile.h"
#include "support/MeshFileMutator.h"

using meshfile::VoxelMeshFile;

namespace {

void Put(std::vector<std::uint8_t>& out, const void* value, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(value);
    out.insert(out.end(), bytes, bytes + size);
}

// Header, the blocks, then a table whose voxels start at offsets spread over the blocks;
// voxel flags alternate between geometry and preview-and-geometry.
std::vector<std::uint8_t> WrapBlocks(const std::uint8_t* data, std::size_t size) {
    const std::uint32_t voxels = size == 0 ? 1 : 1 + data[0] % 4;
    std::vector<std::uint8_t> file;
    const std::uint32_t magic = 0x79617276;
    const std::uint64_t tableOffset = 12 + size;
    Put(file, &magic, 4);
    Put(file, &tableOffset, 8);
    file.insert(file.end(), data, data + size);
    Put(file, &voxels, 4);
    for (std::uint32_t i = 0; i < voxels; ++i) {
        const std::uint64_t offset = 12 + (voxels > 1 ? (size * i) / voxels : 0) + (i == 0 && size > 0 ? 1 : 0);
        const float box[6] = {0, 0, 0, 1, 1, 1};
        const std::uint32_t flags = (i % 2) ? 3 : 1;
        Put(file, &offset, 8);
        Put(file, box, sizeof box);
        Put(file, &flags, 4);
    }
    return file;
}

}  // namespace

// Whole files with generated tables (large, repeated, overlapping entries) behind an odd mode
// byte, or libFuzzer's own mutations.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    if (maxSize < 1) return 0;
    const std::size_t made = meshfuzz::MutateMeshFile(data, size, maxSize, seed, 1);
    if (made > 5 && std::memcmp(data + 1, "vray", 4) == 0) data[0] |= 1;
    return made;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool whole = data[0] & 1;
    std::vector<std::uint8_t> bytes =
        whole ? std::vector<std::uint8_t>(data + 1, data + size) : WrapBlocks(data + 1, size - 1);
    MemoryRawFile file(std::move(bytes));
    VoxelMeshFile reader;
    if (reader.Open(file) != 1) return 0;
    Mesh mesh;
    std::int32_t count = -1;
    std::vector<std::string> names;
    std::string error;
    if (KRV::BuildMeshFromVoxels(reader, mesh, &count, &names, &error)) {
        for (int f = 0; f < mesh.getNumFaces(); ++f)
            for (int c = 0; c < 3; ++c)
                if (mesh.faces[f].v[c] >= DWORD(mesh.getNumVerts())) std::abort();
        if (count < 0 || count > 1000 || names.size() > std::size_t(count)) std::abort();
    } else if (error.empty() || mesh.getNumVerts() != 0 || mesh.getNumFaces() != 0) {
        std::abort();
    }
    return 0;
}
