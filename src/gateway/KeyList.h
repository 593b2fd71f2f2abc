// The key lists' type: one key a line of the matching list box, host-free.
#pragma once

#include <string>
#include <vector>

namespace KRV {

// Element i is item i of the matching list box; refilled only from the scene's tags.
using KeyList = std::vector<std::string>;

}  // namespace KRV
