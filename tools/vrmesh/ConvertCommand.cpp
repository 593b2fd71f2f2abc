// `vrmesh convert IN OUT`: mesh scenes into .vrmesh through Assimp, and .vrmesh out to OBJ, PLY
// and glTF through Assimp's exporter; over folders and several files a batch (BatchRun). Native
// builds only.
#include <sys/stat.h>

#include <cctype>
#include <sstream>
#include <thread>

#include "batch/Conversion.h"
#include "BatchRun.h"
#include "CommandOptions.h"
#include "Commands.h"
#include "convert/SceneExport.h"
#include "convert/SceneImport.h"
#include "TerminalProgress.h"

namespace vrmesh {
namespace {

constexpr const char* kConvertUsage =
    "usage: vrmesh convert IN OUT [--faces-per-voxel N] [--preview-faces N] [--preview] [--threads N] [--force] "
    "[--quiet]\n"
    "       vrmesh convert SRC_DIR|FILE... DST_DIR [-j N] [--ext LIST] [--to obj|ply|gltf|glb] [--thumbnails] "
    "[--sheet] [--json] [options above]";

bool IsVrmeshName(const std::string& path) {
    if (path.size() < 7) return false;
    std::string ext = path.substr(path.size() - 7);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".vrmesh";
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int ConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandParser parser("convert", kConvertUsage);
    batch::ConvertOptions options;
    bool force = false, quiet = false, json = false, thumbnails = false, sheet = false;
    unsigned jobs = 0;
    std::string extensions, to;
    parser.Count("--faces-per-voxel", &options.write.facesPerVoxel, 1, convert::kMaxFacesPerVoxel);
    parser.Count("--preview-faces", &options.write.previewFaces, 1, convert::kMaxFacesPerVoxel);
    parser.Count("--threads", &options.write.threads, 1, 256);
    parser.Flag("--preview", &options.preview);
    parser.Flag("--force", &force);
    parser.Flag("--quiet", &quiet);
    // A folder or several files at once.
    parser.Count("-j,--jobs", &jobs, 1, 1024);
    parser.Text("--ext", &extensions);
    parser.Choice("--to", &to, {"obj", "ply", "gltf", "glb"});
    parser.Flag("--json", &json);
    parser.Flag("--thumbnails", &thumbnails);
    parser.Flag("--sheet", &sheet);
    if (!parser.Parse(args, err)) return kExitUsage;
    auto usage = [&](const std::string& what) { return parser.Usage(err, what); };
    const std::vector<std::string>& files = parser.Positional();
    if (files.size() < 2) return usage("convert takes an input and an output file");

    const std::string& last = files.back();
    const bool batchRun =
        files.size() > 2 || IsFolder(files.front()) || IsFolder(last) || (!last.empty() && last.back() == '/');
    if (batchRun) {
        if (IsVrmeshName(last) && !IsFolder(last)) return usage("the last of several inputs must be a folder");
        BatchRequest request;
        request.sources.assign(files.begin(), files.end() - 1);
        request.destination = last;
        request.options.convert = options;
        request.options.force = force;
        request.options.to = to;
        request.options.thumbnailSize = thumbnails ? 256 : 0;
        std::stringstream list(extensions);
        for (std::string ext; std::getline(list, ext, ',');) {
            while (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
            if (!ext.empty()) request.options.extensions.push_back(ext);
        }
        if (parser.Given("--ext") && request.options.extensions.empty()) return usage("--ext needs an extension");
        request.jobs = jobs;
        request.threads = options.write.threads;
        request.json = json;
        request.quiet = quiet;
        request.sheet = sheet;
        return RunBatch(request, out, err);
    }
    for (const char* name : {"--jobs", "--ext", "--to", "--json", "--thumbnails", "--sheet"})
        if (parser.Given(name))
            return usage(std::string(name == std::string("--jobs") ? "-j" : name) +
                         " is for a folder or several inputs");

    const std::string& in = files[0];
    const std::string& outPath = files[1];
    const bool toVrmesh = IsVrmeshName(outPath), fromVrmesh = IsVrmeshName(in);
    if (toVrmesh && fromVrmesh) return usage("one of the two files must be of another format than .vrmesh");
    std::string format;
    if (toVrmesh) {
        if (options.preview) return usage("--preview is for output out of .vrmesh");
        if (!convert::CanImportExtension(in)) {
            ReportFileError(err, in, "no reader for this file's extension");
            return kExitFailure;
        }
        format = "vrmesh";
    } else if (fromVrmesh) {
        if (parser.Given("--faces-per-voxel") || parser.Given("--preview-faces"))
            return usage("--faces-per-voxel and --preview-faces are for output into .vrmesh");
        format = convert::ExportFormatFor(outPath);
        if (format.empty())
            return usage("cannot write '" + outPath + "': the output must be .obj, .ply, .gltf or .glb");
    } else {
        return usage("one of the two files must be a .vrmesh");
    }
    TerminalProgress progress(err, quiet);
    batch::Conversion result;
    if (!batch::ConvertFile(in, outPath, format, options, force, &result, &progress)) {
        ReportFileError(err, result.errorFile, result.error);
        return kExitFailure;
    }
    if (toVrmesh) {
        const convert::VrmeshWriteStats& stats = result.stats;
        out << "wrote " << outPath << ": " << stats.geometryVoxels + 1 << " voxels (" << stats.geometryVoxels
            << " geometry, 1 preview), " << stats.vertices << " vertices, " << stats.faces << " faces, "
            << stats.materials << " materials, preview " << stats.previewVertices << " vertices " << stats.previewFaces
            << " faces\n";
    } else {
        out << "wrote " << outPath << ": " << result.vertices << " vertices, " << result.faces << " faces"
            << (options.preview ? " (preview)" : "") << "\n";
    }
    return kExitOk;
}

}  // namespace vrmesh
