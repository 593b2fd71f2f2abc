// The number behind a base name that makes a new node's name unique among the scene's names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace KRV {

// The highest number that any name containing baseName carries at the position equal to the
// base name's length (not where the base was found: "armchair3" against "chair" reads "air3",
// so 0), read as atoi reads it but without bound. Names without the base count as nothing; the
// result is never below 0. Decimal digits without leading zeros: scene names can carry any
// number of digits, and a clamped number would give two imports the same name.
std::string HighestNodeNumber(std::string_view baseName, const std::vector<std::string>& names);

// baseName followed by HighestNodeNumber + 1.
std::string NextUniqueNodeName(std::string_view baseName, const std::vector<std::string>& names);

}  // namespace KRV
