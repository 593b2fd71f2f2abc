// `vrmesh convert IN OUT`: mesh scenes into .vrmesh through Assimp, and .vrmesh out to OBJ, PLY
// and glTF through Assimp's exporter (convert/ConvertFile). Native builds only.
#include <cmath>
#include <cstdlib>

#include "CommandOptions.h"
#include "Commands.h"
#include "convert/ConvertFile.h"
#include "TerminalProgress.h"

namespace vrmesh {
namespace {

constexpr const char* kConvertUsage =
    "usage: vrmesh convert IN OUT [--faces-per-voxel N] [--preview-faces N] [--preview] [--up y|z] [--scale F] "
    "[--force] [--quiet]";

}  // namespace

int ConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandParser parser("convert", kConvertUsage);
    convert::ConvertOptions options;
    bool quiet = false;
    parser.Count("--faces-per-voxel", &options.facesPerVoxel, 1, convert::kMaxFacesPerVoxel);
    parser.Count("--preview-faces", &options.previewFaces, 1, convert::kMaxFacesPerVoxel);
    parser.Flag("--preview", &options.preview);
    parser.Flag("--force", &options.replace);
    parser.Flag("--quiet", &quiet);
    std::string up, scale;
    parser.Choice("--up", &up, {"y", "z"});
    parser.Text("--scale", &scale);
    if (!parser.Parse(args, err)) return kExitUsage;
    if (!up.empty()) options.up = up[0];
    if (parser.Given("--scale")) {
        char* end = nullptr;
        options.scale = std::strtod(scale.c_str(), &end);
        if (scale.empty() || *end || !(options.scale > 0) || !std::isfinite(options.scale))
            return parser.Usage(err, "--scale: '" + scale + "' is not a positive number");
    }
    if (parser.Positional().size() != 2) return parser.Usage(err, "convert takes an input and an output file");
    const std::string& in = parser.Positional()[0];
    const std::string& outPath = parser.Positional()[1];
    options.setFacesPerVoxel = parser.Given("--faces-per-voxel");
    options.setPreviewFaces = parser.Given("--preview-faces");
    convert::ConvertReport report;
    convert::ConvertFailure failure;
    bool ok;
    {
        TerminalProgress progress(err, quiet);
        ok = convert::ConvertFile(in, outPath, options, &report, &failure, &progress);
    }
    if (!ok && failure.usage) return parser.Usage(err, failure.reason);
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
    out << report.up;
    if (!report.unit.empty()) out << "; unit: " << report.unit;
    if (options.scale != 1) out << "; scaled by " << scale;
    out << "\n";
    return kExitOk;
}

}  // namespace vrmesh
