// What the vrmesh module is measured against, in C++: the plug-in's mesh assembly with its size
// hint (on the sample, and on the sample with a normal and a texture-coordinate pair per voxel),
// and opening the file and reading every voxel's vertex channel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "SampleFile.h"
#include "anchors/ImportAnchors.h"

using meshfile::MeshChannel;
using meshfile::MeshVoxel;
using meshfile::VoxelMeshFile;

namespace {

// Open, hint, assemble into a host mesh, close: f.mesh() plus vrmesh.open in Python.
void AssembleMesh(benchmark::State& state) {
    const std::string path = importbench::SamplePath();
    for (auto _ : state) {
        Mesh mesh;
        std::vector<std::string> names;
        if (!benchanchors::AssembleFile(path, mesh, &names)) {
            state.SkipWithError("the sample was refused");
            return;
        }
        benchmark::DoNotOptimize(mesh.verts);
    }
}

// The same on the sample with pairs: the import loads only the four channels it reads.
void AssembleMeshWithPairs(benchmark::State& state) {
    const std::string path = importbench::PairedSamplePath();
    for (auto _ : state) {
        Mesh mesh;
        std::vector<std::string> names;
        if (!benchanchors::AssembleFile(path, mesh, &names)) {
            state.SkipWithError("the sample with pairs was refused");
            return;
        }
        benchmark::DoNotOptimize(mesh.verts);
    }
}

// Open, then every voxel held, its vertex channel read, released: the loop over
// f.voxels[i].channel(0) in Python.
void VertexChannels(benchmark::State& state) {
    const std::string path = importbench::SamplePath();
    for (auto _ : state) {
        VoxelMeshFile reader;
        if (!reader.Open(path.c_str())) {
            state.SkipWithError("open failed");
            return;
        }
        float sum = 0;
        for (std::int32_t i = 0; i < reader.GetNumVoxels(); ++i) {
            MeshVoxel* voxel = reader.GetVoxel(i);
            if (const MeshChannel* v = voxel->GetChannel(0); v && v->GetElementCount(12) > 0)
                sum += static_cast<const float*>(v->GetData())[0];
            reader.ReleaseVoxel(voxel);
        }
        benchmark::DoNotOptimize(sum);
        reader.Close();
    }
}

BENCHMARK(AssembleMesh)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(AssembleMeshWithPairs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(VertexChannels)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // Printed first, so the Python side times the same file.
    std::fprintf(stderr, "sample: %s\n", importbench::SamplePath().c_str());
    std::fprintf(stderr, "paired sample: %s\n", importbench::PairedSamplePath().c_str());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
