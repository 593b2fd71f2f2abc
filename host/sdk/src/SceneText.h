// Tokens of scene files: quoted text (MAXScript string literals, ScriptString.h) and numbers.
#pragma once

#include <string>
#include <string_view>

#include "ScriptString.h"

namespace maxsdk::scenetext {

using scriptstring::Quote;
using scriptstring::Unquote;

// Numbers: finite ones in their shortest exact form ("0.1", "-0", "1e-07"), infinities as
// "inf" and "-inf", NaN as "nan(0x7FC00000)" with its 32 bits, so every float reads back bit
// for bit whatever the locale.
std::string FormatNumber(float f);
// The whole of word as one number of that form; false for anything else (plain "nan" too).
bool ParseNumber(std::string_view word, float& out);

inline constexpr const char* kMagic = "korvane-scene";
inline constexpr int kVersion = 1;
// The largest scene file read; a save that would write more is refused.
inline constexpr std::size_t kMaxFileBytes = 256u << 20;

}  // namespace maxsdk::scenetext
