// V-Ray's classes in the host's registry and its MAXScript functions, present while V-Ray is
// enabled.
#include "vray.h"

#include <memory>

#include "maxscript.h"

namespace maxsdk::vray {

namespace {

bool g_enabled = false;

// doVRayMeshExport(): true when a file was written. A script that kept the function after V-Ray
// was switched off gets an error calling it.
Value* DoVRayMeshExportBody(Value**, int count) {
    if (count != 0) throw ArgCountError("doVRayMeshExport", 0, count);
    return doVRayMeshExport() ? &true_value : &false_value;
}
std::unique_ptr<Primitive> g_meshExport;

void Register() {
    RegisterClass({"VRayProxy", GEOMOBJECT_CLASS_ID, VRAYPROXY_CLASS_ID, [] { return std::make_unique<VRayProxy>(); },
                   "VRayProxy"});
    RegisterClass(
        {"VRayMtl", MATERIAL_CLASS_ID, VRAYMTL_CLASS_ID, [] { return std::make_unique<VRayMtl>(); }, "Material"});
    RegisterClass({"VRay", RENDERER_CLASS_ID, VRAYRENDERER_CLASS_ID, [] { return std::make_unique<VRayRenderer>(); },
                   "Renderer"});
    g_meshExport = std::make_unique<Primitive>("doVRayMeshExport", DoVRayMeshExportBody);
}

void Unregister() {
    UnregisterClass(GEOMOBJECT_CLASS_ID, VRAYPROXY_CLASS_ID);
    UnregisterClass(MATERIAL_CLASS_ID, VRAYMTL_CLASS_ID);
    UnregisterClass(RENDERER_CLASS_ID, VRAYRENDERER_CLASS_ID);
    g_meshExport.reset();
}

// V-Ray loads with the host library, as an installed plug-in loads with the host.
struct AutoRegister {
    AutoRegister() { SetEnabled(true); }
} g_autoRegister;

}  // namespace

void SetEnabled(bool enabled) {
    if (enabled == g_enabled) return;
    g_enabled = enabled;
    if (enabled) Register();
    else Unregister();
}

bool IsEnabled() { return g_enabled; }

}  // namespace maxsdk::vray
