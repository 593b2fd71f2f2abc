// Number and string formatting for vrmesh's text and JSON output.
#include "vrmesh/JsonText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vrmesh {

std::string FloatText(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string Hex32(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", static_cast<unsigned>(value));
    return buffer;
}

}  // namespace vrmesh
