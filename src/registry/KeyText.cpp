// KeyText: case folding a word at a time, case-blind compare and hash, decimal counter text.
#include "registry/KeyText.h"

#include <bit>
#include <cstring>

namespace KRV {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

namespace {

constexpr std::uint64_t EachByte(std::uint8_t b) { return 0x0101010101010101ull * b; }

// Up to eight bytes of text as one little-endian word, the missing bytes zero.
std::uint64_t LoadWord(const char* p, std::size_t n) {
    std::uint64_t word = 0;
    for (std::size_t k = 0; k < n; ++k) word |= std::uint64_t(static_cast<unsigned char>(p[k])) << (8 * k);
    return word;
}

std::uint64_t LoadWord8(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// FoldAscii on each byte of the word: 'A'..'Z' gain 0x20, every other byte (also those of
// 0x80 and above) stays. No byte's sum can carry into its neighbour.
std::uint64_t FoldWord(std::uint64_t word) {
    const std::uint64_t low7 = word & EachByte(0x7F);
    const std::uint64_t atLeastA = low7 + EachByte(0x80 - 'A');
    const std::uint64_t aboveZ = low7 + EachByte(0x7F - 'Z');
    const std::uint64_t upper = (atLeastA ^ aboveZ) & ~word & EachByte(0x80);
    return word | (upper >> 2);
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    std::size_t i = 0;
    for (; i + 8 <= a.size(); i += 8)
        if (FoldWord(LoadWord8(a.data() + i)) != FoldWord(LoadWord8(b.data() + i))) return false;
    for (; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

std::uint64_t HashIgnoreCase(std::string_view text) {
    constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ull, k2 = 0xC2B2AE3D27D4EB4Full;
    std::uint64_t hash = text.size() * k1;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        hash ^= FoldWord(LoadWord8(text.data() + i)) * k2;
        hash = std::rotl(hash, 29) * k1;
    }
    if (i < text.size()) {
        // The last eight bytes, overlapping those already taken, when there are eight.
        const std::uint64_t tail =
            text.size() >= 8 ? LoadWord8(text.data() + text.size() - 8) : LoadWord(text.data() + i, text.size() - i);
        hash ^= FoldWord(tail) * k2;
        hash = std::rotl(hash, 29) * k1;
    }
    hash ^= hash >> 32;  // the table takes its slot from the low bits
    hash *= k2;
    return hash ^ (hash >> 29);
}

KeySplit SplitKey(std::string_view key) {
    const std::size_t at = key.find_last_of("hH");
    if (at == std::string_view::npos) return {};
    return {true, key.substr(0, at + 1), key.substr(at + 1)};
}

std::string_view CounterDigitsAtLeastZero(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    while (i < text.size() && text[i] == '0') ++i;  // leading zeros carry no value
    const std::size_t first = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == first || negative) return "0";
    return text.substr(first, i - first);
}

bool DecimalLess(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

std::string DecimalIncrement(std::string_view digits) {
    std::string out;
    AppendDecimalIncrement(digits, out);
    return out;
}

void AppendDecimalIncrement(std::string_view digits, std::string& out) {
    const std::size_t start = out.size();
    out.append(digits);
    for (std::size_t i = out.size(); i-- > start;) {
        if (out[i] != '9') {
            ++out[i];
            return;
        }
        out[i] = '0';
    }
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), '1');
}

}  // namespace KRV
