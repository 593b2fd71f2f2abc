// Fuzz target: arbitrary bytes as a mesh file through `vrmesh info --json` and `vrmesh verify`.
// Neither may crash or read outside a buffer, info's JSON must always parse, and a file that
// opens must be answered with exit 0 (info) and 0 or 1 (verify).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "vrmesh/Cli.h"
#include "JsonCheck.h"
#include "support/MeshFileMutator.h"

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    return meshfuzz::MutateMeshFile(data, size, maxSize, seed);
}

namespace {

std::string FuzzPath() {
    static const std::string path = "/tmp/vrmesh-info-fuzz-" + std::to_string(::getpid()) + ".vrmesh";
    return path;
}

int Run(const std::vector<std::string>& args, std::string* out) {
    std::ostringstream o, e;
    int status = vrmesh::RunVrmesh(args, o, e);
    *out = o.str();
    const std::string err = e.str();
    // Failures are exactly one line.
    if (status != 0 && (err.empty() || err.find('\n') != err.size() - 1)) std::abort();
    return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzPath();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string out;
    int info = Run({"info", path, "--json"}, &out);
    if (info != 0 && info != 1) std::abort();
    if (info == 0) {
        testjson::Value doc;
        std::string error;
        if (!testjson::Parse(out, &doc, &error)) {
            std::fprintf(stderr, "invalid JSON: %s\n%s\n", error.c_str(), out.c_str());
            std::abort();
        }
    }
    int verify = Run({"verify", path}, &out);
    if (verify != 0 && verify != 1) std::abort();
    // Both commands open the file the same way.
    if ((info == 1) != (verify == 1) && info == 1) std::abort();
    Run({"info", path}, &out);
    std::remove(path.c_str());
    return 0;
}
