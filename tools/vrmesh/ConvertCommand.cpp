// `vrmesh convert IN OUT`: mesh scenes into .vrmesh through Assimp, and .vrmesh out to OBJ, PLY
// and glTF through Assimp's exporter. Native builds only.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "CommandOptions.h"
#include "Commands.h"
#include "convert/PendingOutput.h"
#include "convert/SceneExport.h"
#include "convert/SceneImport.h"
#include "convert/VrmeshReader.h"
#include "convert/VrmeshWriter.h"
#include "meshfile/PlatformRawFile.h"
#include "TerminalProgress.h"

namespace vrmesh {
namespace {

constexpr const char* kConvertUsage =
    "usage: vrmesh convert IN OUT [--faces-per-voxel N] [--preview-faces N] [--preview] [--force] [--quiet]";

bool IsVrmeshName(const std::string& path) {
    if (path.size() < 7) return false;
    std::string ext = path.substr(path.size() - 7);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".vrmesh";
}

// The input must be a readable file: Assimp's own message for a missing file names no reason.
bool CheckInput(const std::string& path, std::ostream& err) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        ReportFileError(err, path, "cannot open: " + SystemErrorText(errno));
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        ReportFileError(err, path, "is a folder");
        return false;
    }
    return true;
}

// What the command line asks of one conversion.
struct ConvertOptions {
    convert::VrmeshWriteOptions write;
    bool preview = false, force = false, quiet = false;
};

int ToVrmesh(const std::string& in, const std::string& outPath, const ConvertOptions& line, std::ostream& out,
             std::ostream& err) {
    const convert::VrmeshWriteOptions& options = line.write;
    if (!CheckInput(in, err)) return kExitFailure;
    convert::PendingOutput pending;
    std::string error;
    if (!pending.Begin(outPath, line.force, &error)) {
        ReportFileError(err, outPath, error);
        return kExitFailure;
    }
    TerminalProgress progress(err, line.quiet);
    convert::TriangleMesh mesh;
    if (!convert::ImportScene(in, &mesh, &error, &progress)) {
        ReportFileError(err, in, error);
        return kExitFailure;
    }
    convert::VrmeshWriteStats stats;
    if (!convert::WriteVrmesh(mesh, pending.WritePath(), options, &stats, &error, &progress) ||
        !pending.Commit(&error)) {
        ReportFileError(err, outPath, error);
        return kExitFailure;
    }
    out << "wrote " << outPath << ": " << stats.geometryVoxels + 1 << " voxels (" << stats.geometryVoxels
        << " geometry, 1 preview), " << stats.vertices << " vertices, " << stats.faces << " faces, " << stats.materials
        << " materials, preview " << stats.previewVertices << " vertices " << stats.previewFaces << " faces\n";
    return kExitOk;
}

int FromVrmesh(const std::string& in, const std::string& outPath, const std::string& format, const ConvertOptions& line,
               std::ostream& out, std::ostream& err) {
    if (!CheckInput(in, err)) return kExitFailure;
    convert::PendingOutput pending;
    std::string error;
    if (!pending.Begin(outPath, line.force, &error)) {
        ReportFileError(err, outPath, error);
        return kExitFailure;
    }
    TerminalProgress progress(err, line.quiet);
    convert::TriangleMesh mesh;
    const bool preview = line.preview;
    if (!convert::ReadVrmesh(in, preview, &mesh, &error, &progress)) {
        ReportFileError(err, in, error);
        return kExitFailure;
    }
    if (!convert::ExportScene(mesh, pending.WritePath(), format, &error) || !pending.Commit(&error)) {
        ReportFileError(err, outPath, error);
        return kExitFailure;
    }
    out << "wrote " << outPath << ": " << mesh.VertexCount() << " vertices, " << mesh.TriangleCount() << " faces"
        << (preview ? " (preview)" : "") << "\n";
    return kExitOk;
}

}  // namespace

int ConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandParser parser("convert", kConvertUsage);
    ConvertOptions options;
    parser.Count("--faces-per-voxel", &options.write.facesPerVoxel, 1, convert::kMaxFacesPerVoxel);
    parser.Count("--preview-faces", &options.write.previewFaces, 1, convert::kMaxFacesPerVoxel);
    parser.Flag("--preview", &options.preview);
    parser.Flag("--force", &options.force);
    parser.Flag("--quiet", &options.quiet);
    if (!parser.Parse(args, err)) return kExitUsage;
    auto usage = [&](const std::string& what) { return parser.Usage(err, what); };
    if (parser.Positional().size() != 2) return usage("convert takes an input and an output file");
    const std::string& in = parser.Positional()[0];
    const std::string& outPath = parser.Positional()[1];
    const bool toVrmesh = IsVrmeshName(outPath), fromVrmesh = IsVrmeshName(in);
    if (toVrmesh && fromVrmesh) return usage("one of the two files must be of another format than .vrmesh");
    if (toVrmesh) {
        if (options.preview) return usage("--preview is for output out of .vrmesh");
        if (!convert::CanImportExtension(in)) {
            ReportFileError(err, in, "no reader for this file's extension");
            return kExitFailure;
        }
        return ToVrmesh(in, outPath, options, out, err);
    }
    if (fromVrmesh) {
        if (parser.Given("--faces-per-voxel") || parser.Given("--preview-faces"))
            return usage("--faces-per-voxel and --preview-faces are for output into .vrmesh");
        const std::string format = convert::ExportFormatFor(outPath);
        if (format.empty())
            return usage("cannot write '" + outPath + "': the output must be .obj, .ply, .gltf or .glb");
        return FromVrmesh(in, outPath, format, options, out, err);
    }
    return usage("one of the two files must be a .vrmesh");
}

}  // namespace vrmesh
