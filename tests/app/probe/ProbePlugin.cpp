// A minimal global utility plug-in that reports when the host starts and stops it, and writes a
// start-up script in Start as Korvane does, so tests can see the host's order of events. Start
// also posts a message to a hidden window of its own, which reports when the host's message
// loop delivers it. MAXHOST_PROBE_START=1 in the environment makes Start ask to be unloaded.
#include "maxsdk.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

LRESULT CALLBACK ProbeWindowProc(HWND, UINT, WPARAM, LPARAM);

class ProbeUtility : public GUP {
public:
    DWORD Start() override {
        const char* result = std::getenv("MAXHOST_PROBE_START");
        if (result && std::string(result) == "1") {
            ExecuteStringScript("format \"probe: Start refuses\\n\"");
            return 1;
        }
        std::string folder = Max()->GetDir(16);
#ifdef _WIN32
        std::string path = folder + "\\probe_written.ms";
#else
        std::string path = folder + "/probe_written.ms";
#endif
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fputs("format \"start-up script written by the probe\\n\"\n", f);
            std::fclose(f);
        }
        ExecuteStringScript("format \"probe: Start\\n\"");
        WNDCLASSA wc{};
        wc.lpfnWndProc = ProbeWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "MaxhostProbeWindow";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, "MaxhostProbeWindow", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        if (window_) PostMessageA(window_, WM_APP, 0, 0);
        return 0;
    }
    void Stop() override {
        if (window_) DestroyWindow(window_);
        window_ = nullptr;
        ExecuteStringScript("format \"probe: Stop\\n\"");
    }

private:
    HWND window_ = nullptr;
};

ProbeUtility theProbe;

LRESULT CALLBACK ProbeWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_APP) {
        theProbe.ExecuteStringScript("format \"probe: posted message arrived\\n\"");
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class ProbeClassDesc : public ClassDesc {
public:
    int IsPublic() override { return 1; }
    void* Create(BOOL) override { return &theProbe; }
    const char* ClassName() override { return "MaxhostProbe"; }
    SClass_ID SuperClassID() override { return GUP_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x6d617868, 0x70726f62); }
    const char* Category() override { return "Tests"; }
};

ProbeClassDesc theProbeDesc;

}  // namespace

extern "C" {
#ifdef _WIN32
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#else
__attribute__((visibility("default"))) BOOL DllMain(HINSTANCE, DWORD, void*) { return TRUE; }
#define PROBE_EXPORT __attribute__((visibility("default")))
#endif
#ifndef PROBE_EXPORT
#define PROBE_EXPORT
#endif
PROBE_EXPORT const char* LibDescription() { return "maxhost test probe"; }
PROBE_EXPORT int LibNumberClasses() { return 1; }
PROBE_EXPORT ClassDesc* LibClassDesc(int i) { return i == 0 ? &theProbeDesc : nullptr; }
PROBE_EXPORT ULONG LibVersion() { return 0x1B580D00; }
PROBE_EXPORT ULONG CanAutoDefer() { return 0; }
}
