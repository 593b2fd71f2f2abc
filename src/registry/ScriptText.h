// Pieces of MAXScript text built from outside data: escaped string literals and node references
// by handle, so that no path, key or name can end a literal or add script text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace KRV {

// The text as a quoted MAXScript string literal that reads back as exactly that text:
// '"' -> \", '\' -> \\ (so \*, \?, \% and \x cannot form), LF -> \n, CR -> \r, tab -> \t.
std::string MaxScriptStringLiteral(std::string_view text);

// "(maxOps.getNodeByHandle <handle>)": addresses exactly one node, whatever its name.
std::string NodeByHandleExpression(std::uint64_t handle);

}  // namespace KRV
