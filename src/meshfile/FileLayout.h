// The .vrmesh layout's fixed numbers, in one place for the reader, the writer and every tool
// that looks at a file's bytes. All values are little-endian on disk.
#pragma once

#include <cstdint>

namespace meshfile::format {

// File header: the magic word, then the 64-bit offset of the voxel table.
inline constexpr uint32_t kMagic = 0x79617276;  // "vray" as it lies in the file
inline constexpr char kMagicText[] = "vray";
inline constexpr uint32_t kFileHeaderBytes = 12;
// Voxel table: a 32-bit count, then one entry per voxel (block offset, flags, bounding box).
inline constexpr uint32_t kTableEntryBytes = 36;
// Channel block: a 32-bit count, the channel headers (element size, element count, id, flags,
// extra word), each channel's data, then one checksum per channel.
inline constexpr uint32_t kChannelHeaderBytes = 16;
inline constexpr uint32_t kChecksumBytes = 4;

// The channels this system reads and writes, and their element sizes.
inline constexpr int kVertexChannel = 0;        // x, y, z floats
inline constexpr int kFaceChannel = 1;          // three unsigned vertex indices
inline constexpr int kFaceInfoChannel = 6;      // smoothing bits, unused word, material id
inline constexpr int kMaterialNameChannel = 7;  // zero-terminated text in a 260-byte field

inline constexpr int32_t kVertexElementSize = 12;
inline constexpr int32_t kFaceElementSize = 12;
inline constexpr int32_t kFaceInfoElementSize = 12;
inline constexpr int32_t kMaterialNameElementSize = 260;

// Face-varying channels: pairs of a value channel (a voxel's distinct values, bit for bit) and a
// corner channel (per face of kFaceChannel, in its order, three indices into the values, one per
// corner). One pair for per-corner normals, one per texture-coordinate set, set k at
// kUvValueChannel + 2k and kUvCornerChannel + 2k for k below kMaxUvSets.
inline constexpr int kNormalValueChannel = 2;   // x, y, z floats
inline constexpr int kNormalCornerChannel = 3;  // three unsigned indices into channel 2 per face
inline constexpr int kUvValueChannel = 8;       // u, v floats
inline constexpr int kUvCornerChannel = 9;      // three unsigned indices into channel 8 per face
inline constexpr int kMaxUvSets = 8;

inline constexpr int32_t kNormalValueElementSize = 12;
inline constexpr int32_t kUvValueElementSize = 8;
inline constexpr int32_t kCornerElementSize = 12;

constexpr int UvValueChannel(int set) { return kUvValueChannel + 2 * set; }
constexpr int UvCornerChannel(int set) { return kUvCornerChannel + 2 * set; }

}  // namespace meshfile::format
