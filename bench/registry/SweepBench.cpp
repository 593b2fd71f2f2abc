// One scene sweep (korvaneDefaultCallBack) over N collected nodes beside a plain walk that only
// collects them. Scene: N/2 top-level nodes with one child each; half the nodes tagged, one
// tagged node in eight sharing its key with another, one node in a hundred an untagged proxy (or none).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "HostActions.h"
#include "MaxScriptHost.h"
#include "registry/DuplicateKey.h"
#include "gateway/ModuleState.h"
#include "gateway/VRayServices.h"
#include "registry/Primitives.h"

namespace {

using namespace KRV;

struct Scene {
    std::vector<INode*> nodes;
    std::vector<TSTR> buffers;  // each node's user properties before the sweep
};

// proxyEvery: one node in that many is an untagged proxy (0: none).
Scene& BuildScene(int collected, int proxyEvery) {
    static std::pair<int, int> builtFor{-1, -1};
    static Scene scene;
    if (builtFor == std::pair{collected, proxyEvery}) return scene;
    maxscript::Start();
    maxsdk::actions::Reset();
    scene = Scene();
    Interface* ip = GetCOREInterface();
    for (int i = 0; i < collected; ++i) {
        const bool proxy = proxyEvery > 0 && i % proxyEvery == 7;
        Animatable* object = proxy ? ip->CreateInstance(GEOMOBJECT_CLASS_ID, VRayProxyClassID())
                                   : ip->CreateInstance(HELPER_CLASS_ID, Class_ID(DUMMY_CLASS_ID, 0));
        if (proxy) object->SetProperty("filename", maxsdk::PropertyValue(std::string("C:\\proxies\\p.vrmesh")));
        INode* node = ip->CreateObjectNode(static_cast<Object*>(object));
        if (i % 2 == 1 && !proxy) {
            // One tagged node in eight repeats the key of a node (same tag) four places before it.
            const int keyOf = (i % 16 == 15) ? i - 4 : i;
            const TSTR& tag = (i % 4 == 1) ? MeshTagName : ProxyTagName;
            node->SetUserPropString(
                tag, TSTR("C:\\models\\m" + std::to_string(keyOf / 16) + ".vrmesh" + std::to_string(keyOf % 16)));
        }
        if (i % 2 == 1) scene.nodes[static_cast<std::size_t>(i - 1)]->AttachChild(node);
        scene.nodes.push_back(node);
    }
    for (INode* node : scene.nodes) {
        TSTR buffer;
        node->GetUserPropBuffer(buffer);
        scene.buffers.push_back(buffer);
    }
    CurrentInterface = nullptr;
    theUtility.RefreshKeyList(MeshKeys, MeshTagName);
    builtFor = {collected, proxyEvery};
    return scene;
}

void Restore(Scene& scene) {
    for (std::size_t i = 0; i < scene.nodes.size(); ++i) scene.nodes[i]->SetUserPropBuffer(scene.buffers[i]);
    CurrentInterfaceScope scope(GetCOREInterface());
    theUtility.RefreshKeyList(MeshKeys, MeshTagName);
    theUtility.RefreshKeyList(ProxyKeys, ProxyTagName);
}

void BM_CollectOnly(benchmark::State& state) {
    BuildScene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CurrentInterfaceScope scope(GetCOREInterface());
    for (auto _ : state) {
        NodeList nodes;
        theUtility.CollectSceneNodes(nodes);
        benchmark::DoNotOptimize(nodes.data());
    }
    state.SetComplexityN(state.range(0));
}

// What every sweep must ask of the host, whatever it does with the answers: the walk, both
// tags of every node (the pass needs one, the list refresh at its end both) and, with
// askClass, the class of the object of every node without a proxy tag.
template <bool askClass>
void CollectAndAsk(benchmark::State& state) {
    BuildScene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CurrentInterfaceScope scope(GetCOREInterface());
    TSTR value;
    for (auto _ : state) {
        NodeList nodes;
        theUtility.CollectSceneNodes(nodes);
        std::size_t seen = 0;
        for (INode* node : nodes) {
            const bool proxyTagged = node->GetUserPropString(ProxyTagName, value);
            seen += proxyTagged ? 1 : 0;
            seen += node->GetUserPropString(MeshTagName, value) ? 1 : 0;
            if (askClass && !proxyTagged) {
                Object* object = node->GetObjectRef();
                seen += object && object->ClassID() == VRayProxyClassID() ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(seen);
    }
    state.SetComplexityN(state.range(0));
}

void BM_CollectAndReadTags(benchmark::State& state) { CollectAndAsk<false>(state); }
void BM_RequiredHostCalls(benchmark::State& state) { CollectAndAsk<true>(state); }

void BM_Sweep(benchmark::State& state) {
    Scene& scene = BuildScene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        Restore(scene);
        state.ResumeTiming();
        benchmark::DoNotOptimize(MaxScriptCallBack(nullptr, 0));
    }
    state.SetComplexityN(state.range(0));
}

// The same scene once a sweep has put it right: nothing left to adopt or re-key, as for the
// sweeps that follow a selection change or a property edit. (Without untagged proxies: proxies
// of one file adopted in one pass share a key, and later passes separate them one at a time.)
void BM_SettledSweep(benchmark::State& state) {
    Scene& scene = BuildScene(static_cast<int>(state.range(0)), 0);
    Restore(scene);
    MaxScriptCallBack(nullptr, 0);
    for (auto _ : state) benchmark::DoNotOptimize(MaxScriptCallBack(nullptr, 0));
    state.SetComplexityN(state.range(0));
}

// Second argument: one node in that many is an untagged proxy (0: none). Each adoption runs one
// script statement that finds the node by its handle through the host.
// The pass as first described: every tagged node compared with the whole node list (no
// untagged proxies here, so no adoption), then the same list refresh.
void BM_PlainFormSweep(benchmark::State& state) {
    Scene& scene = BuildScene(static_cast<int>(state.range(0)), 0);
    for (auto _ : state) {
        state.PauseTiming();
        Restore(scene);
        state.ResumeTiming();
        CurrentInterfaceScope scope(MAXScript_interface);
        NodeList nodes;
        theUtility.CollectSceneNodes(nodes);
        TSTR work;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const bool proxyTagged = nodes[i]->GetUserPropString(ProxyTagName, work);
            const bool meshTagged = !proxyTagged && nodes[i]->GetUserPropString(MeshTagName, work);
            if (!proxyTagged && !meshTagged) continue;
            const TSTR& tag = proxyTagged ? ProxyTagName : MeshTagName;
            std::size_t j = 0;
            if (plain::FindDuplicateKey(nodes, tag, work.str(), i, j)) {
                std::string key = work.str();
                theUtility.MakeInstanceKey(key, proxyTagged ? ProxyKeys : MeshKeys);
                nodes[std::max(i, j)]->SetUserPropString(tag, TSTR(key));
            }
        }
        theUtility.ExecuteStringScript("populateKorvaneListBoxes()");
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_CollectOnly)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_CollectAndReadTags)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_RequiredHostCalls)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_Sweep)->Args({1000, 0})->Args({10000, 0})->Args({100000, 0})->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SettledSweep)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_PlainFormSweep)->Args({1000, 0})->Args({10000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep)
    ->Args({1000, 100})
    ->Args({10000, 100})
    ->Args({100000, 100})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
