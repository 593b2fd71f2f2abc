// PNG encoding through libspng.
#include "render/PngFile.h"

#include <spng.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace render {

bool PngAvailable() { return true; }

bool WritePng(const std::string& path, const Image& image, std::string* error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        *error = "no picture to write";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = std::string("cannot create: ") + std::strerror(errno);
        return false;
    }
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    int status = ctx ? spng_set_png_file(ctx, file) : SPNG_EMEM;
    if (status == 0) {
        spng_ihdr header = {};
        header.width = static_cast<uint32_t>(image.width);
        header.height = static_cast<uint32_t>(image.height);
        header.bit_depth = 8;
        header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
        status = spng_set_ihdr(ctx, &header);
    }
    if (status == 0)
        status = spng_encode_image(ctx, image.rgba.data(), image.rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    if (ctx) spng_ctx_free(ctx);
    const bool closed = std::fclose(file) == 0;
    if (status != 0 || !closed) {
        *error = status != 0 ? std::string("cannot encode the picture: ") + spng_strerror(status)
                             : std::string("cannot write: ") + std::strerror(errno);
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace render
