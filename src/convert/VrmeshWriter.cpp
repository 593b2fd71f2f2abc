// The converter's .vrmesh writer: global weld, Morton split, one voxel in memory at a time.
#include "convert/VrmeshWriter.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "convert/PreviewMesh.h"
#include "convert/SmoothingGroups.h"
#include "convert/SpatialSplit.h"
#include "meshfile/MeshVoxel.h"
#include "meshfile/PlatformRawFile.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMesh.h"

namespace convert {
namespace {

constexpr uint16_t kVertexChannel = 0;
constexpr uint16_t kFaceChannel = 1;
constexpr uint16_t kFaceInfoChannel = 6;
constexpr uint16_t kMaterialNameChannel = 7;
constexpr int kMaterialNameSize = 260;
constexpr uint32_t kAllEdgesVisible = 7;

// The writer's voxel source is the converter itself, voxel by voxel: only the save operations
// of VoxelMesh are used.
class StreamingMesh final : public VoxelMesh {
public:
  int32_t GetNumVoxels() const override { return 0; }
  MeshBox& GetVoxelBBox(MeshBox& out, int32_t) const override { return out = MeshBox::Empty(); }
  uint32_t GetVoxelFlags(int32_t) const override { return 0; }
  MeshVoxel* GetVoxel(int32_t, uint64_t*) override { return nullptr; }
  void ReleaseVoxel(MeshVoxel*, uint64_t*) override {}
};

// A name cut to 259 bytes without splitting a UTF-8 sequence, zero-filled to 260.
void PutName(const std::string& name, unsigned char* field) {
  std::size_t length = std::min<std::size_t>(name.size(), kMaterialNameSize - 1);
  if (length < name.size()) {
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
  }
  std::memset(field, 0, kMaterialNameSize);
  std::memcpy(field, name.data(), length);
}

MeshBox BoxOf(const std::vector<float>& xyz) {
  MeshBox box;
  for (std::size_t i = 0; i + 2 < xyz.size(); i += 3) {
    box.minX = std::min(box.minX, xyz[i]), box.maxX = std::max(box.maxX, xyz[i]);
    box.minY = std::min(box.minY, xyz[i + 1]), box.maxY = std::max(box.maxY, xyz[i + 1]);
    box.minZ = std::min(box.minZ, xyz[i + 2]), box.maxZ = std::max(box.maxZ, xyz[i + 2]);
  }
  return box;
}

bool AddChannel(MeshVoxel& voxel, uint16_t id, int32_t elementSize, std::size_t count, const void* bytes) {
  return count <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / elementSize) &&
         voxel.AddChannel(id, elementSize, static_cast<int32_t>(count), bytes) != nullptr;
}

}  // namespace

