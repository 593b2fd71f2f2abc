// The module's entry point and its five exported library functions: all the host sees.
#include "gateway/ModuleState.h"
#include "plugin/KorvaneClassDesc.h"

#ifdef _WIN32
#define KORVANE_EXPORT  // Korvane.def lists the exports
#else
#define KORVANE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

KORVANE_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    KRV::theUtility.hInstance = module;
    if (KRV::ControlsInitialized) return TRUE;
    KRV::ControlsInitialized = true;
    InitCustomControls(module);
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES;
    InitCommonControlsEx(&controls);
    return TRUE;
}

KORVANE_EXPORT const char* LibDescription() { return "This allows you to create a max object from a .VRMesh File"; }

KORVANE_EXPORT int LibNumberClasses() { return 1; }

KORVANE_EXPORT ClassDesc* LibClassDesc(int i) { return i == 0 ? &KRV::theClassDesc : nullptr; }

// Release 7000 in bits 16-31, API 13 in bits 8-15, SDK update 0.
KORVANE_EXPORT ULONG LibVersion() { return 0x1B580D00; }

KORVANE_EXPORT ULONG CanAutoDefer() { return 0; }

}  // extern "C"
