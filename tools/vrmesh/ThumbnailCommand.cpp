// `vrmesh thumbnail FILE.vrmesh OUT.png`: the preview (or the whole geometry) drawn from a
// three-quarter view (batch::MakeThumbnail). Native builds only.
#include <cctype>

#include "batch/Thumbnail.h"
#include "vrmesh/CommandOptions.h"
#include "vrmesh/Commands.h"
#include "vrmesh/TerminalProgress.h"

namespace vrmesh {
namespace {

constexpr const char* kThumbnailUsage =
    "usage: vrmesh thumbnail FILE.vrmesh OUT.png [--size N] [--geometry] [--threads N] [--force] [--quiet]";
constexpr int kDefaultSize = 256;
constexpr int kMaxSize = 4096;
bool EndsWithPng(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png";
}

}  // namespace

int ThumbnailCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandParser parser("thumbnail", kThumbnailUsage);
    int size = kDefaultSize;
    bool geometry = false, force = false, quiet = false;
    parser.Count("--size", &size, 1, kMaxSize);
    int threads = 0;
    parser.Count("--threads", &threads, 0, 64);
    parser.Flag("--geometry", &geometry);
    parser.Flag("--force", &force);
    parser.Flag("--quiet", &quiet);
    if (!parser.Parse(args, err)) return kExitUsage;
    if (parser.Positional().size() != 2) return parser.Usage(err, "thumbnail takes a mesh file and a picture file");
    const std::string& in = parser.Positional()[0];
    const std::string& picture = parser.Positional()[1];
    if (!EndsWithPng(picture)) return parser.Usage(err, "the picture must be a .png file");
    TerminalProgress progress(err, quiet);
    batch::ThumbnailStats stats;
    std::string error, errorFile;
    const bool made = batch::MakeThumbnail(in, picture, size, geometry, force, &stats, &error, &errorFile, &progress,
                                           static_cast<unsigned>(threads));
    progress.Finish();
    for (const std::string& warning : stats.warnings) ReportFileError(err, in, warning);
    if (!made) {
        ReportFileError(err, errorFile, error);
        return kExitFailure;
    }
    out << "wrote " << picture << ": " << size << " x " << size << ", " << stats.faces
        << (geometry ? " geometry" : " preview") << " faces\n";
    return kExitOk;
}

}  // namespace vrmesh
