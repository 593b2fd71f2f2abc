// The stand-in V-Ray: VRayProxy, the V-Ray material and renderer, and doVRayMeshExport.
// V-Ray is a second plug-in of the host that can be switched off before the scene is built.
#pragma once

#include "maxsdk.h"

#include <string>
#include <vector>

namespace meshfile {
class VoxelMesh;
}

#define VRAYPROXY_CLASS_ID Class_ID(0x6CF53873, 0x1FF85498)
#define VRAYMTL_CLASS_ID Class_ID(0x37bf3f2f, 0x7034695c)
#define VRAYRENDERER_CLASS_ID Class_ID(0x73bab286, 0x77f8fd0c)

// A proxy: draws the geometry of a .vrmesh file without holding it in the scene.
// Properties: filename (text, "" when new), display (0 box, 1 preview from the file).
class VRayProxy : public GeomObject {
public:
    Class_ID ClassID() override { return VRAYPROXY_CLASS_ID; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    std::vector<std::string> PropertyNames() const override;
    maxsdk::PropertyStatus GetProperty(const char* name, maxsdk::PropertyValue& out) const override;
    maxsdk::PropertyStatus SetProperty(const char* name, const maxsdk::PropertyValue& value) override;

    const std::string& GetFileName() const { return filename_; }
    void SetFileName(const std::string& path);  // reads the file's preview voxels
    int GetDisplay() const { return display_; }
    void SetDisplay(int mode) { display_ = mode; }

    // What was read of the file: the extent of its preview geometry (empty when none),
    // and why it could not be read ("" when it could).
    const Box3& PreviewExtent() const { return extent_; }
    int PreviewVertexCount() const { return previewVerts_; }
    int PreviewFaceCount() const { return previewFaces_; }
    const std::string& LoadError() const { return loadError_; }

    // What SetFileName does once the file is open: reads the preview voxels of mesh, naming
    // path in the error. Counts past the host's int range are refused (no preview, an error).
    void ReadPreview(meshfile::VoxelMesh& mesh, const std::string& path);

private:
    void ClearPreview();

    std::string filename_;
    int display_ = 0;
    Box3 extent_;
    int previewVerts_ = 0, previewFaces_ = 0;
    std::string loadError_;
};

class VRayMtl : public DiffuseMtl {
public:
    Class_ID ClassID() override { return VRAYMTL_CLASS_ID; }
    SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }
};

class VRayRenderer : public Renderer {
public:
    Class_ID ClassID() override { return VRAYRENDERER_CLASS_ID; }
};

namespace maxsdk::vray {

// On by default. Off: the V-Ray classes leave the class registry and the MAXScript primitive
// doVRayMeshExport, which V-Ray defines itself while on, does not exist.
void SetEnabled(bool enabled);
bool IsEnabled();

// Writes the meshes of the nodes (TriObject, Box) to one .vrmesh file: one voxel per node
// with full geometry (vertices, faces, face info, material names) and one preview voxel.
// False with a message naming the file and what failed.
bool ExportMeshFile(const std::vector<INode*>& nodes, const std::string& path, std::string* error);

}  // namespace maxsdk::vray

// V-Ray's mesh export as MAXScript calls it: asks for the file through the save-file dialog,
// then writes the selected meshes. True when a file was written; false when the user cancelled,
// nothing exportable was selected or writing failed (message says which).
bool doVRayMeshExport(std::string* message = nullptr);
