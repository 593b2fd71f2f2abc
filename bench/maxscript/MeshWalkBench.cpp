// A MAXScript walk of the import benchmark's sample (about 2 million vertices, 4 million faces)
// through getVert, getFace and the face attributes, beside the same loop calling nothing and a
// C++ loop reading the mesh. Each call must cost the same whatever the mesh's size: no copy.
#include <benchmark/benchmark.h>

#include <string>

#include "SampleFile.h"
#include "HostActions.h"
#include "import/MeshAssembly.h"
#include "MaxScriptHost.h"
#include "meshfile/VoxelMeshFile.h"
#include "gateway/HostServices.h"

using meshfile::VoxelMeshFile;

namespace {

// The sample imported once as an editable mesh node named "Sample".
const Mesh* SampleNode() {
    static const Mesh* mesh = []() -> const Mesh* {
        maxscript::Start();
        maxsdk::actions::Reset();
        const std::string path = importbench::SamplePath();
        VoxelMeshFile reader;
        if (path.empty() || !reader.Open(path.c_str())) return nullptr;
        auto* tri = new TriObject;
        std::int32_t count = 0;
        std::vector<std::string> names;
        if (!KRV::BuildMeshFromVoxels(reader, tri->GetMesh(), &count, &names)) return nullptr;
        GetCOREInterface()->CreateObjectNode(tri)->SetName("Sample");
        maxscript::SetStepBudget(0);
        maxscript::SetOutputSink([](std::string_view) {});
        return &tri->GetMesh();
    }();
    return mesh;
}

void RunScript(benchmark::State& state, const char* text, bool faces) {
    const Mesh* mesh = SampleNode();
    if (!mesh) {
        state.SkipWithError("no sample");
        return;
    }
    for (auto _ : state)
        if (!maxscript::RunString(text)) {
            state.SkipWithError(maxscript::LastError().c_str());
            return;
        }
    const int n = faces ? mesh->getNumFaces() : mesh->getNumVerts();
    state.counters["elements"] = n;
    state.counters["ns_per_element"] = benchmark::Counter(double(n) * double(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The loop alone: what the interpreter costs before any mesh function.
void ScriptEmptyLoop(benchmark::State& state) {
    RunScript(state, "m = $Sample.mesh; for i = 1 to getNumVerts m do i", false);
}

void ScriptWalkVerts(benchmark::State& state) {
    RunScript(state, "m = $Sample.mesh; for i = 1 to getNumVerts m do getVert m i", false);
}

// Every face with its vertices, material id, smoothing group and one edge flag.
void ScriptWalkFaces(benchmark::State& state) {
    RunScript(state,
              "m = $Sample.mesh; for f = 1 to getNumFaces m do (getFace m f; getFaceMatID m f; getFaceSmoothGroup m f; "
              "getEdgeVis m f 1)",
              true);
}

// The same calls on the node rather than its TriMesh.
void ScriptWalkFacesOnNode(benchmark::State& state) {
    RunScript(state, "m = $Sample; for f = 1 to getNumFaces m do getFace m f", true);
}

void CppWalkFaces(benchmark::State& state) {
    const Mesh* mesh = SampleNode();
    if (!mesh) {
        state.SkipWithError("no sample");
        return;
    }
    for (auto _ : state) {
        unsigned sum = 0;
        for (int f = 0; f < mesh->getNumFaces(); ++f)
            sum += mesh->faces[f].v[0] + mesh->faces[f].getMatID() + mesh->faces[f].getSmGroup();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_element"] = benchmark::Counter(double(mesh->getNumFaces()) * double(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(ScriptEmptyLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptWalkVerts)->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptWalkFaces)->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptWalkFacesOnNode)->Unit(benchmark::kMillisecond);
BENCHMARK(CppWalkFaces)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
