// Fuzz target: arbitrary bytes opened as a mesh file, every voxel and channel loaded and read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "meshfile/VoxelMeshFile.h"
#include "support/MemoryRawFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryRawFile source(std::vector<uint8_t>(data, data + size));
  VoxelMeshFile reader;
  if (!reader.Open(source)) {
    if (reader.GetOpenErrorText().empty()) __builtin_trap();
    return 0;
  }
  volatile uint32_t sink = 0;
  MeshBox box;
  reader.GetBBox(box);
  for (int32_t i = 0; i < reader.GetNumVoxels(); ++i) {
    uint64_t loaded = 0, freed = 0;
    MeshVoxel* voxel = reader.GetVoxel(i, &loaded);
    if (!voxel) __builtin_trap();
    for (int32_t k = 0; k < voxel->numChannels; ++k) {
      const MeshChannel& c = voxel->channels[k];
      const uint8_t* bytes = static_cast<const uint8_t*>(c.GetData());
      for (uint32_t b = 0; b < c.GetDataSize(); ++b) sink = sink + bytes[b];
      sink = sink + c.Checksum() + c.GetElementCount(12);
      if (voxel->GetChannel(c.channelId) == nullptr) __builtin_trap();
    }
    reader.ReleaseVoxel(voxel, &freed);
    if (freed != loaded) __builtin_trap();
  }
  // Saving what was read must not read outside it either.
  MemoryRawFile copy({}, true);
  reader.SaveToStream(copy);
  reader.Close();
  return 0;
}
