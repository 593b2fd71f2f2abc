// Folder discovery and listing for maxhost, on POSIX and on Windows.
#include "HostFolders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <limits.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace maxhost {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
#else
constexpr char kSeparator = '/';
bool IsSeparator(char c) { return c == '/'; }
#endif

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

FolderResult Failure(std::string message) { return {std::string(), std::move(message)}; }

}  // namespace

EnvLookup ProcessEnvironment() {
    return [](const char* name) -> const char* { return std::getenv(name); };
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (IsSeparator(folder.back())) return folder + name;
    return folder + kSeparator + name;
}

std::string WithoutTrailingSeparators(std::string path) {
    size_t keep = 1;  // "/" or "\"
#ifdef _WIN32
    if (path.size() >= 2 && path[1] == ':') keep = 3;  // "C:\"
#endif
    while (path.size() > keep && IsSeparator(path.back())) path.pop_back();
    return path;
}

FolderResult DefaultScriptsFolder(const EnvLookup& env) {
#ifdef _WIN32
    const char* appData = env("APPDATA");
    if (!appData || !*appData)
        return Failure("no per-user folder: APPDATA is not set (give the folder with --scripts)");
    return {JoinPath(JoinPath(appData, "maxhost"), "scripts"), {}};
#else
    const char* xdg = env("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return {JoinPath(JoinPath(xdg, "maxhost"), "scripts"), {}};
    const char* home = env("HOME");
    if (!home || !*home)
        return Failure("no per-user folder: neither XDG_CONFIG_HOME nor HOME is set (give the folder with --scripts)");
    return {JoinPath(JoinPath(JoinPath(home, ".config"), "maxhost"), "scripts"), {}};
#endif
}

FolderResult ExecutableFolder() {
#ifdef _WIN32
    char buffer[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return Failure("cannot find the program's own path");
    std::string path(buffer, n);
#else
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return Failure("cannot find the program's own path: " + ec.message());
    std::string path = self.string();
#endif
    size_t cut = path.size();
    while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
    if (cut == 0) return Failure("the program's own path has no folder: " + path);
    return {WithoutTrailingSeparators(path.substr(0, cut)), {}};
}

FolderResult DefaultPluginFolder() {
    FolderResult bin = ExecutableFolder();
    if (!bin.error.empty()) return bin;
    return {JoinPath(JoinPath(bin.path, ".."), KORVANE_PLUGIN_SUBDIR), {}};
}

FolderResult EnsureFolder(const std::string& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return {folder, {}};
    fs::create_directories(folder, ec);
    if (ec) return Failure("cannot create the folder " + folder + ": " + ec.message());
    if (!fs::is_directory(folder, ec)) return Failure("cannot create the folder " + folder + ": not a folder");
    return {folder, {}};
}

bool NameOrderLess(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = Lower(a[i]), y = Lower(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

FileList ListFilesByExtension(const std::string& folder, const std::string& extension) {
    FileList list;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        list.error = "cannot read the folder " + folder + ": " + ec.message();
        return list;
    }
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name;
        try {
            name = it->path().filename().string();
        } catch (const std::exception&) {
            continue;  // a name the 8-bit code page cannot hold cannot be handed to the host either
        }
        if (name.size() <= extension.size()) continue;  // ".ms" alone is no script name
        if (!EqualsIgnoreCase(name.substr(name.size() - extension.size()), extension)) continue;
        names.push_back(std::move(name));
    }
    if (ec) {
        list.error = "cannot read the folder " + folder + ": " + ec.message();
        return list;
    }
    std::sort(names.begin(), names.end(), NameOrderLess);
    for (const std::string& name : names) list.paths.push_back(JoinPath(folder, name));
    return list;
}

}  // namespace maxhost
