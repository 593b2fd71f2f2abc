// Quoting of text and numbers in scene files.
#include "SceneText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace maxsdk::scenetext {

std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20 || u == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", u);
                out += hex;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool Unquote(std::string_view& s, std::string& out) {
    if (s.empty() || s.front() != '"') return false;
    std::string text;
    std::size_t i = 1;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            out = std::move(text);
            s.remove_prefix(i + 1);
            return true;
        }
        if (c != '\\') {
            text += c;
            ++i;
            continue;
        }
        if (i + 1 >= s.size()) return false;
        const char e = s[i + 1];
        switch (e) {
        case '\\': text += '\\'; break;
        case '"': text += '"'; break;
        case 'r': text += '\r'; break;
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case 'x': {
            if (i + 3 >= s.size()) return false;
            const int hi = HexDigit(s[i + 2]), lo = HexDigit(s[i + 3]);
            if (hi < 0 || lo < 0) return false;
            text += static_cast<char>(hi * 16 + lo);
            i += 4;
            continue;
        }
        default: return false;
        }
        i += 2;
    }
    return false;
}

std::string FormatNumber(float f) {
    if (std::isnan(f)) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        char buf[24];
        std::snprintf(buf, sizeof buf, "nan(0x%08lX)", static_cast<unsigned long>(bits));
        return buf;
    }
    if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

bool ParseNumber(std::string_view w, float& out) {
    if (w == "inf" || w == "-inf") {
        out = w[0] == '-' ? -INFINITY : INFINITY;
        return true;
    }
    constexpr std::string_view nanHead = "nan(0x";
    if (w.size() == nanHead.size() + 9 && w.substr(0, nanHead.size()) == nanHead && w.back() == ')') {
        std::uint32_t bits = 0;
        for (char c : w.substr(nanHead.size(), 8)) {
            const int d = HexDigit(c);
            if (d < 0) return false;
            bits = bits << 4 | static_cast<std::uint32_t>(d);
        }
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isnan(f)) return false;
        out = f;
        return true;
    }
    // from_chars: the same in every locale; it would take "nan" and "inf" too, hence the check.
    float v = 0;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace maxsdk::scenetext
