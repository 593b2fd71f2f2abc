// Argument parsing and dispatch of `vrmesh`.
#include "vrmesh/Cli.h"

#include <limits>

#include "vrmesh/CommandOptions.h"
#include "vrmesh/Commands.h"
#ifdef KORVANE_HAVE_CONVERT
#include "convert/PendingOutput.h"
#endif

namespace vrmesh {
namespace {

// Turns one command line into an exit status. RunVrmesh answers help and version first, hands
// convert, thumbnail and sheet on unparsed through RunNativeCommand, and parses info, verify and
// sample itself with a CommandParser that fills local variables. Mistakes in the words end in the
// usage status, with the reason and a usage line on the error stream. For the commands parsed here
// the output stream is flushed last, and a failed flush overrides the status found so far.
constexpr const char* kUsage =
    "usage: vrmesh info FILE... [--json] | vrmesh verify FILE... [--json] | vrmesh sample OUT [--voxels N] "
    "[--faces-per-voxel M] [--materials K] [--no-preview]";

// The defaults and limits quoted here are plain text, not taken from the constants the parsers
// use, so a changed option has to be changed here as well. The same text is printed in every
// build, whether or not convert, thumbnail and sheet are compiled in.
constexpr const char* kHelp =
    "vrmesh: inspect, verify and write .vrmesh files\n"
    "\n"
    "  vrmesh info FILE... [--json]    header, voxel table and every voxel's channels with their\n"
    "                              stored and computed checksums (--json: one object a line per file)\n"
    "  vrmesh verify FILE... [--json]  one line per file; exit 0 when in every file every block is\n"
    "                              whole and every checksum matches, else 1, naming the first voxel\n"
    "                              and channel at fault\n"
    "  vrmesh sample OUT [options] write a procedural torus\n"
    "      --voxels N              geometry voxels (default 8)\n"
    "      --faces-per-voxel M     triangles per geometry voxel (default 2000)\n"
    "      --materials K           material ids and names (default 3)\n"
    "      --no-preview            leave out the coarse preview voxel\n"
    "  vrmesh convert IN OUT [options]  convert by extension (native builds only):\n"
    "                              into .vrmesh from what Assimp reads (OBJ, PLY, STL, glTF/GLB,\n"
    "                              FBX, DAE, 3DS, ...); out of .vrmesh to .obj, .ply, .gltf, .glb\n"
    "      --faces-per-voxel N     most triangles in one geometry voxel (default 20000)\n"
    "      --preview-faces N       most triangles of the preview voxel (default 10000; at least\n"
    "                              half as many when the mesh has more)\n"
    "      --preview               out of .vrmesh: the preview voxel instead of the geometry\n"
    "      --up y|z                the source's up axis (into .vrmesh) or the output's (out of it)\n"
    "                              instead of its format's; Y up is turned to the host's Z up and\n"
    "                              back, (x, y, z) -> (x, -z, y), bit for bit\n"
    "      --scale F               multiply every position by F (default 1)\n"
    "      --threads N             threads of one conversion (default: the machine's, up to 8)\n"
    "      --force                 replace an existing output file\n"
    "      --quiet                 no progress line on standard error\n"
    "  vrmesh convert SRC_DIR DST_DIR [options]  (or FILE... DST_DIR): every file the importer\n"
    "                              reads into the same relative path under DST_DIR, as many at once as\n"
    "                              cores and memory allow, only what is new or changed since the last run\n"
    "      -j, --jobs N            conversions at once (default: the machine's cores)\n"
    "      --ext LIST              only these extensions, e.g. obj,ply\n"
    "      --to obj|ply|gltf|glb   what .vrmesh inputs become\n"
    "      --thumbnails            NAME.png beside each .vrmesh output, kept up to date\n"
    "      --sheet                 the contact sheet DST_DIR/sheet.html at the end\n"
    "      --json                  one JSON object a line per file on standard output\n"
    "      --force                 convert the files that are up to date too\n"
    "  vrmesh sheet DIR [OUT.html] [--size N]  a contact sheet of every .vrmesh under DIR (default\n"
    "                              DIR/sheet.html), thumbnails made where missing or stale\n"
    "  vrmesh thumbnail FILE.vrmesh OUT.png [--size N] [--geometry] [--threads N] [--force] [--quiet]\n"
    "                              a shaded picture of the preview (or the whole geometry) from a\n"
    "                              three-quarter view, N x N pixels (default 256; native builds only);\n"
    "                              memory about 80 bytes a pixel up to 1024 (9 samples each: 5 MB at\n"
    "                              256, 80 MB at 1024), 36 up to 2048 (150 MB), then 12 (200 MB at\n"
    "                              4096, one sample a pixel); time grows with the faces and the\n"
    "                              samples, and a picture whose faces would cover each sample more\n"
    "                              than about 256 times over is refused; --threads N draws on N\n"
    "                              threads (default 0: the machine's, up to 8), the same picture on\n"
    "                              every count\n"
    "  vrmesh --help | --version\n"
    "\n"
    "Exit codes: 0 success, 1 failure, 2 usage error; a batch stopped by SIGINT or SIGTERM 130 or 143.\n";

// Serves the mistakes found outside a CommandParser, in the same form as CommandParser::Usage: the
// reason, then the usage line. It returns the status so that a caller can report and leave in one
// statement. The usage line names only info, verify and sample.
int UsageError(std::ostream& err, const std::string& what) {
    err << "vrmesh: " << what << "\n" << kUsage << "\n";
    return kExitUsage;
}

// convert and thumbnail need Assimp, meshoptimizer and the renderer, which only native builds have.
int RunNativeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
#ifdef KORVANE_HAVE_CONVERT
    // The outputs' private folders go when the program is interrupted.
    convert::PendingOutput::RemoveOnSignals();
    // Indexing the first word relies on RunVrmesh having refused an empty list. The words are
    // passed on whole, command name included, because CommandParser::Parse skips the first one.
    if (args[0] == "convert") return ConvertCommand(args, out, err);
#endif
#ifdef KORVANE_HAVE_THUMBNAIL
    // This switch is separate from the one for convert, so a build can have conversion alone;
    // thumbnail and sheet then fall through to the message below.
    if (args[0] == "thumbnail") return ThumbnailCommand(args, out, err);
    if (args[0] == "sheet") return SheetCommand(args, out, err);
#endif
    // Reached when the block for the command was compiled out. The words may be perfectly right,
    // so the status is a failure and not a usage error.
    err << "vrmesh: " << args[0] << " is not available in this build (native builds only)\n";
    return kExitFailure;
}

}  // namespace

