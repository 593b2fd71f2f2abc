// A node name made of a base name and the next number no scene node uses behind that base.
#pragma once

#include <string>

#include "gateway/HostServices.h"

namespace KRV {

// name := baseName followed by one more than the highest number any collected scene node
// carries behind that base (see HighestNodeNumber). False, name untouched, when the scene
// cannot be listed (no host interface).
bool MakeUniqueNodeName(const std::string& baseName, CStr& name);

}  // namespace KRV
