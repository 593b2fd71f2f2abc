// Peak memory of one import step on the benchmark sample, to compare with its parts:
//   import_memory_driver read    opens the file and takes and releases every geometry voxel
//   import_memory_driver build   the same through BuildMeshFromVoxels with the size hint
//   import_memory_driver grow    the assembly alone (AssembleVoxels) without the hint
// Prints the peak resident set (getrusage), the final mesh's arrays and the largest voxel, so
// that build - read can be set against the mesh (run each mode in its own process).
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include "SampleFile.h"
#include "import/MeshAssembly.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"
#include "gateway/HostServices.h"

using meshfile::MeshVoxel;
using meshfile::VOXEL_FLAG_GEOMETRY;
using meshfile::VoxelMeshFile;

namespace {

double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

double MiB(double bytes) { return bytes / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "build";
    const std::string path = importbench::SamplePath();
    if (path.empty()) return 1;
    const double before = PeakMiB();
    VoxelMeshFile reader;
    if (!reader.Open(path.c_str())) return 1;
    std::uint64_t largestVoxel = 0;
    for (std::int32_t i = 0; i < reader.GetNumVoxels(); ++i) {
        if (!(reader.GetVoxelFlags(i) & VOXEL_FLAG_GEOMETRY)) continue;
        std::uint64_t loaded = 0;
        MeshVoxel* voxel = reader.GetVoxel(i, &loaded);
        largestVoxel = std::max(largestVoxel, loaded);
        reader.ReleaseVoxel(voxel);
    }
    Mesh mesh;
    if (std::strcmp(mode, "read") != 0) {
        std::int32_t count = 0;
        std::vector<std::string> names;
        if (std::strcmp(mode, "build") == 0) {
            KRV::BuildMeshFromVoxels(reader, mesh, &count, &names);
        } else {
            KRV::AssembleVoxels(reader, mesh, &count, &names);
            reader.Close();
        }
    } else {
        reader.Close();
    }
    const double meshBytes = double(mesh.vertCapacity()) * sizeof(Point3) + double(mesh.faceCapacity()) * sizeof(Face);
    std::printf(
        "mode %s: peak %.1f MiB (at start %.1f MiB), mesh %d verts %d faces, mesh arrays %.1f MiB, "
        "largest voxel %.1f MiB\n",
        mode, PeakMiB(), before, mesh.getNumVerts(), mesh.getNumFaces(), MiB(meshBytes), MiB(double(largestVoxel)));
    return 0;
}
