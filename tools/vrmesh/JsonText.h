// Small JSON and number-text helpers shared by the info and verify output.
#pragma once

#include <cstdint>
#include <string>

namespace vrmesh {

// Shortest text that reads back as the same float; "nan", "inf" or "-inf" for non-finite values.
std::string FloatText(float value);

// "0x" followed by eight hex digits.
std::string Hex32(std::uint32_t value);

}  // namespace vrmesh
