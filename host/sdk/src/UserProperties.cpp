// The user-property buffer of a node: "key = value" lines ended by CR LF.
#include "inode.h"
#include "maxexception.h"
#include "user_props.h"

namespace maxsdk::userprops {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// ASCII letters only: the host's 8-bit texts carry no locale (the "C" rule of tolower).
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

struct Match {
    std::size_t begin, end;   // the line, without its line end
    std::string_view value;   // a view into the buffer
};

// The first line whose key equals key (already trimmed), without copying anything.
std::optional<Match> Scan(std::string_view buffer, std::string_view key) {
    std::size_t start = 0;
    while (start < buffer.size()) {
        std::size_t end = buffer.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? buffer.size() : end + 1;
        if (end == std::string_view::npos) end = buffer.size();
        const std::string_view line = buffer.substr(start, end - start);
        const std::size_t eq = line.find('=');
        if (eq != std::string_view::npos && SameKey(Trim(line.substr(0, eq)), key)) {
            std::size_t textEnd = end;
            if (textEnd > start && buffer[textEnd - 1] == '\r') --textEnd;
            return Match{start, textEnd, Trim(line.substr(eq + 1))};
        }
        start = next;
    }
    return std::nullopt;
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
    if (key.find_first_of("=\r\n") != std::string_view::npos)
        return "User property name may not hold '=' or a line break";
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return "User property value may not hold a line break";
    return nullptr;
}

std::string WithValue(std::string_view buffer, std::string_view key, std::string_view value) {
    std::string out(buffer);
    std::string line = std::string(Trim(key)) + " = " + std::string(value);
    if (auto found = FindLine(buffer, key)) {
        out.replace(found->begin, found->end - found->begin, line);
        return out;
    }
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    out += line;
    out += "\r\n";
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
