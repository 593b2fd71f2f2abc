// vrmesh convert and thumbnail on the benchmark sample, beside their anchors: Assimp's own load
// of the same binary PLY (convert may take 1.5 times it) and the plug-in's mesh import of the
// .vrmesh (thumbnail --geometry --size 512 may take 3 times it). ConvertBesideAssimp alternates
// convert with its anchor and reports the ratio of their medians: the figure to read, since the
// anchor alone moves by hundreds of milliseconds with the machine's load.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <vector>

#include "SamplePly.h"
#include "anchors/ImportAnchors.h"
#include "Cli.h"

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

// One iteration: Assimp's load, then convert, so that each follows the other and both meet the
// same load of the machine; a first pair before the timing warms the process up. Each convert
// writes a new file, as a first conversion does: replacing the previous iteration's 120 MB
// output would add the file system's freeing of it (about 60 ms) to the conversion. Reported:
// the median of each, and the ratio of the medians.
void ConvertBesideAssimp(benchmark::State& state) {
    const std::string path = convertbench::SamplePlyPath();
    const std::string target = (std::filesystem::temp_directory_path() / "korvane-convert-bench-out.vrmesh").string();
    using Clock = std::chrono::steady_clock;
    auto load = [&] {
        Assimp::Importer importer;
        const Clock::time_point start = Clock::now();
        const aiScene* scene = importer.ReadFile(path, 0);
        benchmark::DoNotOptimize(scene);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return scene ? ms : -1.0;
    };
    auto convert = [&] {
        std::filesystem::remove(target);
        const Clock::time_point start = Clock::now();
        const bool ok = Run({"convert", path, target, "--quiet"}) == 0;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return ok ? ms : -1.0;
    };
    if (load() < 0 || convert() < 0) {
        state.SkipWithError("load or convert failed");
        return;
    }
    std::vector<double> anchor, converted;
    for (auto _ : state) {
        anchor.push_back(load());
        converted.push_back(convert());
        if (anchor.back() < 0 || converted.back() < 0) {
            state.SkipWithError("load or convert failed");
            return;
        }
    }
    std::filesystem::remove(target);
    const double anchorMedian = Median(anchor), convertMedian = Median(converted);
    state.counters["assimp_ms"] = anchorMedian;
    state.counters["convert_ms"] = convertMedian;
    state.counters["ratio"] = convertMedian / anchorMedian;
}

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

BENCHMARK(AssimpLoadPly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ConvertPly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ConvertBesideAssimp)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(ImportMesh)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ThumbnailGeometry512)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
