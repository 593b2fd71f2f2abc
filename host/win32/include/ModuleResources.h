// Module resources for the stand-in (off Windows only). On Windows the linker puts a module's
// compiled resources into the module itself; here each module carries the same bytes, the
// resource compiler's .res output, and registers them while it loads. FindResourceA and the
// calls built on it (CreateDialogParamA, LoadCursorA) then look in the resources of the module
// whose handle they are given: null (or GetModuleHandleA(NULL)) is the program, a loaded module
// is its dlopen handle, the handle maxhost passes to its DllMain.
#ifndef KORVANE_STANDIN_MODULE_RESOURCES_H
#define KORVANE_STANDIN_MODULE_RESOURCES_H

#include <cstddef>

namespace standin {

// Registers the .res bytes of the module that holds `bytes` (the bytes stay where they are and
// must outlive the registration). False, and nothing registered, when the bytes are not a
// well-formed .res file or the module already has resources.
bool RegisterModuleResources(const unsigned char* bytes, size_t size);
// Forgets them, as the module unloads.
void UnregisterModuleResources(const unsigned char* bytes);

// Registers at construction and unregisters at destruction: one static object per module.
class ModuleResources {
public:
    ModuleResources(const unsigned char* bytes, size_t size) : bytes_(bytes) { RegisterModuleResources(bytes, size); }
    ~ModuleResources() { UnregisterModuleResources(bytes_); }
    ModuleResources(const ModuleResources&) = delete;
    ModuleResources& operator=(const ModuleResources&) = delete;

private:
    const unsigned char* bytes_;
};

}  // namespace standin

#endif
