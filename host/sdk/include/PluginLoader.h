// Loading plug-in modules (.gup): the module's DllMain, its classes, and for each GUP class
// Create and Start; a plug-in whose Start returns 1 is unloaded at once.
#pragma once

#include "gup.h"

#include <string>
#include <vector>

namespace maxsdk {

struct LoadedPlugin {
    std::string path;
    void* module = nullptr;  // HMODULE on Windows, the dlopen handle elsewhere
    std::vector<ClassDesc*> classes;
    std::vector<GUP*> utilities;  // started GUP objects
};

// Loads the module, calls DllMain(module, DLL_PROCESS_ATTACH) (the OS does it on Windows),
// lists its classes, creates and starts every GUP class. False with a message naming the file
// and the reason when it cannot be loaded, lacks LibNumberClasses/LibClassDesc, or every
// GUP's Start asked to be unloaded (then it is unloaded, message "... asked to be unloaded").
bool LoadPlugin(const std::string& path, std::string* error);

// Every file ending in .gup (any case) in the folder, in name order; one message per failure.
int LoadPluginFolder(const std::string& folder, std::vector<std::string>* errors);

// Stop of every started GUP, then the modules unloaded (DllMain DLL_PROCESS_DETACH first,
// off Windows), last loaded first.
void UnloadAllPlugins();

const std::vector<LoadedPlugin>& LoadedPlugins();

}  // namespace maxsdk
