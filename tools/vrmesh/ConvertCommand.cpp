// `vrmesh convert IN OUT`: mesh scenes into .vrmesh through Assimp, and .vrmesh out to OBJ, PLY
// and glTF through Assimp's exporter (convert/ConvertFile); over folders and several files a
// batch (BatchRun). Native builds only.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "vrmesh/BatchRun.h"
#include "vrmesh/CommandOptions.h"
#include "vrmesh/Commands.h"
#include "convert/ConvertFile.h"
#include "vrmesh/TerminalProgress.h"

namespace vrmesh {
namespace {

constexpr const char* kConvertUsage =
    "usage: vrmesh convert IN OUT [--faces-per-voxel N] [--preview-faces N] [--preview] [--up y|z] [--scale F] "
    "[--threads N] [--force] [--quiet]\n"
    "       vrmesh convert SRC_DIR|FILE... DST_DIR [-j N] [--ext LIST] [--to obj|ply|gltf|glb] [--thumbnails] "
    "[--sheet] [--json] [the options above]";

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int ConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandParser parser("convert", kConvertUsage);
    convert::ConvertOptions options;
    bool quiet = false, json = false, thumbnails = false, sheet = false;
    unsigned jobs = 0;
    std::string extensions, to;
    parser.Count("--faces-per-voxel", &options.facesPerVoxel, 1, convert::kMaxFacesPerVoxel);
    parser.Count("--preview-faces", &options.previewFaces, 1, convert::kMaxFacesPerVoxel);
    parser.Count("--threads", &options.threads, 1, 256);
    parser.Flag("--preview", &options.preview);
    parser.Flag("--force", &options.replace);
    parser.Flag("--quiet", &quiet);
    // A folder or several files at once.
    parser.Count("-j,--jobs", &jobs, 1, 1024);
    parser.Text("--ext", &extensions);
    parser.Choice("--to", &to, {"obj", "ply", "gltf", "glb"});
    parser.Flag("--json", &json);
    parser.Flag("--thumbnails", &thumbnails);
    parser.Flag("--sheet", &sheet);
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
    const std::vector<std::string>& files = parser.Positional();
    if (files.size() < 2) return parser.Usage(err, "convert takes an input and an output file");
    options.setFacesPerVoxel = parser.Given("--faces-per-voxel");
    options.setPreviewFaces = parser.Given("--preview-faces");

    const std::string& last = files.back();
    const bool batchRun =
        files.size() > 2 || IsFolder(files.front()) || IsFolder(last) || (!last.empty() && last.back() == '/');
    if (batchRun) {
        if (convert::IsVrmeshName(last) && !IsFolder(last))
            return parser.Usage(err, "the last of several inputs must be a folder");
        BatchRequest request;
        request.sources.assign(files.begin(), files.end() - 1);
        request.destination = last;
        request.options.convert = options;
        request.options.force = options.replace;
        request.options.to = to;
        request.options.thumbnailSize = thumbnails ? 256 : 0;
        std::stringstream list(extensions);
        for (std::string ext; std::getline(list, ext, ',');) {
            while (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
            if (!ext.empty()) request.options.extensions.push_back(ext);
        }
        if (parser.Given("--ext") && request.options.extensions.empty())
            return parser.Usage(err, "--ext needs an extension");
        for (const std::string& ext : request.options.extensions)
            if (convert::IsVrmeshName("." + ext) && to.empty())
                return parser.Usage(err, "--ext " + ext + " needs --to: what .vrmesh inputs become");
        request.jobs = jobs;
        request.threads = options.threads;
        request.json = json;
        request.quiet = quiet;
        request.sheet = sheet;
        return RunBatch(request, out, err);
    }
    for (const char* name : {"-j", "--ext", "--to", "--json", "--thumbnails", "--sheet"})
        if (parser.Given(name)) return parser.Usage(err, std::string(name) + " is for a folder or several inputs");

    const std::string& in = files[0];
    const std::string& outPath = files[1];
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
    if (!report.warning.empty()) err << "vrmesh: warning: " << outPath << ": " << report.warning << "\n";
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
