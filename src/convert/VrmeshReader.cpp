// .vrmesh to TriangleMesh, one voxel held at a time.
#include "convert/VrmeshReader.h"

#include "convert/FaceVaryingRead.h"

#include <cstring>
#include <limits>

#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"

namespace convert {
namespace {

constexpr int kMaterialNameSize = 260;
// Ids above this are not given names of their own: the plug-in counts ids below 1000 only.
constexpr uint32_t kMaxNamedId = 65535;

std::string ChannelProblem(int32_t voxel, const MeshChannel& channel, int32_t expectedSize) {
    std::string where = "voxel " + std::to_string(voxel) + " channel " + std::to_string(channel.channelId) + ": ";
    if (channel.elementSize != expectedSize)
        return where + "element size " + std::to_string(channel.elementSize) + ", expected " +
               std::to_string(expectedSize);
    if (!channel.IsComplete()) return where + "data incomplete";
    return {};
}

}  // namespace

bool ReadVrmesh(const std::string& path, bool preview, TriangleMesh* out, std::string* error, Progress* progress) {
    *out = TriangleMesh();
    VoxelMeshFile reader;
    if (!reader.Open(path.c_str())) {
        *error = reader.GetOpenErrorText();
        return false;
    }
    const uint32_t wanted = preview ? VOXEL_FLAG_PREVIEW : VOXEL_FLAG_GEOMETRY;
    std::vector<std::string> names;
    uint32_t largestId = 0;
    bool ok = true;
    const int32_t count = reader.GetNumVoxels();
    for (int32_t i = 0; i < count && ok; ++i) {
        if (!(reader.GetVoxelFlags(i) & wanted)) continue;
        MeshVoxel* voxel = reader.GetVoxel(i);
        if (!voxel) continue;
        const MeshChannel* verts = voxel->GetChannel(0);
        const MeshChannel* faces = voxel->GetChannel(1);
        const MeshChannel* info = voxel->GetChannel(6);
        const MeshChannel* nameChannel = voxel->GetChannel(7);
        for (auto [channel, size] : {std::pair{verts, 12}, {faces, 12}, {info, 12}, {nameChannel, kMaterialNameSize}}) {
            if (!channel) continue;
            if (std::string problem = ChannelProblem(i, *channel, size); !problem.empty()) {
                *error = problem;
                ok = false;
                break;
            }
        }
        if (ok && faces) {
            const uint32_t vertexCount = verts ? verts->GetElementCount(12) : 0;
            const uint32_t faceCount = faces->GetElementCount(12);
            const std::size_t base = out->VertexCount();
            if (base + vertexCount > std::numeric_limits<uint32_t>::max()) {
                *error = "too many vertices";
                ok = false;
            }
            const uint32_t* corners = static_cast<const uint32_t*>(faces->GetData());
            for (uint32_t f = 0; ok && f < faceCount; ++f) {
                for (int c = 0; c < 3; ++c) {
                    uint32_t index;
                    std::memcpy(&index, corners + 3 * std::size_t(f) + c, 4);
                    if (index >= vertexCount) {
                        *error = "voxel " + std::to_string(i) + " face " + std::to_string(f) + " refers to vertex " +
                                 std::to_string(index) + " of " + std::to_string(vertexCount);
                        ok = false;
                        break;
                    }
                    out->indices.push_back(static_cast<uint32_t>(base + index));
                }
            }
            if (ok) {
                const float* xyz = static_cast<const float*>(verts ? verts->GetData() : nullptr);
                if (xyz) out->positions.insert(out->positions.end(), xyz, xyz + 3 * std::size_t(vertexCount));
                const uint32_t infoCount = info ? info->GetElementCount(12) : 0;
                const uint32_t* words = static_cast<const uint32_t*>(info ? info->GetData() : nullptr);
                for (uint32_t f = 0; f < faceCount; ++f) {
                    uint32_t id = 0;
                    if (f < infoCount) std::memcpy(&id, words + 3 * std::size_t(f) + 2, 4);
                    out->materialIds.push_back(id);
                    if (id > largestId) largestId = id;
                }
            }
        }
        if (ok && nameChannel) {
            names.clear();
            const char* bytes = static_cast<const char*>(nameChannel->GetData());
            for (uint32_t k = 0; k < nameChannel->GetElementCount(kMaterialNameSize); ++k) {
                const char* field = bytes + std::size_t(k) * kMaterialNameSize;
                names.emplace_back(field, strnlen(field, kMaterialNameSize));
            }
        }
        reader.ReleaseVoxel(voxel);
        if (progress) progress->Report("reading voxels", static_cast<uint64_t>(i) + 1, static_cast<uint64_t>(count));
    }
    reader.Close();
    if (ok && out->indices.empty()) {
        *error = preview ? "the file has no preview triangles" : "the file has no geometry triangles";
        ok = false;
    }
    if (ok && largestId > kMaxNamedId) {
        *error = "material id " + std::to_string(largestId) + " is out of range";
        ok = false;
    }
    if (!ok) {
        *out = TriangleMesh();
        return false;
    }
    out->materialNames.resize(largestId + 1);
    for (uint32_t id = 0; id <= largestId; ++id)
        out->materialNames[id] = id < names.size() && !names[id].empty() ? names[id] : "Material_" + std::to_string(id);
    // The preview holds positions and faces only.
    if (!preview && !ReadFaceVarying(path, out, error)) {
        *out = TriangleMesh();
        return false;
    }
    return true;
}

}  // namespace convert
