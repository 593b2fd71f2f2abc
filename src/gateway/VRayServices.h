// What the plug-in relies on of V-Ray: it is reached only through the host, by class ids and
// by MAXScript statements.
#pragma once

#include "gateway/HostServices.h"

namespace KRV {

// Class id of V-Ray's VRayProxy object.
inline Class_ID VRayProxyClassID() { return Class_ID(0x6CF53873, 0x1FF85498); }

// V-Ray's material and renderer classes.
inline constexpr SClass_ID VRayMaterialSuperClassID = MATERIAL_CLASS_ID;
inline Class_ID VRayMaterialClassID() { return Class_ID(0x37bf3f2f, 0x7034695c); }
inline constexpr SClass_ID VRayRendererSuperClassID = RENDERER_CLASS_ID;
inline Class_ID VRayRendererClassID() { return Class_ID(0x73bab286, 0x77f8fd0c); }

}  // namespace KRV
