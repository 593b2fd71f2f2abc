// Parses maxhost's arguments; every mistake becomes a usage error naming the argument.
#include "CommandLine.h"

#include <string_view>

namespace maxhost {
namespace {

// Long options that take a value, as "--name VALUE" or "--name=VALUE".
struct ValueOption {
    std::string_view name;
    std::string Options::*field;
};

constexpr ValueOption kValueOptions[] = {
    {"--plugins", &Options::pluginDir},
    {"--scripts", &Options::scriptsDir},
    {"--scene", &Options::sceneFile},
};

ParseResult Fail(std::string message) {
    ParseResult r;
    r.status = ParseResult::Status::UsageError;
    r.error = std::move(message);
    return r;
}

}  // namespace

const char* UsageLine() {
    return "usage: maxhost [--plugins DIR] [--scripts DIR] [--no-vray] [--scene FILE] [-e TEXT]... "
           "[FILE.ms]... [-i]";
}

std::string HelpText() {
    std::string text = UsageLine();
    text +=
        "\n\n"
        "Loads and starts the plug-ins (*.gup) of the plug-in folder, runs the .ms files of the\n"
        "start-up scripts folder in name order, opens the scene, runs the -e texts and script files\n"
        "in command-line order, then the listener when -i is given; stops and unloads the plug-ins.\n"
        "\n"
        "  --plugins DIR   plug-in folder (default: ../" KORVANE_PLUGIN_SUBDIR
        " from the program's folder)\n"
        "  --scripts DIR   start-up scripts folder, created if missing (default: per-user folder)\n"
        "  --no-vray       run without V-Ray: no VRayProxy, V-Ray material, renderer or export\n"
        "  --scene FILE    scene file opened before the scripts run\n"
        "  -e TEXT         MAXScript text to run; may be given several times\n"
        "  -i              read MAXScript from standard input after the scripts (a block may\n"
        "                  span lines while its parentheses are open)\n"
        "  --              every argument after it is a script file\n"
        "  -h, --help      this text\n"
        "  --version       the program's version\n"
        "\n"
        "Exit status: 0; 1 when a script given on the command line failed; 2 on usage errors.\n";
    return text;
}

std::string VersionText() { return std::string("maxhost ") + KORVANE_VERSION + "\n"; }

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult result;
    Options& o = result.options;
    bool seen[std::size(kValueOptions)] = {};
    bool onlyFiles = false;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyFiles || arg.empty() || arg[0] != '-') {
            if (arg.empty()) return Fail("empty script file name");
            o.scripts.push_back({ScriptItem::Kind::File, arg});
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            result.status = ParseResult::Status::Help;
            return result;
        }
        if (arg == "--version") {
            result.status = ParseResult::Status::Version;
            return result;
        }
        if (arg == "--no-vray") {
            o.vray = false;
            continue;
        }
        if (arg == "-i") {
            o.interactive = true;
            continue;
        }
        if (arg == "-e") {
            if (i + 1 >= args.size()) return Fail("option '-e' needs a script text");
            o.scripts.push_back({ScriptItem::Kind::Text, args[++i]});
            continue;
        }

        bool matched = false;
        for (size_t k = 0; k < std::size(kValueOptions); ++k) {
            const ValueOption& opt = kValueOptions[k];
            std::string value;
            if (arg == opt.name) {
                if (i + 1 >= args.size()) return Fail("option '" + std::string(opt.name) + "' needs a value");
                value = args[++i];
            } else if (arg.size() > opt.name.size() && arg.compare(0, opt.name.size(), opt.name) == 0 &&
                       arg[opt.name.size()] == '=') {
                value = arg.substr(opt.name.size() + 1);
            } else {
                continue;
            }
            if (value.empty()) return Fail("option '" + std::string(opt.name) + "' needs a non-empty value");
            if (seen[k]) return Fail("option '" + std::string(opt.name) + "' given twice");
            seen[k] = true;
            o.*opt.field = value;
            matched = true;
            break;
        }
        if (!matched) return Fail("unknown option '" + arg + "'");
    }
    return result;
}

}  // namespace maxhost
