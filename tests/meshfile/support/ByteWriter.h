// ByteWriter: builds file bytes field by field, little-endian, for hand-made layouts.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct ByteWriter {
    std::vector<uint8_t> bytes;

    ByteWriter& U16(uint16_t v) { return Raw(&v, 2); }
    ByteWriter& U32(uint32_t v) { return Raw(&v, 4); }
    ByteWriter& U64(uint64_t v) { return Raw(&v, 8); }
    ByteWriter& F32(float v) { return Raw(&v, 4); }
    ByteWriter& Text(const std::string& s) { return Raw(s.data(), s.size()); }
    // Host order is little-endian on every platform we build for.
    ByteWriter& Raw(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
    ByteWriter& Header(uint64_t tableOffset) { return U32(0x79617276).U64(tableOffset); }
    ByteWriter& Entry(uint64_t offset, float x0, float y0, float z0, float x1, float y1, float z1, uint32_t flags) {
        return U64(offset).F32(x0).F32(y0).F32(z0).F32(x1).F32(y1).F32(z1).U32(flags);
    }
    ByteWriter& ChannelHeader(int32_t elementSize, int32_t numElements, uint16_t id, uint16_t flags = 0,
                              uint32_t extra = 0) {
        return U32(uint32_t(elementSize)).U32(uint32_t(numElements)).U16(id).U16(flags).U32(extra);
    }
    size_t Size() const { return bytes.size(); }
};
