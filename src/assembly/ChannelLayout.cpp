// ChannelLayout: channel checks against the element layouts, and the text of each fault.
#include "assembly/ChannelLayout.h"

#include <cassert>

namespace KRV {

ChannelFault CheckChannel(const ChannelBytes& channel, std::int32_t expectedElementSize) {
    // The order of the tests matters: a negative count must be gone before the unsigned conversion
    // below, where it would turn into a huge number, and a zero count passes before the element
    // size is compared.
    if (channel.numElements < 0) return ChannelFault::BadCount;
    if (channel.numElements == 0) return ChannelFault::None;
    if (channel.elementSize != expectedElementSize) return ChannelFault::BadElementSize;
    if (channel.data == nullptr) return ChannelFault::NoData;
    // Worked out in 64 bits because 400,000,000 elements of 12 bytes need 4,800,000,000, more than
    // 32 bits hold. Surplus bytes are accepted.
    const std::uint64_t needed = std::uint64_t(channel.numElements) * std::uint64_t(expectedElementSize);
    if (channel.heldBytes < needed) return ChannelFault::ShortData;
    return ChannelFault::None;
}

std::string DescribeChannelFault(ChannelFault fault, const ChannelBytes& channel, std::int32_t expectedElementSize) {
    switch (fault) {
    case ChannelFault::None: return {};
    case ChannelFault::NoData: return "its data could not be read";
    case ChannelFault::BadElementSize:
        return "element size " + std::to_string(channel.elementSize) + ", expected " +
               std::to_string(expectedElementSize);
    case ChannelFault::BadCount: return "element count " + std::to_string(channel.numElements) + " is negative";
    // Expects the same channel and size that CheckChannel judged. With 100 bytes held and 10
    // elements of 12, the text ends in "10 elements need 120".
    case ChannelFault::ShortData:
        return "holds " + std::to_string(channel.heldBytes) + " bytes, " + std::to_string(channel.numElements) +
               " elements need " +
               std::to_string(std::uint64_t(channel.numElements) * std::uint64_t(expectedElementSize));
    }
    return {};
}

std::int64_t FindFaceBeyondVertices(const std::uint8_t* faces, std::int32_t numFaces, std::uint64_t vertexRange,
                                    std::uint32_t& corner) {
    assert(numFaces >= 0 && (faces != nullptr || numFaces == 0));
    for (std::int32_t k = 0; k < numFaces; ++k) {
        const std::uint8_t* face = faces + std::size_t(k) * kFaceElementSize;
        for (int c = 0; c < 3; ++c) {
            // Read as unsigned, so a stored -1 becomes 4294967295 and fails the one comparison.
            // With a range of 0 the first face is reported; corner is left unwritten when no face
            // fails.
            const std::uint32_t index = ReadWord(face, std::size_t(c) * 4);
            if (index >= vertexRange) {
                corner = index;
                return k;
            }
        }
    }
    return -1;
}

std::string ReadMaterialName(const std::uint8_t* element) {
    assert(element != nullptr);
    // The field's last byte is never searched. A zero in the first byte gives an empty name.
    const void* end = std::memchr(element, 0, kMaxMaterialNameLength);
    const std::size_t length =
        end ? std::size_t(static_cast<const std::uint8_t*>(end) - element) : kMaxMaterialNameLength;
    return std::string(reinterpret_cast<const char*>(element), length);
}

}  // namespace KRV
