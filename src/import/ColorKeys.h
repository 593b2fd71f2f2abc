// Random material colours, none given twice within one material generation.
#pragma once

#include <cstdint>
#include <functional>
#include <set>

namespace KRV {

// Packs three components, each 0 to 254, as r | g << 8 | b << 16.
constexpr std::uint32_t PackColorKey(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}

struct ColorComponents {
    float r, g, b;  // each a multiple of 1/255 below 1
};

constexpr ColorComponents ColorFromKey(std::uint32_t key) {
    return {static_cast<float>((key & 0xFF) / 255.0), static_cast<float>((key >> 8 & 0xFF) / 255.0),
            static_cast<float>((key >> 16 & 0xFF) / 255.0)};
}

// Draws r, g, b (three calls of random, in that order, each mod 255) until the key is not in
// used, enters it and returns it. The caller keeps used small (one entry per material, at
// most 1000 per generation), far from the 255^3 keys that exist, so the loop ends.
std::uint32_t DrawUniqueColorKey(std::set<std::uint32_t>& used, const std::function<int()>& random);

}  // namespace KRV
