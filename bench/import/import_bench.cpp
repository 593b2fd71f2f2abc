// BuildMeshFromVoxels against a plain read of the same file: opening it and taking and releasing
// every voxel, which is the least any import must do. The ratio of the two is the import's cost.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "SampleFile.h"
#include "import/MeshAssembly.h"
#include "import/MeshSizeHint.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"
#include "gateway/HostServices.h"

namespace {

// Three timings over the same sample: a bare read, the assembly with a size hint, and the assembly
// without one. Each opens the file anew in every iteration, so the cost of opening is in all three
// and cancels out when they are compared. The read takes only voxels flagged as geometry and
// passes over the sample's preview voxel. Reader and mesh are local to the iteration, so their
// destruction is timed too.
void PlainRead(benchmark::State& state)
{
    const std::string path = importbench::SamplePath();
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        VoxelMeshFile reader;
        if (!reader.Open(path.c_str())) {
            state.SkipWithError("open failed");
            return;
        }
        // Reset in each pass, so that bytes ends as the total of one pass; the multiplication by
        // the iteration count after the loop relies on this.
        bytes = 0;
        for (std::int32_t i = 0; i < reader.GetNumVoxels(); ++i) {
            if (!(reader.GetVoxelFlags(i) & VOXEL_FLAG_GEOMETRY))
                continue;
            std::uint64_t loaded = 0;
            MeshVoxel* voxel = reader.GetVoxel(i, &loaded);
            bytes += loaded;
            benchmark::DoNotOptimize(voxel->channels);
            reader.ReleaseVoxel(voxel);
        }
        reader.Close();
    }
    state.SetBytesProcessed(std::int64_t(bytes) * state.iterations());
}

// The hint is read inside the timed loop, because an import has to pay for it before it can use
// it. A refused file ends the benchmark with an error, so a failed assembly is not reported as a
// fast one.
void BuildMesh(benchmark::State& state)
{
    const std::string path = importbench::SamplePath();
    int faces = 0;
    for (auto _ : state) {
        VoxelMeshFile reader;
        if (!reader.Open(path.c_str())) {
            state.SkipWithError("open failed");
            return;
        }
        const KRV::MeshSizeHint hint = KRV::ReadMeshSizeHint(path.c_str(), reader);
        Mesh mesh;
        std::int32_t count = 0;
        std::vector<std::string> names;
        if (!KRV::BuildMeshFromVoxels(reader, mesh, &count, &names, nullptr, &hint)) {
            state.SkipWithError("build refused the sample");
            return;
        }
        faces = mesh.getNumFaces();
        benchmark::DoNotOptimize(mesh.faces);
    }
    state.counters["faces"] = faces;
}

// The assembly without the size hint: the arrays grow voxel by voxel.
void BuildMeshGrowing(benchmark::State& state)
{
    const std::string path = importbench::SamplePath();
    for (auto _ : state) {
        VoxelMeshFile reader;
        if (!reader.Open(path.c_str())) {
            state.SkipWithError("open failed");
            return;
        }
        Mesh mesh;
        std::int32_t count = 0;
        // No hint is passed, and null stands in for the names, so unlike BuildMesh this run does
        // not collect them.
        KRV::BuildMeshFromVoxels(reader, mesh, &count, nullptr);
        benchmark::DoNotOptimize(mesh.faces);
    }
}

// Each benchmark repeats until it has run for at least two seconds, so the iteration counts differ
// between the three.
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BuildMesh)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BuildMeshGrowing)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
