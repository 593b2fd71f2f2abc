// Quoting of text in scene files: "..." with \\ \" \r \n \t and \xHH for other control bytes.
#pragma once

#include <string>
#include <string_view>

namespace maxsdk::scenetext {

std::string Quote(std::string_view text);

// Reads a quoted string at the start of s; on success s is left after the closing quote.
// False (s unchanged) when there is no string or it is malformed.
bool Unquote(std::string_view& s, std::string& out);

inline constexpr const char* kMagic = "korvane-scene";
inline constexpr int kVersion = 1;

}  // namespace maxsdk::scenetext
