// Element layouts of the four voxel channels the mesh assembly reads, and their checks.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace KRV {

// Channel ids and element sizes of the layouts the assembly reads.
inline constexpr int kVertexChannel = 0;        // x, y, z floats
inline constexpr int kFaceChannel = 1;          // three unsigned vertex indices
inline constexpr int kFaceInfoChannel = 6;      // smoothing bits, unused word, material id
inline constexpr int kMaterialNameChannel = 7;  // zero-terminated text in a 260-byte field

inline constexpr std::int32_t kVertexElementSize = 12;
inline constexpr std::int32_t kFaceElementSize = 12;
inline constexpr std::int32_t kFaceInfoElementSize = 12;
inline constexpr std::int32_t kMaterialNameElementSize = 260;
inline constexpr std::size_t kMaxMaterialNameLength = 259;

// Ids at or above this are carried to faces but never counted.
inline constexpr std::uint32_t kMaterialIdLimit = 1000;

// The file is little-endian and its bytes are copied as they lie; this keeps that exact.
static_assert(std::endian::native == std::endian::little, "channel data is read in place as little-endian");

// What a loaded channel holds, as the reader reports it. data is null when the channel has
// none (never read, read failed); heldBytes is what the buffer really holds.
struct ChannelBytes {
    const std::uint8_t* data = nullptr;
    std::size_t heldBytes = 0;
    std::int32_t elementSize = 0;
    std::int32_t numElements = 0;
};

enum class ChannelFault {
    None,
    NoData,          // header present, data missing (short file, failed read)
    BadElementSize,  // element size differs from the layout
    BadCount,        // negative element count
    ShortData,       // fewer bytes held than the count needs
};

// Checks a channel against its layout. An empty channel (count 0) is sound whatever its data.
ChannelFault CheckChannel(const ChannelBytes& channel, std::int32_t expectedElementSize);

// "no data", "element size 8, expected 12", ... for the user's message.
std::string DescribeChannelFault(ChannelFault fault, const ChannelBytes& channel, std::int32_t expectedElementSize);

// Reads the little-endian 32-bit word at byte offset of an element array.
inline std::uint32_t ReadWord(const std::uint8_t* elements, std::size_t offset)
{
    std::uint32_t word;
    std::memcpy(&word, elements + offset, sizeof word);
    return word;
}

// Index of the first face with a corner at or beyond vertexRange, or -1 when all are inside.
// corner receives the offending index.
std::int64_t FindFaceBeyondVertices(const std::uint8_t* faces, std::int32_t numFaces, std::uint64_t vertexRange,
                                    std::uint32_t& corner);

// Text of a material-name element: up to its terminating zero, at most 259 characters when the
// field holds none, so a name never reaches past its own element.
std::string ReadMaterialName(const std::uint8_t* element);

}  // namespace KRV
