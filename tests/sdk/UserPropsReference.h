// The user-property rules written the plain way (split into lines, key before the first '=',
// blanks trimmed), to check the host's scanning and in-place writing against.
#pragma once

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "UserProps.h"

namespace userprops_reference {

inline bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r'; }

inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsTrimmed(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsTrimmed(s.back())) s.remove_suffix(1);
    return s;
}

inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        const auto fx = (x >= 'A' && x <= 'Z') ? x + 32 : x, fy = (y >= 'A' && y <= 'Z') ? y + 32 : y;
        if (fx != fy) return false;
    }
    return true;
}

inline std::optional<maxsdk::userprops::Line> FindLine(std::string_view buffer, std::string_view key) {
    key = Trim(key);
    std::size_t start = 0;
    while (start < buffer.size()) {
        const std::size_t newline = buffer.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? buffer.size() : newline;
        const std::string_view line = buffer.substr(start, end - start);
        const std::size_t eq = line.find('=');
        if (eq != std::string_view::npos && SameIgnoringCase(Trim(line.substr(0, eq)), key)) {
            std::size_t textEnd = end;
            if (textEnd > start && buffer[textEnd - 1] == '\r') --textEnd;
            return maxsdk::userprops::Line{start, textEnd, std::string(Trim(line.substr(eq + 1)))};
        }
        if (newline == std::string_view::npos) break;
        start = newline + 1;
    }
    return std::nullopt;
}

inline std::string WithValue(std::string_view buffer, std::string_view key, std::string_view value) {
    key = Trim(key);
    const std::string line = std::string(key) + " = " + std::string(value);
    if (const auto found = FindLine(buffer, key))
        return std::string(buffer.substr(0, found->begin)) + line + std::string(buffer.substr(found->end));
    std::string out(buffer);
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    return out + line + "\r\n";
}

}  // namespace userprops_reference
