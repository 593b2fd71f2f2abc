// host.printScene(): the scene as stable, readable text (format in host/app/README.md).
#pragma once

#include <string>

namespace maxhost {

// Every live node, depth first in child order, with its handle, name, class, parent,
// selection, transform, geometry, material and user properties.
std::string SceneText();

}  // namespace maxhost
