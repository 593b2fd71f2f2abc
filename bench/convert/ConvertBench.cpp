// vrmesh convert and thumbnail on the benchmark sample, beside their anchors: Assimp's own load
// of the same binary PLY (convert may take 1.5 times it) and the plug-in's mesh import of the
// .vrmesh (thumbnail --geometry --size 512 may take 2 times it; ThumbnailBesideImport). ConvertBesideAssimp alternates
// convert with its anchor and reports the ratio of their medians: the figure to read, since the
// anchor alone moves by hundreds of milliseconds with the machine's load.
#include <benchmark/benchmark.h>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <vector>

#include "SamplePly.h"
#include "convert/PreviewMesh.h"
#include "anchors/ImportAnchors.h"
#include "vrmesh/Cli.h"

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

// A textured model as exporters write one: a UV sphere of `rings` x `segments` quads, vertices
// shared but along the texture seam, smooth normals; or the same surface bare. Written as GLB.
std::string SpherePath(bool textured) {
    const int rings = 500, segments = 1000;
    const std::string path = (std::filesystem::temp_directory_path() /
                              (textured ? "korvane-convert-bench-sphere.glb" : "korvane-convert-bench-bare.glb"))
                                 .string();
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return path;
    aiScene scene;
    scene.mRootNode = new aiNode("root");
    scene.mRootNode->mNumMeshes = 1;
    scene.mRootNode->mMeshes = new unsigned[1]{0};
    scene.mNumMaterials = 1;
    scene.mMaterials = new aiMaterial* [1] { new aiMaterial() };
    scene.mNumMeshes = 1;
    scene.mMeshes = new aiMesh* [1] { new aiMesh() };
    aiMesh* mesh = scene.mMeshes[0];
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    const unsigned columns = segments + 1, n = unsigned(rings + 1) * columns;
    mesh->mNumVertices = n;
    mesh->mVertices = new aiVector3D[n];
    if (textured) {
        mesh->mNormals = new aiVector3D[n];
        mesh->mTextureCoords[0] = new aiVector3D[n];
        mesh->mNumUVComponents[0] = 2;
    }
    for (int r = 0; r <= rings; ++r)
        for (int g = 0; g <= segments; ++g) {
            const double theta = M_PI * r / rings, phi = 2 * M_PI * (g % segments) / segments;
            const aiVector3D d(float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)),
                               float(std::cos(theta)));
            const unsigned v = unsigned(r) * columns + unsigned(g);
            mesh->mVertices[v] = d * 10.0f;
            if (textured) {
                mesh->mNormals[v] = d;
                mesh->mTextureCoords[0][v] = aiVector3D(float(g) / segments, 1.0f - float(r) / rings, 0);
            }
        }
    mesh->mNumFaces = unsigned(2 * rings * segments);
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    unsigned f = 0;
    for (int r = 0; r < rings; ++r)
        for (int g = 0; g < segments; ++g) {
            const unsigned a = unsigned(r) * columns + unsigned(g), b = a + columns;
            for (auto corners : {std::array<unsigned, 3>{a, b, b + 1}, std::array<unsigned, 3>{a, b + 1, a + 1}}) {
                aiFace& face = mesh->mFaces[f++];
                face.mNumIndices = 3;
                face.mIndices = new unsigned[3]{corners[0], corners[1], corners[2]};
            }
        }
    Assimp::Exporter exporter;
    const std::string part = path + ".part.glb";
    if (exporter.Export(&scene, "glb2", part) != aiReturn_SUCCESS) return {};
    std::filesystem::rename(part, path, ec);
    return ec ? std::string() : path;
}

// `vrmesh convert` of one source into a new file, per iteration; the output's size is reported.
void ConvertSource(benchmark::State& state, const std::string& path) {
    if (path.empty()) {
        state.SkipWithError("cannot write the source");
        return;
    }
    const std::string target = (std::filesystem::temp_directory_path() / "korvane-convert-bench-case.vrmesh").string();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(target);
        state.ResumeTiming();
        if (Run({"convert", path, target, "--quiet"}) != 0) {
            state.SkipWithError("convert failed");
            return;
        }
    }
    std::error_code ec;
    state.counters["fileMiB"] = double(std::filesystem::file_size(target, ec)) / (1 << 20);
    std::filesystem::remove(target);
}

void ConvertSphereTextured(benchmark::State& state) { ConvertSource(state, SpherePath(true)); }
void ConvertSphereBare(benchmark::State& state) { ConvertSource(state, SpherePath(false)); }
void ConvertPlyTextured(benchmark::State& state) { ConvertSource(state, convertbench::SamplePlyPath(true)); }
void ConvertPlyBare(benchmark::State& state) { ConvertSource(state, convertbench::SamplePlyPath(false)); }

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

