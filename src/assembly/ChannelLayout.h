// Element layouts of the four voxel channels the mesh assembly reads, and their checks.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "meshfile/FileLayout.h"

namespace KRV {

// Channel ids and element sizes of the layouts the assembly reads: the file format's own.
using meshfile::format::kFaceChannel;
using meshfile::format::kFaceElementSize;
using meshfile::format::kFaceInfoChannel;
using meshfile::format::kFaceInfoElementSize;
using meshfile::format::kMaterialNameChannel;
using meshfile::format::kMaterialNameElementSize;
using meshfile::format::kVertexChannel;
using meshfile::format::kVertexElementSize;
inline constexpr std::size_t kMaxMaterialNameLength = kMaterialNameElementSize - 1;

// The channels the assembly reads, for a reader told to load no others (SetLoadedChannels): the
// data of any other (normals, texture coordinates) is sought past, and the mesh is the same.
inline std::vector<std::uint16_t> AssemblyChannelIds() {
    return {kVertexChannel, kFaceChannel, kFaceInfoChannel, kMaterialNameChannel};
}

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

// Reads the little-endian 32-bit word at byte offset of an element array; the caller has checked
// that the array holds it.
inline std::uint32_t ReadWord(const std::uint8_t* elements, std::size_t offset) {
    assert(elements != nullptr);
    std::uint32_t word;
    std::memcpy(&word, elements + offset, sizeof word);
    return word;
}

// Index of the first face with a corner at or beyond vertexRange, or -1 when all are inside.
// corner receives the offending index. faces holds numFaces elements (checked by the caller).
std::int64_t FindFaceBeyondVertices(const std::uint8_t* faces, std::int32_t numFaces, std::uint64_t vertexRange,
                                    std::uint32_t& corner);

// Text of a material-name element: up to its terminating zero, at most 259 characters when the
// field holds none, so a name never reaches past its own element (which the caller has checked
// is held whole).
std::string ReadMaterialName(const std::uint8_t* element);

}  // namespace KRV
