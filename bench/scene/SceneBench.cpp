// The scene listing (host.printScene) and a world-transform walk over one chain of N nodes,
// beside a plain walk that only collects the nodes and reads their names; and a save and open
// of the same chain. Linear work per node shows as a constant time per node across N.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ScenePrinter.h"
#include "HostActions.h"
#include "maxsdk.h"
#include "SceneFile.h"

namespace {

// A chain of n dummies, each one unit along x from its parent.
void BuildChain(int n) {
    static int builtFor = -1;
    if (builtFor == n) return;
    maxsdk::actions::Reset();
    Interface* ip = GetCOREInterface();
    INode* parent = nullptr;
    for (int i = 0; i < n; ++i) {
        INode* node = ip->CreateObjectNode(
            static_cast<Object*>(ip->CreateInstance(HELPER_CLASS_ID, Class_ID(DUMMY_CLASS_ID, 0))));
        if (parent) parent->AttachChild(node, 0);
        node->SetNodeTM(0, TransMatrix(Point3(float(i + 1), 0, 0)));
        parent = node;
    }
    builtFor = n;
}

void PlainWalk(benchmark::State& state) {
    BuildChain(int(state.range(0)));
    for (auto _ : state) {
        std::size_t chars = 0;
        for (INode* n : maxsdk::AllNodes()) chars += std::char_traits<char>::length(n->GetName());
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Every node's world transform after a change at the top, as any walk after an edit meets it.
void WorldTransformWalk(benchmark::State& state) {
    BuildChain(int(state.range(0)));
    INode* top = GetCOREInterface()->GetRootNode()->GetChildNode(0);
    for (auto _ : state) {
        top->SetNodeTM(0, TransMatrix(Point3(1, 0, 0)));
        float x = 0;
        for (INode* n : maxsdk::AllNodes()) x += n->GetNodeTM(0).GetTrans().x;
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The anchor: each world transform by multiplying every ancestor's local transform, the work
// GetNodeTM did per call before it kept its answers; quadratic over a chain. The locals are
// taken out once, before the timing.
void AncestorWalk(benchmark::State& state) {
    BuildChain(int(state.range(0)));
    const std::vector<INode*> nodes = maxsdk::AllNodes();  // parent first along the chain
    std::vector<Matrix3> locals;
    std::vector<int> parent;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        INode* p = nodes[i]->GetParentNode();
        const bool top = !p || p->IsRootNode();
        locals.push_back(top ? nodes[i]->GetNodeTM(0) : nodes[i]->GetNodeTM(0) * Inverse(p->GetNodeTM(0)));
        parent.push_back(top ? -1 : int(i) - 1);
    }
    for (auto _ : state) {
        float x = 0;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            Matrix3 world = locals[i];
            for (int p = parent[i]; p >= 0; p = parent[std::size_t(p)]) world *= locals[std::size_t(p)];
            x += world.GetTrans().x;
        }
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PrintScene(benchmark::State& state) {
    BuildChain(int(state.range(0)));
    INode* top = GetCOREInterface()->GetRootNode()->GetChildNode(0);
    for (auto _ : state) {
        top->SetNodeTM(0, TransMatrix(Point3(1, 0, 0)));
        benchmark::DoNotOptimize(maxhost::SceneText().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void SaveAndOpen(benchmark::State& state) {
    const std::string path = "/tmp/scene_bench_chain.scene";
    BuildChain(int(state.range(0)));
    for (auto _ : state) {
        std::string error;
        if (!maxsdk::actions::Save(path, &error) || !maxsdk::actions::Open(path, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        // The open replaced the chain by an equal one: the next round saves that.
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(PlainWalk)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(WorldTransformWalk)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(AncestorWalk)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintScene)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveAndOpen)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
