// `vrmesh sample`: writes the procedural torus.
#include <string>

#include "vrmesh/Commands.h"
#include "sample/Sample.h"

namespace vrmesh {

int SampleCommand(const std::string& path, const sample::SampleOptions& options, std::ostream& out, std::ostream& err) {
    std::string error;
    if (!sample::WriteSampleMesh(path.c_str(), options, &error)) {
        ReportFileError(err, path, error);
        return kExitFailure;
    }
    const sample::SampleLayout layout = sample::ComputeSampleLayout(options);
    unsigned long long faces = static_cast<unsigned long long>(layout.geometryVoxels) * layout.facesPerVoxel;
    unsigned long long vertices = static_cast<unsigned long long>(layout.geometryVoxels) * layout.verticesPerVoxel;
    out << "wrote " << path << ": " << layout.totalVoxels() << " voxels (" << layout.geometryVoxels << " geometry"
        << (layout.preview ? ", 1 preview" : "") << "), " << vertices << " vertices, " << faces << " faces, "
        << layout.materials << " materials, " << sample::SampleFileSize(layout) << " bytes\n";
    return kExitOk;
}

}  // namespace vrmesh
