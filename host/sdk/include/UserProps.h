// The rules of the user-property buffer, on plain text (INode uses them; so may fuzzers).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace maxsdk::userprops {

struct Line {
    std::size_t begin, end;  // the line's text, without its line end
    std::string value;       // after the first '=', blanks trimmed
};

// The first line whose key (text before '=', blanks trimmed) equals key, ignoring case.
std::optional<Line> FindLine(std::string_view buffer, std::string_view key);
// The same line's value as a view into buffer, for lookups that copy nothing.
std::optional<std::string_view> FindValue(std::string_view buffer, std::string_view key);
// Why key/value cannot be stored, or null when they can.
const char* CheckKeyValue(std::string_view key, std::string_view value);
// The buffer with key's first line set to "key = value", or the line appended with CR LF.
std::string WithValue(std::string_view buffer, std::string_view key, std::string_view value);
// The same change made to buffer itself.
void SetValue(std::string& buffer, std::string_view key, std::string_view value);

}  // namespace maxsdk::userprops
