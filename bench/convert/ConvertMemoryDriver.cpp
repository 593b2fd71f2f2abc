// Peak memory on the benchmark PLY, one mode per process:
//   convert_memory_driver assimp    Assimp's own load of the file
//   convert_memory_driver convert   vrmesh convert of it into .vrmesh
// Prints the peak resident set (getrusage) after the step.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "SamplePly.h"
#include "vrmesh/Cli.h"

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "convert";
    const std::string path = convertbench::SamplePlyPath();
    if (path.empty()) return 1;
    rusage start{};
    getrusage(RUSAGE_SELF, &start);
    if (std::strcmp(mode, "assimp") == 0) {
        Assimp::Importer importer;
        if (!importer.ReadFile(path, 0)) return 1;
    } else {
        const std::string target = (std::filesystem::temp_directory_path() / "korvane-convert-memory.vrmesh").string();
        std::ostringstream out, err;
        if (vrmesh::RunVrmesh({"convert", path, target, "--force", "--quiet"}, out, err) != 0) {
            std::fprintf(stderr, "%s", err.str().c_str());
            return 1;
        }
        std::filesystem::remove(target);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: peak %.1f MiB (%.1f MiB before the step)\n", mode, usage.ru_maxrss / 1024.0,
                start.ru_maxrss / 1024.0);
    return 0;
}
