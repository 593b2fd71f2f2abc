// The .vrmesh layout's fixed numbers, in one place for the reader, the writer and every tool
// that looks at a file's bytes. All values are little-endian on disk.
#pragma once

#include <cstdint>

namespace meshfile_format {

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

}  // namespace meshfile_format
