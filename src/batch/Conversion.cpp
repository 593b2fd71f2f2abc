// ConvertFile: the input checked, the mesh read, written through a pending output.
#include "batch/Conversion.h"

#include <sys/stat.h>

#include <cerrno>

#include "convert/PendingOutput.h"
#include "convert/SceneExport.h"
#include "convert/SceneImport.h"
#include "convert/VrmeshReader.h"
#include "meshfile/PlatformRawFile.h"
#include "meshfile/VoxelMeshFile.h"

namespace batch {
namespace {

// Returns false in every case, so a caller can record the failure and leave in one return
// statement.
bool Fail(Conversion* result, const std::string& file, const std::string& error) {
    result->errorFile = file;
    result->error = error;
    return false;
}

}  // namespace

bool ConvertFile(const std::string& in, const std::string& out, const std::string& format,
                 const ConvertOptions& options, bool replace, Conversion* result, convert::Progress* progress) {
    // The input must be a readable file: Assimp's own message for a missing file names no reason.
    struct stat info;
    // stat follows symbolic links, so a link to a folder is refused by the next check too.
    if (stat(in.c_str(), &info) != 0) return Fail(result, in, "cannot open: " + SystemErrorText(errno));
    if (S_ISDIR(info.st_mode)) return Fail(result, in, "is a folder");
    convert::PendingOutput pending;
    std::string error;
    // Begun before the mesh is read, so an output that cannot be started fails without the cost of
    // an import.
    if (!pending.Begin(out, replace, &error)) return Fail(result, out, error);
    convert::TriangleMesh mesh;
    if (format == "vrmesh") {
        if (!convert::ImportScene(in, &mesh, &error, progress, options.write.threads)) return Fail(result, in, error);
        // Commit runs only after a complete write; whichever of the two fails leaves its reason in
        // `error`, charged to the output.
        if (!convert::WriteVrmesh(mesh, pending.WritePath(), options.write, &result->stats, &error, progress) ||
            !pending.Commit(&error))
            return Fail(result, out, error);
        result->vertices = result->stats.vertices;
        result->faces = result->stats.faces;
        // One more than the geometry voxels: 7 of them are reported as 8.
        result->voxels = result->stats.geometryVoxels + 1;
        return true;
    }
    if (!convert::ReadVrmesh(in, options.preview, &mesh, &error, progress)) return Fail(result, in, error);
    if (!convert::ExportScene(mesh, pending.WritePath(), format, &error) || !pending.Commit(&error))
        return Fail(result, out, error);
    result->vertices = mesh.VertexCount();
    result->faces = mesh.TriangleCount();
    // The mesh carries no voxel count here, so the input is opened again for it. The output is
    // already committed, so a failed open leaves `voxels` as it was and the conversion still
    // succeeds.
    VoxelMeshFile reader;
    if (reader.Open(in.c_str())) {
        result->voxels = static_cast<uint32_t>(reader.GetNumVoxels());
        reader.Close();
    }
    return true;
}

}  // namespace batch
