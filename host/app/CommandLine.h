// maxhost's command line: what to load, what to run and in which order.
#pragma once

#include <string>
#include <vector>

namespace maxhost {

// One script given on the command line, run in command-line order.
struct ScriptItem {
    enum class Kind { Text, File };
    Kind kind;
    std::string value;  // the script text for -e, the path for a file
};

struct Options {
    std::string pluginDir;   // empty: the build's plug-in folder beside the program
    std::string scriptsDir;  // empty: the per-user start-up scripts folder
    std::string sceneFile;   // empty: start with an empty scene
    bool vray = true;
    bool interactive = false;
    std::vector<ScriptItem> scripts;
};

struct ParseResult {
    enum class Status { Run, Help, Version, UsageError };
    Status status = Status::Run;
    Options options;
    std::string error;  // for UsageError: what is wrong, without the usage line
};

// args excludes the program name.
ParseResult ParseCommandLine(const std::vector<std::string>& args);

// The one-line synopsis printed with every usage error.
const char* UsageLine();
// The full text of --help.
std::string HelpText();
// The line --version prints: the program's name and the project's version.
std::string VersionText();

}  // namespace maxhost
