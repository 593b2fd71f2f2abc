// V-Ray's classes in the host's registry, present while V-Ray is enabled.
#include "vray.h"

namespace maxsdk::vray {

namespace {

bool g_enabled = false;

void Register() {
    RegisterClass({"VRayProxy", GEOMOBJECT_CLASS_ID, VRAYPROXY_CLASS_ID,
                   [] { return std::make_unique<VRayProxy>(); }, "VRayProxy"});
    RegisterClass({"VRayMtl", MATERIAL_CLASS_ID, VRAYMTL_CLASS_ID,
                   [] { return std::make_unique<VRayMtl>(); }, "Material"});
    RegisterClass({"VRay", RENDERER_CLASS_ID, VRAYRENDERER_CLASS_ID,
                   [] { return std::make_unique<VRayRenderer>(); }, "Renderer"});
}

void Unregister() {
    UnregisterClass(GEOMOBJECT_CLASS_ID, VRAYPROXY_CLASS_ID);
    UnregisterClass(MATERIAL_CLASS_ID, VRAYMTL_CLASS_ID);
    UnregisterClass(RENDERER_CLASS_ID, VRAYRENDERER_CLASS_ID);
}

// V-Ray loads with the host library, as an installed plug-in loads with the host.
struct AutoRegister {
    AutoRegister() { SetEnabled(true); }
} g_autoRegister;

}  // namespace

void SetEnabled(bool enabled) {
    if (enabled == g_enabled) return;
    g_enabled = enabled;
    if (enabled)
        Register();
    else
        Unregister();
}

bool IsEnabled() { return g_enabled; }

}  // namespace maxsdk::vray
