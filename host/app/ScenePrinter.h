// host.printScene(): the scene as stable, readable text (format in host/app/README.md).
#pragma once

#include <string>
#include <string_view>

namespace maxhost {

// Every live node, depth first in child order, with its handle, name, class, parent,
// selection, transform, geometry, material and user properties.
std::string SceneText();

// A name as a MAXScript string literal: quotes, backslashes and control characters escaped,
// so that every item of the listing stays on its line.
std::string QuotedName(std::string_view text);

}  // namespace maxhost
