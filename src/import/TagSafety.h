// What keeps a path from becoming a node tag's value.
#pragma once

#include <string>
#include <string_view>

namespace KRV {

// Empty when the path can be a tag value; otherwise why not. Tags live one per line in the
// node's user-property buffer, so a line break in the value would split the tag.
inline std::string TagValueProblem(std::string_view path) {
    if (path.find_first_of("\r\n") != std::string_view::npos)
        return "this path cannot be used: it holds a line break, which a node tag cannot hold";
    return {};
}

}  // namespace KRV
