// The import as the user waits for it (ImportAsMesh: from the path to a tagged node) beside its
// two anchors in the same run: the file read into one fresh buffer, and the file read in 128 KiB
// pieces copied into a fresh output of the final mesh's size. Also the assembly alone, with and
// without the size hint, and the least any import reads (every geometry voxel taken once).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include "SampleFile.h"
#include "anchors/ImportAnchors.h"
#include "HostActions.h"
#include "import/MeshImport.h"
#include "MaxScriptHost.h"
#include "meshfile/VoxelFlags.h"
#include "gateway/ModuleState.h"
#include "UiAutomation.h"

using meshfile::MeshVoxel;
using meshfile::VOXEL_FLAG_GEOMETRY;
using meshfile::VoxelMeshFile;

namespace {

void ReadFile(benchmark::State& state) {
    const std::string path = importbench::SamplePath();
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        benchanchors::Filled buffer;
        bytes = benchanchors::ReadIntoFreshBuffer(path, buffer);
        state.PauseTiming();
        buffer.reset();
        state.ResumeTiming();
    }
    if (bytes == 0) state.SkipWithError("read failed");
    state.SetBytesProcessed(std::int64_t(bytes) * state.iterations());
}

void CopyPieces(benchmark::State& state) {
    const std::string path = importbench::SamplePath();
    Mesh mesh;
    if (!benchanchors::AssembleFile(path, mesh)) {
        state.SkipWithError("build refused the sample");
        return;
    }
    const std::uint64_t output = benchanchors::MeshBytes(mesh);
    mesh.FreeAll();
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        benchanchors::Filled filled;
        bytes = benchanchors::CopyPiecesIntoFreshOutput(path, output, filled);
        state.PauseTiming();
        filled.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(bytes) * state.iterations());
    state.counters["outputMiB"] = double(output) / (1 << 20);
}

// From the path to a tagged node in the stand-in host, as the dialog's "Add" runs it. Between
// iterations (untimed) the node's mesh is freed and the scene emptied: the host keeps the memory
// of deleted nodes.
void ImportFile(benchmark::State& state, const std::string& path) {
    int faces = 0;
    for (auto _ : state) {
        if (!KRV::ImportAsMesh(path.c_str())) {
            state.SkipWithError("the import refused the sample");
            return;
        }
        state.PauseTiming();
        INode* root = GetCOREInterface()->GetRootNode();
        for (int i = 0; i < root->NumberOfChildren(); ++i)
            if (auto* tri = dynamic_cast<TriObject*>(root->GetChildNode(i)->GetObjectRef())) {
                faces = tri->GetMesh().getNumFaces();
                tri->GetMesh().FreeAll();
            }
        maxsdk::actions::Reset();
        KRV::MeshKeys.clear();
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
}

void ImportAsMesh(benchmark::State& state) { ImportFile(state, importbench::SamplePath()); }

// The same geometry with a normal and a texture-coordinate pair per voxel, which the import
// does not read: side by side with ImportAsMesh.
void ImportAsMeshWithPairs(benchmark::State& state) {
    const std::string path = importbench::PairedSamplePath();
    if (path.empty()) {
        state.SkipWithError("cannot write the sample with pairs");
        return;
    }
    ImportFile(state, path);
}

// Opens the file and takes and releases every geometry voxel: the least any import reads.
void PlainRead(benchmark::State& state) {
    const std::string path = importbench::SamplePath();
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        VoxelMeshFile reader;
        if (!reader.Open(path.c_str())) {
            state.SkipWithError("open failed");
            return;
        }
        bytes = 0;
        for (std::int32_t i = 0; i < reader.GetNumVoxels(); ++i) {
            if (!(reader.GetVoxelFlags(i) & VOXEL_FLAG_GEOMETRY)) continue;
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

// The assembly with the size hint, into a host mesh: the import without its node. The mesh is
// freed untimed, as in ImportAsMesh.
void BuildMesh(benchmark::State& state) {
    const std::string path = importbench::SamplePath();
    int faces = 0;
    for (auto _ : state) {
        Mesh mesh;
        if (!benchanchors::AssembleFile(path, mesh)) {
            state.SkipWithError("build refused the sample");
            return;
        }
        faces = mesh.getNumFaces();
        benchmark::DoNotOptimize(mesh.faces);
        state.PauseTiming();
        mesh.FreeAll();
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
}

// The assembly without the size hint: the arrays grow voxel by voxel.
void BuildMeshGrowing(benchmark::State& state) {
    const std::string path = importbench::SamplePath();
    for (auto _ : state) {
        VoxelMeshFile reader;
        if (!reader.Open(path.c_str())) {
            state.SkipWithError("open failed");
            return;
        }
        Mesh mesh;
        std::int32_t count = 0;
        KRV::AssembleVoxels(reader, mesh, &count, nullptr);
        reader.Close();
        benchmark::DoNotOptimize(mesh.faces);
    }
}

BENCHMARK(ReadFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(CopyPieces)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ImportAsMesh)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ImportAsMeshWithPairs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BuildMesh)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BuildMeshGrowing)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // The stand-in host as maxhost starts it: an empty scene, the interpreter running, message
    // boxes recorded instead of waiting for a click.
    maxscript::Start();
    maxsdk::actions::Reset();
    maxsdk::SetActiveView(maxsdk::ViewKind::Perspective);
    uiauto::SetEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
