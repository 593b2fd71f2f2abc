// The user-property buffer of a node: "key = value" lines ended by CR LF.
#include "inode.h"
#include "maxexception.h"
#include "UserProps.h"

#include <cstdint>
#include <cstring>

namespace maxsdk::userprops {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsTrimmed(char c) { return IsBlank(c) || c == '\r'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsTrimmed(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsTrimmed(s.back())) s.remove_suffix(1);
    return s;
}

// ASCII letters only: the host's 8-bit texts carry no locale (the "C" rule of tolower).
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Eight bytes at a time: lines are short, and a library call costs more than the scan.
constexpr std::uint64_t Ones = 0x0101010101010101ull;
constexpr std::uint64_t Highs = 0x8080808080808080ull;

std::uint64_t LoadWord(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

bool HasByte(std::uint64_t w, char c) {
    const std::uint64_t x = w ^ (Ones * static_cast<unsigned char>(c));
    return ((x - Ones) & ~x & Highs) != 0;
}

// Fold of each byte at once: 0x20 added to each byte that is 'A'..'Z'.
std::uint64_t FoldWord(std::uint64_t w) {
    const std::uint64_t low7 = w & ~Highs;
    const std::uint64_t atLeastA = low7 + (0x80 - 'A') * Ones;
    const std::uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * Ones;
    const std::uint64_t upper = atLeastA & ~aboveZ & ~w & Highs;
    return w | (upper >> 2);
}

bool SameWord(std::uint64_t line, std::uint64_t key) {
    return (line == key || FoldWord(line) == FoldWord(key)) && !HasByte(key, '=') && !HasByte(key, '\n');
}

// Whether the n characters at `line` are the key ignoring case. A key holding '=' or a line
// feed is no line's key: a line's key is the text before its first '='.
bool IsLineKey(const char* line, const char* key, std::size_t n) {
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i)
            if ((line[i] != key[i] && Fold(line[i]) != Fold(key[i])) || key[i] == '=' || key[i] == '\n') return false;
        return true;
    }
    for (std::size_t i = 0; i + 8 <= n; i += 8)
        if (!SameWord(LoadWord(line + i), LoadWord(key + i))) return false;
    return n % 8 == 0 || SameWord(LoadWord(line + n - 8), LoadWord(key + n - 8));
}

const char* Find(const char* from, const char* to, char c) {
    for (; to - from >= 8; from += 8)
        if (HasByte(LoadWord(from), c)) break;
    for (; from < to; ++from)
        if (*from == c) return from;
    return nullptr;
}

struct Match {
    std::size_t begin, end;  // the line, without its line end
    std::string_view value;  // a view into the buffer
};

// The first line whose key equals key (already trimmed), without copying anything. A line's
// key is the text before its first '=', so it never holds '=' or a line feed: the key is
// compared where the line's key starts, and a line that cannot match is skipped whole.
std::optional<Match> Scan(std::string_view buffer, std::string_view key) {
    const char* const first = buffer.data();
    const char* const last = first + buffer.size();
    const std::size_t n = key.size();
    for (const char* start = first; start < last;) {
        const char* p = start;
        while (p < last && IsTrimmed(*p)) ++p;
        if (static_cast<std::size_t>(last - p) >= n && IsLineKey(p, key.data(), n)) {
            const char* eq = p + n;
            while (eq < last && IsTrimmed(*eq)) ++eq;
            if (eq < last && *eq == '=') {
                const char* newline = Find(eq + 1, last, '\n');
                const char* end = newline ? newline : last;
                const char* textEnd = end;
                if (textEnd > start && textEnd[-1] == '\r') --textEnd;
                const char* valueBegin = eq + 1;
                const char* valueEnd = end;
                while (valueBegin < valueEnd && IsTrimmed(*valueBegin)) ++valueBegin;
                while (valueEnd > valueBegin && IsTrimmed(valueEnd[-1])) --valueEnd;
                return Match{static_cast<std::size_t>(start - first), static_cast<std::size_t>(textEnd - first),
                             std::string_view(valueBegin, static_cast<std::size_t>(valueEnd - valueBegin))};
            }
        }
        const char* newline = Find(p, last, '\n');
        start = newline ? newline + 1 : last;
    }
    return std::nullopt;
}

bool HoldsLineBreak(std::string_view text) {
    for (const char c : text)
        if (c == '\r' || c == '\n') return true;
    return false;
}

}  // namespace

std::optional<Line> FindLine(std::string_view buffer, std::string_view key) {
    const auto found = Scan(buffer, Trim(key));
    if (!found) return std::nullopt;
    return Line{found->begin, found->end, std::string(found->value)};
}

std::optional<std::string_view> FindValue(std::string_view buffer, std::string_view key) {
    const auto found = Scan(buffer, Trim(key));
    if (!found) return std::nullopt;
    return found->value;
}

const char* CheckKeyValue(std::string_view key, std::string_view value) {
    if (Trim(key).empty()) return "User property name is empty";
    if (HoldsLineBreak(key) || key.find('=') != std::string_view::npos)
        return "User property name may not hold '=' or a line break";
    if (HoldsLineBreak(value)) return "User property value may not hold a line break";
    return nullptr;
}

void SetValue(std::string& buffer, std::string_view key, std::string_view value) {
    key = Trim(key);
    if (auto found = Scan(buffer, key)) {
        // The line becomes "key = value" where it stands; the storage is kept when it is large enough.
        const std::size_t begin = found->begin;
        const std::size_t length = key.size() + 3 + value.size();
        buffer.replace(begin, found->end - begin, length, ' ');
        char* at = buffer.data() + begin;
        std::memcpy(at, key.data(), key.size());
        at[key.size() + 1] = '=';
        std::memcpy(at + key.size() + 3, value.data(), value.size());
        return;
    }
    if (!buffer.empty() && buffer.back() != '\n') buffer += "\r\n";
    buffer.append(key).append(" = ").append(value).append("\r\n");
}

std::string WithValue(std::string_view buffer, std::string_view key, std::string_view value) {
    std::string out(buffer);
    SetValue(out, key, value);
    return out;
}

}  // namespace maxsdk::userprops

BOOL INode::GetUserPropString(const TSTR& key, TSTR& string) const {
    // The scan itself: FindValue is exported, so it cannot be inlined here.
    const auto found = maxsdk::userprops::Scan(props_.str(), maxsdk::userprops::Trim(key.str()));
    if (!found) return FALSE;
    string.Assign(found->value);  // into the caller's storage: no allocation when it is large enough
    return TRUE;
}

void INode::SetUserPropString(const TSTR& key, const TSTR& string) {
    if (const char* fault = maxsdk::userprops::CheckKeyValue(key.str(), string.str())) throw MAXException(fault);
    maxsdk::userprops::SetValue(props_.Text(), key.str(), string.str());
}
