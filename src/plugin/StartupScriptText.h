// The text of KorvaneStartup.ms: a macro that opens the utility dialog and the quad-menu entry
// for it. CR LF line ends, no line end after the last line.
#pragma once

#include <string>

namespace KRV {

inline constexpr const char* StartupScriptFileName = "KorvaneStartup.ms";

const std::string& StartupScriptText();

}  // namespace KRV