bool WriteVrmesh(TriangleMesh& mesh, const std::string& path, const VrmeshWriteOptions& options,
                 VrmeshWriteStats* stats, std::string* error, Progress* progress) {
  VrmeshWriteStats local;
  if (!stats) stats = &local;
  *stats = VrmeshWriteStats();
  const std::size_t triangles = mesh.TriangleCount();
  if (triangles == 0) {
    *error = "the mesh holds no triangles";
    return false;
  }
  const uint32_t perVoxel = std::clamp<uint32_t>(options.facesPerVoxel, 1, kMaxFacesPerVoxel);

  // Corners at the same position, bit for bit, become one vertex.
  std::vector<uint32_t> remap(mesh.VertexCount());
  const std::size_t unique = meshopt_generateVertexRemap(remap.data(), mesh.indices.data(), mesh.indices.size(),
                                                         mesh.positions.data(), mesh.VertexCount(), 12);
  std::vector<float> welded(unique * 3);
  meshopt_remapVertexBuffer(welded.data(), mesh.positions.data(), mesh.VertexCount(), 12, remap.data());
  std::vector<uint32_t> weldedIndices(mesh.indices.size());
  meshopt_remapIndexBuffer(weldedIndices.data(), mesh.indices.data(), mesh.indices.size(), remap.data());
  std::vector<float>().swap(mesh.positions);
  std::vector<uint32_t>().swap(remap);

  const SpatialSplit split = SplitSpatially(welded.data(), weldedIndices.data(), triangles, perVoxel);
  const std::vector<uint32_t>& order = split.order;
  const std::size_t voxelCount = split.begin.size() - 1;
  if (voxelCount > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() - 1)) {
    *error = "too many voxels (" + std::to_string(voxelCount) + "); raise --faces-per-voxel";
    return false;
  }

  PlatformRawFile file;
  if (int32_t code = file.OpenForWriting(path.c_str(), 0); code != 0) {
    *error = "cannot create: " + SystemErrorText(code);
    return false;
  }
  StreamingMesh writer;
  MeshSaveState* state = writer.BeginSave(file);
  if (!state) {
    file.Close();
    *error = "out of memory for the save";
    return false;
  }
  bool ok = true;
  const bool hasNormals = !mesh.normals.empty();
  std::vector<uint32_t> localOf(unique, std::numeric_limits<uint32_t>::max());
  std::vector<uint32_t> members, corners, info;
  std::vector<float> xyz, cornerNormals;
  std::vector<unsigned char> names;
  for (std::size_t v = 0; v < voxelCount && ok; ++v) {
    const std::size_t begin = split.begin[v], end = split.begin[v + 1];
    members.clear(), corners.clear(), info.clear(), xyz.clear(), cornerNormals.clear();
    for (std::size_t k = begin; k < end; ++k) {
      const uint32_t t = order[k];
      for (int c = 0; c < 3; ++c) {
        const uint32_t g = weldedIndices[3 * std::size_t(t) + c];
        if (localOf[g] == std::numeric_limits<uint32_t>::max()) {
          localOf[g] = static_cast<uint32_t>(members.size());
          members.push_back(g);
          xyz.insert(xyz.end(), &welded[3 * std::size_t(g)], &welded[3 * std::size_t(g)] + 3);
        }
        corners.push_back(localOf[g]);
        if (hasNormals) {
          const float* n = &mesh.normals[3 * std::size_t(mesh.indices[3 * std::size_t(t) + c])];
          cornerNormals.insert(cornerNormals.end(), n, n + 3);
        }
      }
    }
    const std::vector<uint32_t> groups =
        SmoothingGroups(corners.data(), hasNormals ? cornerNormals.data() : nullptr, end - begin);
    for (std::size_t k = begin; k < end; ++k) {
      info.push_back(groups[k - begin]);
      info.push_back(kAllEdgesVisible);
      info.push_back(mesh.materialIds[order[k]]);
    }
    MeshVoxel voxel;
    ok = AddChannel(voxel, kVertexChannel, 12, members.size(), xyz.data()) &&
         AddChannel(voxel, kFaceChannel, 12, end - begin, corners.data()) &&
         AddChannel(voxel, kFaceInfoChannel, 12, end - begin, info.data());
    // The plug-in takes the names of the last geometry voxel that has them, once every id is seen.
    if (ok && v + 1 == voxelCount && !mesh.materialNames.empty()) {
      names.assign(mesh.materialNames.size() * kMaterialNameSize, 0);
      for (std::size_t m = 0; m < mesh.materialNames.size(); ++m)
        PutName(mesh.materialNames[m], &names[m * kMaterialNameSize]);
      ok = AddChannel(voxel, kMaterialNameChannel, kMaterialNameSize, mesh.materialNames.size(), names.data());
    }
    if (!ok) {
      *error = "out of memory for voxel " + std::to_string(v);
      break;
    }
    if (!writer.SaveVoxel(voxel, BoxOf(xyz), VOXEL_FLAG_GEOMETRY, state)) {
      ok = false;
      *error = "cannot write voxel " + std::to_string(v) + " (disk full or I/O error)";
      break;
    }
    for (uint32_t g : members) localOf[g] = std::numeric_limits<uint32_t>::max();
    stats->vertices += members.size();
    stats->faces += end - begin;
    ++stats->geometryVoxels;
    if (progress) progress->Report("writing voxels", v + 1, voxelCount);
  }

  if (ok) {
    if (progress) progress->Report("simplifying the preview", 0, 1);
    std::vector<uint32_t> preview = SimplifyForPreview(welded.data(), unique, weldedIndices, options.previewFaces);
    members.clear(), xyz.clear(), corners.clear();
    for (uint32_t g : preview) {
      if (localOf[g] == std::numeric_limits<uint32_t>::max()) {
        localOf[g] = static_cast<uint32_t>(members.size());
        members.push_back(g);
        xyz.insert(xyz.end(), &welded[3 * std::size_t(g)], &welded[3 * std::size_t(g)] + 3);
      }
      corners.push_back(localOf[g]);
    }
    MeshVoxel voxel;
    if (!AddChannel(voxel, kVertexChannel, 12, members.size(), xyz.data()) ||
        !AddChannel(voxel, kFaceChannel, 12, corners.size() / 3, corners.data())) {
      ok = false;
      *error = "out of memory for the preview voxel";
    } else if (!writer.SaveVoxel(voxel, BoxOf(xyz), VOXEL_FLAG_PREVIEW, state)) {
      ok = false;
      *error = "cannot write the preview voxel (disk full or I/O error)";
    }
    stats->previewVertices = static_cast<uint32_t>(members.size());
    stats->previewFaces = static_cast<uint32_t>(corners.size() / 3);
    if (progress) progress->Report("simplifying the preview", 1, 1);
  }
  stats->materials = static_cast<uint32_t>(mesh.materialNames.size());
  // EndSave deletes the state in every case; a failed save gets no table.
  const int32_t ended = writer.EndSave(state);
  const int32_t closed = file.Close();
  if (ok && (!ended || closed != 0)) {
    ok = false;
    *error = closed != 0 ? "cannot close: " + SystemErrorText(closed) : "cannot write the voxel table";
  }
  mesh = TriangleMesh();
  return ok;
}

}  // namespace convert
