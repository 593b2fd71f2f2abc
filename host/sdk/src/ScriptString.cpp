// MAXScript string literals: the host's one writer and the strict reader beside it.
#include "ScriptString.h"

#include <cstdio>

namespace maxsdk::scriptstring {

// Returns 0 to 15, or -1 for a character that is no hex digit; both cases of letter count.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

// The characters written as a backslash and a letter (or themselves), both ways.
struct Escape {
    char raw, letter;
};
constexpr Escape kEscapes[] = {{'\\', '\\'}, {'"', '"'}, {'\r', 'r'}, {'\n', 'n'}, {'\t', 't'}};

const Escape* EscapeOfRaw(char c) {
    for (const Escape& e : kEscapes)
        if (e.raw == c) return &e;
    return nullptr;
}

const Escape* EscapeOfLetter(char c) {
    for (const Escape& e : kEscapes)
        if (e.letter == c) return &e;
    return nullptr;
}

}  // namespace

std::string Quote(std::string_view text) {
    std::string out = "\"";
    // True when the previous character went out as \xNN. A hex digit right after it is escaped as
    // well, so it cannot be taken for more digits of the same escape: byte 1 followed by "AG"
    // becomes \x01\x41G.
    bool afterHex = false;
    for (char c : text) {
        // Bytes from 0x80 up would be negative in a signed char and pass for control characters;
        // as unsigned they are copied unchanged.
        const unsigned char u = static_cast<unsigned char>(c);
        const bool wasAfterHex = afterHex;
        afterHex = false;
        if (const Escape* e = EscapeOfRaw(c)) {
            out += '\\';
            out += e->letter;
        } else if (u < 0x20 || u == 0x7F || (wasAfterHex && HexDigitValue(c) >= 0)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
            afterHex = true;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// Reads one literal from the front of s and moves s past its closing quote, ready for the next
// token. On failure both s and out keep their old contents.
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
        const char letter = s[i + 1];
        if (const Escape* e = EscapeOfLetter(letter)) {
            text += e->raw;
            i += 2;
        } else if (letter == 'x') {
            // Exactly two digits are read: \x41 gives 4 * 16 + 1 = 65, "A".
            if (i + 3 >= s.size()) return false;
            const int hi = HexDigitValue(s[i + 2]), lo = HexDigitValue(s[i + 3]);
            if (hi < 0 || lo < 0) return false;
            text += static_cast<char>(hi * 16 + lo);
            i += 4;
        } else {
            return false;
        }
    }
    // The text ended before a closing quote.
    return false;
}

}  // namespace maxsdk::scriptstring
