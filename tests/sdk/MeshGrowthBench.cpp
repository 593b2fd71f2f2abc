// Growing a mesh one voxel at a time, as the import does, beside sizing it once: geometric
// growth should keep the per-voxel way within a small factor of the one-shot way.
#include "mesh.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kVertsPerVoxel = 500;

void GrowPerVoxel(benchmark::State& state) {
    const int voxels = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Mesh m;
        for (int v = 0; v < voxels; ++v) {
            const int base = m.getNumVerts();
            m.setNumVerts(base + kVertsPerVoxel, TRUE, TRUE);
            for (int k = 0; k < kVertsPerVoxel; ++k) m.verts[base + k] = Point3(float(k), float(v), 0);
        }
        benchmark::DoNotOptimize(m.verts);
    }
    state.SetItemsProcessed(state.iterations() * voxels * kVertsPerVoxel);
}

void SizeOnce(benchmark::State& state) {
    const int voxels = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Mesh m;
        m.setNumVerts(voxels * kVertsPerVoxel);
        for (int v = 0; v < voxels; ++v)
            for (int k = 0; k < kVertsPerVoxel; ++k) m.verts[v * kVertsPerVoxel + k] = Point3(float(k), float(v), 0);
        benchmark::DoNotOptimize(m.verts);
    }
    state.SetItemsProcessed(state.iterations() * voxels * kVertsPerVoxel);
}

BENCHMARK(GrowPerVoxel)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(SizeOnce)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
