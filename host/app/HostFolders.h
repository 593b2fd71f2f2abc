// Where maxhost finds its plug-ins and start-up scripts, and how it lists them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace maxhost {

// Reads an environment variable; null when unset. Injected so tests need not touch the real one.
using EnvLookup = std::function<const char*(const char*)>;
EnvLookup ProcessEnvironment();

// The platform's own separator: '\' on Windows, '/' elsewhere. No separator is doubled.
std::string JoinPath(const std::string& folder, const std::string& name);

// Drops trailing separators ('/' and, on Windows, '\') but keeps a root such as "/" or "C:\".
std::string WithoutTrailingSeparators(std::string path);

struct FolderResult {
    std::string path;   // set on success
    std::string error;  // set on failure: why no folder could be named
};

// %APPDATA%\maxhost\scripts on Windows; $XDG_CONFIG_HOME/maxhost/scripts (an absolute
// XDG_CONFIG_HOME only, as the XDG rules say) or else $HOME/.config/maxhost/scripts elsewhere.
FolderResult DefaultScriptsFolder(const EnvLookup& env);

// The folder of the running program, from the operating system (not argv[0]).
FolderResult ExecutableFolder();

// <folder of the program>/../plugins on Windows, <folder of the program>/../lib/<multiarch>/korvane/plugins
// elsewhere (KORVANE_PLUGIN_SUBDIR): where the build and the installed package put Korvane.gup.
FolderResult DefaultPluginFolder();

// Creates the folder and its parents when missing; the error names the folder and the reason.
FolderResult EnsureFolder(const std::string& folder);

struct FileList {
    std::vector<std::string> paths;  // folder joined with each file name
    std::string error;               // set when the folder could not be read
};

// The regular files of the folder (not its sub-folders) whose extension matches `extension`
// (".ms", ".gup") without regard to case, in name order: case-insensitive, ties broken byte by
// byte so the order is total and the same on every file system.
FileList ListFilesByExtension(const std::string& folder, const std::string& extension);

// True when the names are in the order ListFilesByExtension gives them.
bool NameOrderLess(const std::string& a, const std::string& b);

}  // namespace maxhost
