// vrmesh convert and thumbnail on the benchmark sample, beside their anchors: Assimp's own load
// of the same binary PLY (convert may take 1.5 times it) and the plug-in's mesh import of the
// .vrmesh (thumbnail --geometry --size 512 may take 3 times it). ConvertBesideAssimp alternates
// convert with its anchor, so that both meet the same load of the machine, and reports the ratio
// of their medians.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <vector>

#include "SamplePly.h"
#include "cli.h"
#include "import/MeshAssembly.h"
#include "import/MeshSizeHint.h"
#include "plugin/HostServices.h"

namespace {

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

int Run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  return vrmesh::RunVrmesh(args, out, err);
}

void ConvertPly(benchmark::State& state) {
  const std::string path = convertbench::SamplePlyPath();
  const std::string target = (std::filesystem::temp_directory_path() / "korvane-convert-bench-out.vrmesh").string();
  for (auto _ : state) {
    if (Run({"convert", path, target, "--force", "--quiet"}) != 0) {
      state.SkipWithError("convert failed");
      return;
    }
  }
  std::filesystem::remove(target);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One iteration: Assimp's load and convert, in turns of anchor first and convert first so that a
// drift of the machine's load weighs on both alike. Reported: the median of each, their ratio.
void ConvertBesideAssimp(benchmark::State& state) {
  const std::string path = convertbench::SamplePlyPath();
  const std::string target = (std::filesystem::temp_directory_path() / "korvane-convert-bench-out.vrmesh").string();
  using Clock = std::chrono::steady_clock;
  std::vector<double> anchor, convert;
  auto load = [&] {
    const Clock::time_point start = Clock::now();
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    benchmark::DoNotOptimize(scene);
    anchor.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    return scene != nullptr;
  };
  auto write = [&] {
    const Clock::time_point start = Clock::now();
    const bool ok = Run({"convert", path, target, "--force", "--quiet"}) == 0;
    convert.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    return ok;
  };
  for (auto _ : state) {
    const bool ok = convert.size() % 2 == 0 ? load() && write() : write() && load();
    if (!ok) {
      state.SkipWithError("load or convert failed");
      return;
    }
  }
  std::filesystem::remove(target);
  const double anchorMedian = Median(anchor), convertMedian = Median(convert);
  state.counters["assimp_ms"] = anchorMedian;
  state.counters["convert_ms"] = convertMedian;
  state.counters["ratio"] = convertMedian / anchorMedian;
}

void ImportMesh(benchmark::State& state) {
  const std::string path = importbench::SamplePath();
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
    KRV::BuildMeshFromVoxels(reader, mesh, &count, &names, nullptr, &hint);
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

BENCHMARK(AssimpLoadPly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ConvertPly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ConvertBesideAssimp)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(ImportMesh)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ThumbnailGeometry512)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
