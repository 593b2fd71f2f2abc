// Plug-in modules: load, call DllMain (ourselves off Windows), start the utilities, and
// stop and unload them at shutdown.
#include "PluginLoader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace maxsdk {

namespace {

typedef BOOL(WINAPI* DllMainFn)(HINSTANCE, DWORD, LPVOID);
typedef int (*LibNumberClassesFn)();
typedef ClassDesc* (*LibClassDescFn)(int);

std::vector<LoadedPlugin>& Plugins() {
    static std::vector<LoadedPlugin>* plugins = new std::vector<LoadedPlugin>;
    return *plugins;
}

std::string LastLoadError() {
#ifdef _WIN32
    const DWORD code = GetLastError();
    char buf[512] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                                   sizeof buf, nullptr);
    std::string text(buf, n);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : text;
#else
    const char* e = dlerror();
    return e ? e : "unknown error";
#endif
}

void* OpenModule(const std::string& path) {
#ifdef _WIN32
    return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
#else
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void* Symbol(void* module, const char* name) {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
    return dlsym(module, name);
#endif
}

void CloseModule(void* module) {
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(module));
#else
    // The OS calls DllMain on Windows; here the host does, as the module expects.
    if (auto dllMain = reinterpret_cast<DllMainFn>(Symbol(module, "DllMain")))
        dllMain(static_cast<HINSTANCE>(module), DLL_PROCESS_DETACH, nullptr);
    dlclose(module);
#endif
}

bool Fail(std::string* error, const std::string& path, const std::string& why) {
    if (error) *error = "Plug-in \"" + path + "\" not loaded: " + why;
    return false;
}

}  // namespace

bool LoadPlugin(const std::string& path, std::string* error) {
    void* module = OpenModule(path);
    if (!module) return Fail(error, path, LastLoadError());
#ifndef _WIN32
    if (auto dllMain = reinterpret_cast<DllMainFn>(Symbol(module, "DllMain")))
        dllMain(static_cast<HINSTANCE>(module), DLL_PROCESS_ATTACH, nullptr);
#endif
    auto numClasses = reinterpret_cast<LibNumberClassesFn>(Symbol(module, "LibNumberClasses"));
    auto classDesc = reinterpret_cast<LibClassDescFn>(Symbol(module, "LibClassDesc"));
    if (!numClasses || !classDesc) {
        CloseModule(module);
        return Fail(error, path, "it does not export LibNumberClasses and LibClassDesc");
    }
    LoadedPlugin plugin;
    plugin.path = path;
    plugin.module = module;
    int gupClasses = 0;
    const int count = numClasses();
    for (int i = 0; i < count; ++i) {
        ClassDesc* cd = classDesc(i);
        if (!cd) continue;
        plugin.classes.push_back(cd);
        if (cd->SuperClassID() != GUP_CLASS_ID) continue;
        ++gupClasses;
        GUP* gup = static_cast<GUP*>(cd->Create(FALSE));
        if (!gup) continue;
        DWORD result = 1;
        try {
            result = gup->Start();
        } catch (...) {
            result = 1;
        }
        // A utility that asks to be unloaded gets no further calls.
        if (result == 0) plugin.utilities.push_back(gup);
    }
    if (gupClasses > 0 && plugin.utilities.empty()) {
        CloseModule(module);
        return Fail(error, path, "its utility asked to be unloaded (Start returned 1)");
    }
    Plugins().push_back(std::move(plugin));
    return true;
}

int LoadPluginFolder(const std::string& folder, std::vector<std::string>* errors) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".gup" && it->is_regular_file(ec)) files.push_back(it->path());
    }
    if (ec && errors) errors->push_back("Plug-in folder \"" + folder + "\" cannot be read: " + ec.message());
    std::sort(files.begin(), files.end());
    int loaded = 0;
    for (const auto& f : files) {
        std::string message;
        if (LoadPlugin(f.string(), &message)) ++loaded;
        else if (errors) errors->push_back(message);
    }
    return loaded;
}

void UnloadAllPlugins() {
    auto& plugins = Plugins();
    while (!plugins.empty()) {
        LoadedPlugin p = std::move(plugins.back());
        plugins.pop_back();
        for (auto it = p.utilities.rbegin(); it != p.utilities.rend(); ++it) {
            try {
                (*it)->Stop();
            } catch (...) {
            }
        }
        CloseModule(p.module);
    }
}

const std::vector<LoadedPlugin>& LoadedPlugins() { return Plugins(); }

}  // namespace maxsdk
