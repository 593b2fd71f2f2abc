// Rewriting a node's user-property text without the lines of one tag.
#pragma once

#include <string>
#include <string_view>

namespace KRV {

// Drops every line whose first word is exactly `tagName`; every other line is kept as its first
// word and the rest of the line (a CR before the LF included) and ends in one LF. Leading white
// space of lines and empty lines are not kept. Lines of any length are kept whole, and the scan
// ends at the end of the text whatever white space it ends with.
std::string RemoveTagLines(std::string_view text, std::string_view tagName);

}  // namespace KRV
