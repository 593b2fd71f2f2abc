// Fuzz target: arbitrary bytes as a COLLADA, ASCII or binary FBX, glTF, PLY, DirectX, BVH, AC3D,
// X3D, .xml or IFC source through the checks made before Assimp reads a file. They stream what
// they read and must never crash, read outside a buffer or refuse without a reason. The first
// byte picks the format; for binary FBX and DirectX the file's header is put in front of the rest.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "convert/SourceCheck.h"

namespace {

const char* const kExtensions[] = {"dae", "fbx", "fbx", "gltf", "ply", "x", "bvh", "ac", "x3d", "xml", "ifc"};
constexpr unsigned kFormats = sizeof kExtensions / sizeof kExtensions[0];

std::string FuzzPath(unsigned format) {
    return "/tmp/source-check-fuzz-" + std::to_string(::getpid()) + "." + kExtensions[format];
}

// The inputs' files go when the run ends.
struct RemoveFiles {
    ~RemoveFiles() {
        for (unsigned format = 0; format < kFormats; ++format) std::remove(FuzzPath(format).c_str());
    }
} removeFiles;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned format = data[0] % kFormats;
    const std::string path = FuzzPath(format);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (format == 2) out.write("Kaydara FBX Binary  \0\x1a\0\x4c\x1d\0\0", 27);
        if (format == 5) out.write("xof 0303txt 0032\n", 17);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    std::string error;
    if (!convert::CheckSource(path, &error) && error.empty()) std::abort();
    return 0;
}
