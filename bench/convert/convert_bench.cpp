// vrmesh convert and thumbnail on the benchmark sample, beside their anchors: Assimp's own load
// of the same binary PLY (convert may take 1.5 times it) and the plug-in's mesh import of the
// .vrmesh (thumbnail --geometry --size 512 may take 3 times it).
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <filesystem>
#include <sstream>

#include "SamplePly.h"
#include "anchors/ImportAnchors.h"
#include "cli.h"

namespace {

// Four separate timings, two that start from the PLY and two that start from the .vrmesh. Each
// function asks for its sample path before its loop, so writing a sample that does not exist yet
// is not timed. Convert and thumbnail go through the command line's own entry point, called in
// this process, so argument parsing is timed but process start is not. The importer lives inside
// the loop, which puts the release of its scene in the timing too.
void AssimpLoadPly(benchmark::State& state) {
  const std::string path = convertbench::SamplePlyPath();
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    if (!scene) {
      state.SkipWithError(importer.GetErrorString());
      return;
    }
    benchmark::DoNotOptimize(scene->mMeshes);
  }
}

// Returns the command's exit code, 0 for success. Its output and error text go into local streams
// and are dropped, so callers report a fixed message.
int Run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  return vrmesh::RunVrmesh(args, out, err);
}

void ConvertPly(benchmark::State& state) {
  const std::string path = convertbench::SamplePlyPath();
  const std::string target = (std::filesystem::temp_directory_path() / "korvane-convert-bench-out.vrmesh").string();
  for (auto _ : state) {
    // The target remains from the previous iteration, hence --force; it is removed only after the
    // loop.
    if (Run({"convert", path, target, "--force", "--quiet"}) != 0) {
      state.SkipWithError("convert failed");
      return;
    }
  }
  std::filesystem::remove(target);
}

// Mesh and names are new in each iteration, so no pass profits from arrays grown by an earlier
// one, and their destruction is timed as well.
void ImportMesh(benchmark::State& state) {
  const std::string path = importbench::SamplePath();
  for (auto _ : state) {
    Mesh mesh;
    std::vector<std::string> names;
    benchanchors::AssembleFile(path, mesh, &names);
    benchmark::DoNotOptimize(mesh.faces);
  }
}

void ThumbnailGeometry512(benchmark::State& state) {
  const std::string path = importbench::SamplePath();
  const std::string target = (std::filesystem::temp_directory_path() / "korvane-convert-bench.png").string();
  for (auto _ : state) {
    if (Run({"thumbnail", path, target, "--geometry", "--size", "512", "--force", "--quiet"}) != 0) {
      state.SkipWithError("thumbnail failed");
      return;
    }
  }
  std::filesystem::remove(target);
}

}  // namespace

// The iteration count is fixed at 3 instead of being chosen by the library from the elapsed time.
BENCHMARK(AssimpLoadPly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ConvertPly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ImportMesh)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ThumbnailGeometry512)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
