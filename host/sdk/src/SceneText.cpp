// Quoting of text in scene files.
#include "SceneText.h"

#include <cstdio>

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

}  // namespace maxsdk::scenetext
