// PNG output of the renderer's images.
#pragma once

#include <string>

#include "render/Canvas.h"

namespace render {

// False where this build has no PNG encoder (the Windows build).
bool PngAvailable();

// Writes `image` as an 8-bit RGBA PNG at `path` (created or replaced). False with a reason when
// the file cannot be written or the build has no PNG encoder.
bool WritePng(const std::string& path, const Image& image, std::string* error);

// Writes `image` beside `path` and renames it over `path` once it is whole and on the disk: a
// failure leaves what was at `path` as it was, and no other file.
bool ReplacePng(const std::string& path, const Image& image, std::string* error);

}  // namespace render
