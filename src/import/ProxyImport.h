// Importing a .vrmesh file as V-Ray's VRayProxy object.
#pragma once

namespace KRV {

// True when the file opens and one of its voxels is flagged VOXEL_FLAG_PREVIEW; no voxel is
// loaded. A file that does not open is reported ("Mesh file could not be parsed", then the file
// and why on a second line) and answers false.
bool HasPreviewGeometry(const char* path);

// Has MAXScript create the proxy, point it at path, show its preview, name it after the file
// and tag it "FromVRMeshProxy"; then refreshes the lists and redraws. Every text placed in the
// statements is an escaped string literal, so the proxy's filename is exactly path. False,
// nothing made, for a file without preview geometry.
bool ImportAsProxy(const char* path);

}  // namespace KRV