// The order of the checks matters: help and version need no valid command, the native commands
// leave before the name check that does not list them, and files are touched only after all
// options and counts have passed.
int RunVrmesh(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return UsageError(err, "no command given");
    // Looks at every word up to "--", the command's own place included, so "convert a.obj b.vrmesh
    // --help" prints the help and converts nothing. The first match wins. A file really named
    // "--help" has to follow the "--", as in "info -- --help".
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            out << kHelp;
            return kExitOk;
        }
        if (arg == "--version") {
            out << "vrmesh " << KORVANE_VERSION << "\n";
            return kExitOk;
        }
    }
    const std::string& command = args[0];
    // These commands declare and parse their own options, so nothing here may reject a word on
    // their behalf.
    if (command == "convert" || command == "thumbnail" || command == "sheet") return RunNativeCommand(args, out, err);
    if (command != "info" && command != "verify" && command != "sample")
        return UsageError(err, "unknown command '" + command + "'");
    const bool isSample = command == "sample";
    // Parse writes straight into the variables bound below, and an option that is not given leaves
    // its variable at the initial value. The variables must therefore still exist when Parse runs.
    CommandParser parser(command, kUsage);
    bool json = false, noPreview = false;
    sample::SampleOptions sample;
    // The largest int, 2147483647, fits each of the three target types that Count accepts, so no
    // accepted number overflows its field.
    constexpr long long kMax = std::numeric_limits<int>::max();
    if (isSample) {
        // The counts are checked against their own limits after parsing.
        parser.Count("--voxels", &sample.voxels, 0, kMax);
        parser.Count("--faces-per-voxel", &sample.facesPerVoxel, 0, kMax);
        parser.Count("--materials", &sample.materials, 0, kMax);
        parser.Flag("--no-preview", &noPreview);
    } else {
        // Only the chosen command's options are declared, so "sample out.vrmesh --json" is refused
        // as an unknown option.
        parser.Flag("--json", &json);
    }
    if (!parser.Parse(args, err)) return kExitUsage;
    const std::vector<std::string>& files = parser.Positional();
    // The parser accepts zero positional words, so the number of files is checked here.
    if (files.empty()) return UsageError(err, command + " needs a file");
    if (isSample && files.size() != 1) return UsageError(err, "sample takes one file");
    int status = kExitOk;
    if (!isSample) {
        // Several files: each reported in turn, the run failing if any of them does.
        for (const std::string& file : files) {
            int one = command == "info" ? InfoCommand(file, json, out, err) : VerifyCommand(file, json, out, err);
            // Only a failure is stored, so a good file after a bad one cannot reset the status.
            if (one != kExitOk) status = one;
        }
    } else {
        if (noPreview) sample.preview = false;
        std::string reason;
        // The parser lets through 0 and very large counts; this check refuses the unsuitable ones
        // with its own reason, before SampleCommand is called.
        if (!sample::ValidateSampleOptions(sample, &reason)) return UsageError(err, reason);
        status = SampleCommand(files[0], sample, out, err);
    }
    // Output that could not be written is no success, whatever the command found.
    if (!out.flush()) {
        err << "vrmesh: cannot write the output\n";
        return kExitFailure;
    }
    return status;
}

}  // namespace vrmesh
