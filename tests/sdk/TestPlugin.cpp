// A plug-in module for the loader tests: one GUP class whose Start result the module's file
// name decides ("...unload..." asks to be unloaded); it reports its calls as host events.
#include "maxsdk.h"

#ifdef _WIN32
#define PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#ifndef TEST_PLUGIN_START_RESULT
#define TEST_PLUGIN_START_RESULT 0
#endif

namespace {

class TestUtility : public GUP {
public:
    DWORD Start() override {
        maxsdk::BroadcastHostEvent("pluginStart");
        return TEST_PLUGIN_START_RESULT;
    }
    void Stop() override { maxsdk::BroadcastHostEvent("pluginStop"); }
} theUtility;

class TestClassDesc : public ClassDesc {
public:
    int IsPublic() override { return 1; }
    void* Create(BOOL) override { return &theUtility; }
    const char* ClassName() override { return "TestUtility"; }
    SClass_ID SuperClassID() override { return GUP_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x1234, 0x5678); }
    const char* Category() override { return "Tests"; }
} theClassDesc;

}  // namespace

PLUGIN_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    maxsdk::BroadcastHostEvent(reason == DLL_PROCESS_ATTACH   ? "attach"
                               : reason == DLL_PROCESS_DETACH ? "detach"
                                                              : "thread");
    return TRUE;
}
PLUGIN_EXPORT int LibNumberClasses() { return 1; }
PLUGIN_EXPORT ClassDesc* LibClassDesc(int i) { return i == 0 ? &theClassDesc : nullptr; }
