// Macro scripts: the actions that `macroscript` defines and `macros.run` runs.
#pragma once

#include <string>

namespace maxscript {

// The macro's button text ("" when it has none), or null when no such macro is defined.
const std::string* macroButtonText(const std::string& category, const std::string& name);

}  // namespace maxscript
