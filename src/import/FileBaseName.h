// File name of a path without its folder and last extension: names imported nodes.
#pragma once

#include <string>
#include <string_view>

namespace KRV {

// Longest base name kept, the size of the host's path buffers less the terminator.
inline constexpr std::size_t kMaxBaseNameLength = 260;

// Stores in baseName what follows the last '\' or '/' of path, cut at its last dot.
// Both separators end a folder: paths arrive in Windows and POSIX spellings.
void GetFileBaseName(std::string_view path, std::string& baseName);

}  // namespace KRV
