// The type of the key lists (MeshKeys, ProxyKeys): host-free, so that the module state and the
// host-free key rules of registry/ share it.
#pragma once

#include <string>
#include <vector>

namespace KRV {

// Element i is item i of the matching list box; refilled only from the scene's tags.
using KeyList = std::vector<std::string>;

}  // namespace KRV