// The thumbnail's figure to read, as ConvertBesideAssimp: nine alternating pairs of the plug-in's
// mesh import and `thumbnail --geometry --size 512`, after one untimed pair; the medians
// (`import_ms`, `thumbnail_ms`) and their ratio.
void ThumbnailBesideImport(benchmark::State& state) {
    const std::string path = importbench::SamplePath();
    const std::string target = (std::filesystem::temp_directory_path() / "korvane-convert-bench.png").string();
    using Clock = std::chrono::steady_clock;
    auto import = [&] {
        const Clock::time_point start = Clock::now();
        Mesh mesh;
        std::vector<std::string> names;
        benchanchors::AssembleFile(path, mesh, &names);
        benchmark::DoNotOptimize(mesh.faces);
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    auto thumbnail = [&] {
        const Clock::time_point start = Clock::now();
        const bool ok = Run({"thumbnail", path, target, "--geometry", "--size", "512", "--force", "--quiet"}) == 0;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return ok ? ms : -1.0;
    };
    import();
    if (thumbnail() < 0) {
        state.SkipWithError("thumbnail failed");
        return;
    }
    std::vector<double> anchor, drawn;
    for (auto _ : state) {
        anchor.push_back(import());
        drawn.push_back(thumbnail());
        if (drawn.back() < 0) {
            state.SkipWithError("thumbnail failed");
            return;
        }
    }
    std::filesystem::remove(target);
    state.counters["import_ms"] = Median(anchor);
    state.counters["thumbnail_ms"] = Median(drawn);
    state.counters["ratio"] = Median(drawn) / Median(anchor);
}

}  // namespace

// The preview of hostile meshes at the default 10,000 faces: copies of one triangle over three
// vertices (both turns), collinear triangles along a line, and a thousand separate spheres; the
// work must stay about linear in the faces.
void PreviewOf(benchmark::State& state, int shape) {
    const std::size_t faces = static_cast<std::size_t>(state.range(0));
    std::vector<float> positions;
    std::vector<uint32_t> indices;
    if (shape == 0) {
        positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        for (std::size_t f = 0; f < faces; ++f)
            indices.insert(indices.end(), {0, 1 + uint32_t(f % 2), 2 - uint32_t(f % 2)});
    } else if (shape == 1) {
        for (std::size_t v = 0; v < faces + 2; ++v)
            positions.insert(positions.end(), {float(v), 2.0f * float(v), 0.0f});
        for (uint32_t f = 0; f < faces; ++f) indices.insert(indices.end(), {f, f + 1, f + 2});
    } else {
        // Pieces of 2 * 20 * 20 - 40 faces each.
        const int rings = 20, segments = 20;
        for (std::size_t piece = 0; indices.size() / 3 < faces; ++piece) {
            const uint32_t base = static_cast<uint32_t>(positions.size() / 3);
            for (int r = 0; r <= rings; ++r)
                for (int s = 0; s < segments; ++s) {
                    const double t = M_PI * r / rings, p = 2 * M_PI * s / segments;
                    positions.insert(positions.end(),
                                     {float(std::sin(t) * std::cos(p) + 3.0 * (piece % 32)),
                                      float(std::sin(t) * std::sin(p) + 3.0 * (piece / 32)), float(std::cos(t))});
                }
            for (int r = 0; r < rings; ++r)
                for (int s = 0; s < segments; ++s) {
                    const uint32_t a = base + r * segments + s, b = base + (r + 1) * segments + s,
                                   c = base + (r + 1) * segments + (s + 1) % segments,
                                   d = base + r * segments + (s + 1) % segments;
                    indices.insert(indices.end(), {a, b, c, a, c, d});
                }
        }
    }
    std::size_t kept = 0;
    for (auto _ : state) {
        kept =
            convert::SimplifyForPreview(positions.data(), positions.size() / 3, indices.data(), indices.size(), 10000)
                .size() /
            3;
    }
    state.counters["faces"] = double(indices.size() / 3);
    state.counters["preview"] = double(kept);
}
void PreviewOfCopies(benchmark::State& state) { PreviewOf(state, 0); }
void PreviewOfCollinear(benchmark::State& state) { PreviewOf(state, 1); }
void PreviewOfPieces(benchmark::State& state) { PreviewOf(state, 2); }

BENCHMARK(PreviewOfCopies)->Unit(benchmark::kMillisecond)->Arg(100000)->Arg(400000)->Arg(4000000)->Iterations(1);
BENCHMARK(PreviewOfCollinear)->Unit(benchmark::kMillisecond)->Arg(100000)->Arg(400000)->Arg(4000000)->Iterations(1);
BENCHMARK(PreviewOfPieces)->Unit(benchmark::kMillisecond)->Arg(400000)->Arg(4000000)->Iterations(1);
BENCHMARK(AssimpLoadPly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ConvertPly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ConvertBesideAssimp)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(ConvertSphereBare)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ConvertSphereTextured)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ConvertPlyBare)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ConvertPlyTextured)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ImportMesh)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ThumbnailGeometry512)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ThumbnailBesideImport)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_MAIN();
