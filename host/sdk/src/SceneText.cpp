// Numbers in scene files.
#include "SceneText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace maxsdk::scenetext {

std::string FormatNumber(float f) {
    // Handled before to_chars, whose text for a NaN would not keep all 32 bits.
    if (std::isnan(f)) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        char buf[24];
        std::snprintf(buf, sizeof buf, "nan(0x%08lX)", static_cast<unsigned long>(bits));
        return buf;
    }
    if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
    char buf[32];
    // Without a precision, to_chars gives the shortest text that reads back to the same float. It
    // adds no terminating zero, so the string is built from the range.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

bool ParseNumber(std::string_view w, float& out) {
    if (w == "inf" || w == "-inf") {
        out = w[0] == '-' ? -INFINITY : INFINITY;
        return true;
    }
    constexpr std::string_view nanHead = "nan(0x";
    // The length must be 15: six characters of head, eight hex digits and the closing bracket.
    if (w.size() == nanHead.size() + 9 && w.substr(0, nanHead.size()) == nanHead && w.back() == ')') {
        std::uint32_t bits = 0;
        for (char c : w.substr(nanHead.size(), 8)) {
            const int d = scriptstring::HexDigitValue(c);
            if (d < 0) return false;
            bits = bits << 4 | static_cast<std::uint32_t>(d);
        }
        float f;
        std::memcpy(&f, &bits, sizeof f);
        // Bits that are no NaN, such as 3F800000 (1.0), are refused.
        if (!std::isnan(f)) return false;
        out = f;
        return true;
    }
    // from_chars: the same in every locale; it would take "nan" and "inf" too, hence the check.
    float v = 0;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    // The end must be reached, so "1.5x" fails. out is untouched on every failure.
    if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace maxsdk::scenetext
