// Builds without a PNG encoder answer that pictures are not available.
#include "render/PngFile.h"

namespace render {

bool PngAvailable() { return false; }

bool WritePng(const std::string&, const Image&, std::string* error) {
    *error = "pictures are not available in this build";
    return false;
}

bool ReplacePng(const std::string& path, const Image& image, std::string* error) {
    return WritePng(path, image, error);
}

}  // namespace render
