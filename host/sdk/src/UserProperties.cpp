// The user-property buffer of a node: "key = value" lines ended by CR LF.
#include "inode.h"
#include "maxexception.h"
#include "user_props.h"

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

bool SameKey(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i] && Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

const char* Find(const char* from, const char* to, char c) {
    return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(to - from)));
}

struct Match {
    std::size_t begin, end;   // the line, without its line end
    std::string_view value;   // a view into the buffer
};

// The first line whose key equals key (already trimmed), without copying anything.
std::optional<Match> Scan(std::string_view buffer, std::string_view key) {
    const char* const first = buffer.data();
    const char* const last = first + buffer.size();
    for (const char* start = first; start < last;) {
        const char* newline = Find(start, last, '\n');
        const char* end = newline ? newline : last;
        if (const char* eq = Find(start, end, '=')) {
            const char* keyBegin = start;
            const char* keyEnd = eq;
            while (keyBegin < keyEnd && IsTrimmed(*keyBegin)) ++keyBegin;
            while (keyEnd > keyBegin && IsTrimmed(keyEnd[-1])) --keyEnd;
            if (static_cast<std::size_t>(keyEnd - keyBegin) == key.size() && SameKey(keyBegin, key.data(), key.size())) {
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
        start = newline ? newline + 1 : last;
    }
    return std::nullopt;
}

bool HoldsAny(std::string_view text, std::string_view chars) {
    for (const char c : text)
        if (chars.find(c) != std::string_view::npos) return true;
    return false;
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
    if (HoldsAny(key, "=\r\n")) return "User property name may not hold '=' or a line break";
    if (HoldsLineBreak(value)) return "User property value may not hold a line break";
    return nullptr;
}

std::string WithValue(std::string_view buffer, std::string_view key, std::string_view value) {
    key = Trim(key);
    std::string out;
    if (auto found = Scan(buffer, key)) {
        out.reserve(buffer.size() - (found->end - found->begin) + key.size() + 3 + value.size());
        out.append(buffer.substr(0, found->begin));
        out.append(key).append(" = ").append(value);
        out.append(buffer.substr(found->end));
        return out;
    }
    out.reserve(buffer.size() + 2 + key.size() + 3 + value.size() + 2);
    out.append(buffer);
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    out.append(key).append(" = ").append(value).append("\r\n");
    return out;
}

}  // namespace maxsdk::userprops

BOOL INode::GetUserPropString(const TSTR& key, TSTR& string) const {
    const auto found = maxsdk::userprops::FindValue(props_.str(), key.str());
    if (!found) return FALSE;
    string.Assign(*found);   // into the caller's storage: no allocation when it is large enough
    return TRUE;
}

void INode::SetUserPropString(const TSTR& key, const TSTR& string) {
    if (const char* fault = maxsdk::userprops::CheckKeyValue(key.str(), string.str()))
        throw MAXException(fault);
    props_ = maxsdk::userprops::WithValue(props_.str(), key.str(), string.str());
}
