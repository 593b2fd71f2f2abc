// Argument parsing and dispatch of `vrmesh`.
#include "Cli.h"

#include <limits>
#include <set>

#include "CommandOptions.h"
#include "Commands.h"

#ifndef KORVANE_VERSION
// Used when the build defines no version; a definition from the build must be a string literal,
// and with this one --version prints "vrmesh 0.0.0".
#define KORVANE_VERSION "0.0.0"
#endif

namespace vrmesh {
namespace {

// Printed after every usage error, by UsageError and, passed along as an argument, by
// ParseCommandLine.
constexpr const char* kUsage =
    "usage: vrmesh info FILE... [--json] | vrmesh verify FILE... [--json] | vrmesh sample OUT [--voxels N] "
    "[--faces-per-voxel M] [--materials K] [--no-preview]";

// The defaults quoted here are plain text, so a change to the real ones has to be repeated by
// hand.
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
    "      --preview-faces N       triangles of the preview voxel (default 10000)\n"
    "      --preview               out of .vrmesh: the preview voxel instead of the geometry\n"
    "      --force                 replace an existing output file\n"
    "      --quiet                 no progress line on standard error\n"
    "  vrmesh thumbnail FILE.vrmesh OUT.png [--size N] [--geometry] [--force] [--quiet]\n"
    "                              a shaded picture of the preview (or the whole geometry) from a\n"
    "                              three-quarter view, N x N pixels (default 256; native builds only)\n"
    "  vrmesh --help | --version\n"
    "\n"
    "Exit codes: 0 success, 1 failure, 2 usage error.\n";

// Returns the exit code, so that callers can report and leave in one statement.
int UsageError(std::ostream& err, const std::string& what) {
    err << "vrmesh: " << what << "\n" << kUsage << "\n";
    return kExitUsage;
}

// Shared by info, verify and sample: json stays false for sample, and the sample options keep
// their defaults for the other two.
struct Parsed {
    std::vector<std::string> positional;
    bool json = false;
    SampleOptions sample;
};

// Options may come anywhere after the command, as "--name value" or "--name=value"; sample's
// counts are checked against their own limits afterwards.
int ParseOptions(const std::string& command, const std::vector<std::string>& args, Parsed* parsed, std::ostream& err) {
    // Each command accepts only its own options, so "info --voxels 3" ends with "unknown option
    // '--voxels' for info".
    const bool isSample = command == "sample";
    const std::set<std::string> flags =
        isSample ? std::set<std::string>{"--no-preview"} : std::set<std::string>{"--json"};
    const std::set<std::string> counts =
        isSample ? std::set<std::string>{"--voxels", "--faces-per-voxel", "--materials"} : std::set<std::string>{};
    CommandLine line;
    // The upper limit is the largest int, which keeps the narrowing cast below from losing
    // anything.
    if (!ParseCommandLine(args, flags, counts, 0, std::numeric_limits<int>::max(), kUsage, &line, err))
        return kExitUsage;
    parsed->positional = std::move(line.positional);
    parsed->json = line.flags.count("--json") != 0;
    if (line.flags.count("--no-preview")) parsed->sample.preview = false;
    // Only counts that were given overwrite a field: "--voxels 4" sets voxels to 4 and leaves the
    // other two at their defaults.
    for (const auto& [name, target] :
         {std::pair{"--voxels", &parsed->sample.voxels}, std::pair{"--faces-per-voxel", &parsed->sample.facesPerVoxel},
          std::pair{"--materials", &parsed->sample.materials}})
        if (auto it = line.counts.find(name); it != line.counts.end()) *target = static_cast<int>(it->second);
    return kExitOk;
}

// convert and thumbnail need Assimp, meshoptimizer and the renderer, which only native builds have.
int RunNativeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
#ifdef KORVANE_HAVE_CONVERT
    // The whole word list is passed on, because these commands expect it to start with their own
    // name.
    if (args[0] == "convert") return ConvertCommand(args, out, err);
#endif
#ifdef KORVANE_HAVE_THUMBNAIL
    if (args[0] == "thumbnail") return ThumbnailCommand(args, out, err);
#endif
    // Reached when the macro for the command is not defined. The command itself is a known one, so
    // this is a failure (1) and not a usage error (2).
    err << "vrmesh: " << args[0] << " is not available in this build (native builds only)\n";
    return kExitFailure;
}

}  // namespace

// Works in a fixed order: help and version, the command's name, its options, the number of files,
// then the command itself and a final check of the output. Usage errors therefore surface before
// any file is touched.
int RunVrmesh(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return UsageError(err, "no command given");
    // Looks at every word up to "--", so "vrmesh info a.vrmesh --help" prints the help and ignores
    // the rest. After "--" the same word is a file name. If both --help and --version appear, the
    // first one wins.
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
    // These two leave before ParseOptions, which knows nothing of their options.
    if (command == "convert" || command == "thumbnail") return RunNativeCommand(args, out, err);
    if (command != "info" && command != "verify" && command != "sample")
        return UsageError(err, "unknown command '" + command + "'");
    Parsed parsed;
    // The parser has already written the message, so only the status is passed on.
    if (int status = ParseOptions(command, args, &parsed, err); status != kExitOk) return status;
    if (parsed.positional.empty()) return UsageError(err, command + " needs a file");
    if (command == "sample" && parsed.positional.size() != 1) return UsageError(err, "sample takes one file");
    const std::string& path = parsed.positional[0];
    int status = kExitOk;
    if (command == "info" || command == "verify") {
        // Several files: each reported in turn, the run failing if any of them does.
        for (const std::string& file : parsed.positional) {
            int one = command == "info" ? InfoCommand(file, parsed.json, out, err)
                                        : VerifyCommand(file, parsed.json, out, err);
            // A later success does not reset the status: if the second of three files fails, the
            // third is still reported and the run returns the second's code.
            if (one != kExitOk) status = one;
        }
    } else {
        std::string reason;
        // The parser lets through any count from 0 up, so the real limits are applied here, before
        // SampleCommand runs.
        if (!ValidateSampleOptions(parsed.sample, &reason)) return UsageError(err, reason);
        status = SampleCommand(path, parsed.sample, out, err);
    }
    // Output that could not be written is no success, whatever the command found.
    if (!out.flush()) {
        err << "vrmesh: cannot write the output\n";
        return kExitFailure;
    }
    return status;
}

}  // namespace vrmesh
