// The user-property buffer of a node: "key = value" lines ended by CR LF.
#include "inode.h"
#include "maxexception.h"
#include "user_props.h"

#include <cctype>

namespace maxsdk::userprops {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool SameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::optional<Line> FindLine(std::string_view buffer, std::string_view key) {
    key = Trim(key);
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
            return Line{start, textEnd, std::string(Trim(line.substr(eq + 1)))};
        }
        start = next;
    }
    return std::nullopt;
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
    auto found = maxsdk::userprops::FindLine(props_.str(), key.str());
    if (!found) return FALSE;
    string = found->value;
    return TRUE;
}

void INode::SetUserPropString(const TSTR& key, const TSTR& string) {
    if (const char* fault = maxsdk::userprops::CheckKeyValue(key.str(), string.str()))
        throw MAXException(fault);
    props_ = maxsdk::userprops::WithValue(props_.str(), key.str(), string.str());
}
