// PNG encoding through libspng.
#include "render/PngFile.h"

#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace render {
namespace {

bool Whole(const Image& image) {
    return image.width > 0 && image.height > 0 &&
           image.rgba.size() == static_cast<std::size_t>(image.width) * image.height * 4;
}

// Encodes into `file`, synced to the disk and closed; on failure the file at `path` is removed.
bool WriteAndClose(std::FILE* file, const std::string& path, const Image& image, std::string* error) {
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
    // zlib's level 3: about half the time of its default 6 for some 6 % more bytes, and the same
    // pixels.
    if (status == 0) status = spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 3);
    errno = 0;
    if (status == 0)
        status = spng_encode_image(ctx, image.rgba.data(), image.rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    const int encodeError = errno;
    if (ctx) spng_ctx_free(ctx);
    // Whole on the disk before anyone can take it for the picture.
    bool written = status == 0 && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    int code = errno;
    if (std::fclose(file) != 0 && written) written = false, code = errno;
    if (!written) {
        if (status == SPNG_IO_ERROR && encodeError != 0) code = encodeError;
        *error = status != 0 && status != SPNG_IO_ERROR
                     ? std::string("cannot encode the picture: ") + spng_strerror(status)
                     : std::string("cannot write: ") + std::strerror(code);
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool PngAvailable() { return true; }

bool WritePng(const std::string& path, const Image& image, std::string* error) {
    if (!Whole(image)) {
        *error = "no picture to write";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = std::string("cannot create: ") + std::strerror(errno);
        return false;
    }
    return WriteAndClose(file, path, image, error);
}

bool ReplacePng(const std::string& path, const Image& image, std::string* error) {
    if (!Whole(image)) {
        *error = "no picture to write";
        return false;
    }
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        *error = "is a folder";
        return false;
    }
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string pattern = folder + "/.picture-partial.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        *error = std::string("cannot create: ") + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; a picture is for everyone to read.
    fchmod(fd, 0644);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        *error = std::string("cannot create: ") + std::strerror(errno);
        close(fd);
        unlink(name.data());
        return false;
    }
    if (!WriteAndClose(file, name.data(), image, error)) return false;
    if (std::rename(name.data(), path.c_str()) != 0) {
        *error = std::string("cannot place: ") + std::strerror(errno);
        unlink(name.data());
        return false;
    }
    return true;
}

}  // namespace render
