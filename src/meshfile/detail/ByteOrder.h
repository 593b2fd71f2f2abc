// Little-endian loads and stores for the file layout, independent of the host's byte order.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

namespace meshfile::detail {

// Callers pass a pointer to as many bytes as the value takes.
inline uint16_t LoadU16(const uint8_t* p) {
    assert(p);
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t LoadU32(const uint8_t* p) {
    assert(p);
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t LoadU64(const uint8_t* p) { return LoadU32(p) | (uint64_t(LoadU32(p + 4)) << 32); }
inline float LoadF32(const uint8_t* p) {
    const uint32_t bits = LoadU32(p);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

inline uint8_t* StoreU16(uint8_t* p, uint16_t v) {
    assert(p);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    return p + 2;
}
inline uint8_t* StoreU32(uint8_t* p, uint32_t v) {
    assert(p);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
    return p + 4;
}
inline uint8_t* StoreU64(uint8_t* p, uint64_t v) {
    StoreU32(p, uint32_t(v));
    return StoreU32(p + 4, uint32_t(v >> 32));
}
inline uint8_t* StoreF32(uint8_t* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return StoreU32(p, bits);
}

}  // namespace meshfile::detail
