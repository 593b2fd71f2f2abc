// `vrmesh convert IN OUT`: mesh scenes into .vrmesh through Assimp, and .vrmesh out to OBJ, PLY
// and glTF through Assimp's exporter (convert/ConvertFile). Native builds only.
#include "CommandOptions.h"
#include "Commands.h"
#include "convert/ConvertFile.h"
#include "TerminalProgress.h"

namespace vrmesh {
namespace {

constexpr const char* kConvertUsage =
    "usage: vrmesh convert IN OUT [--faces-per-voxel N] [--preview-faces N] [--preview] [--force] [--quiet]";

}  // namespace

int ConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandLine line;
    if (!ParseCommandLine(args, {"--force", "--quiet", "--preview"}, {"--faces-per-voxel", "--preview-faces"}, 1,
                          convert::kMaxFacesPerVoxel, kConvertUsage, &line, err))
        return kExitUsage;
    if (line.positional.size() != 2) {
        err << "vrmesh: convert takes an input and an output file\n" << kConvertUsage << "\n";
        return kExitUsage;
    }
    const std::string& in = line.positional[0];
    const std::string& outPath = line.positional[1];
    convert::ConvertOptions options;
    if (auto it = line.counts.find("--faces-per-voxel"); it != line.counts.end())
        options.facesPerVoxel = static_cast<uint32_t>(it->second), options.setFacesPerVoxel = true;
    if (auto it = line.counts.find("--preview-faces"); it != line.counts.end())
        options.previewFaces = static_cast<uint32_t>(it->second), options.setPreviewFaces = true;
    options.preview = line.flags.count("--preview") > 0;
    options.replace = line.flags.count("--force") > 0;
    convert::ConvertReport report;
    convert::ConvertFailure failure;
    bool ok;
    {
        TerminalProgress progress(err, line.flags.count("--quiet") > 0);
        ok = convert::ConvertFile(in, outPath, options, &report, &failure, &progress);
    }
    if (!ok && failure.usage) {
        err << "vrmesh: " << failure.reason << "\n" << kConvertUsage << "\n";
        return kExitUsage;
    }
    if (!ok) {
        ReportFileError(err, failure.path, failure.reason);
        return kExitFailure;
    }
    if (report.toVrmesh) {
        const convert::VrmeshWriteStats& stats = report.stats;
        out << "wrote " << outPath << ": " << stats.geometryVoxels + 1 << " voxels (" << stats.geometryVoxels
            << " geometry, 1 preview), " << stats.vertices << " vertices, " << stats.faces << " faces, "
            << stats.materials << " materials, preview " << stats.previewVertices << " vertices " << stats.previewFaces
            << " faces\n";
    } else {
        out << "wrote " << outPath << ": " << report.vertices << " vertices, " << report.faces << " faces"
            << (options.preview ? " (preview)" : "") << "\n";
    }
    return kExitOk;
}

}  // namespace vrmesh
