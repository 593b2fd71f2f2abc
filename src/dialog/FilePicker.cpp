// The "Add" buttons: the system Open dialog for one .vrmesh file, then the matching import.
#include "dialog/UtilityDialog.h"

#include <cstring>

#include "import/MeshImport.h"
#include "import/ProxyImport.h"

namespace KRV {

// Capacity announced to the dialog; the buffer has one byte more, so it always ends in a zero.
constexpr DWORD PathCapacity = 260;

// The picked path, or false when the dialog was cancelled or failed.
static bool PickMeshFile(HWND owner, char (&path)[PathCapacity + 1]) {
    std::memset(path, 0, sizeof path);
    OPENFILENAMEA request;
    std::memset(&request, 0, sizeof request);
    request.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    request.hwndOwner = owner;
    request.lpstrFilter = "VRMesh Files (*.vrmesh)\0*.vrmesh\0";  // the literal adds the closing zero
    request.lpstrFile = path;
    request.nMaxFile = PathCapacity;
    request.Flags = OFN_FILEMUSTEXIST | OFN_READONLY;
    request.lpstrDefExt = ".vrmesh";
    if (!GetOpenFileNameA(&request)) return false;
    path[PathCapacity] = '\0';
    return path[0] != '\0';
}

void AddMeshFile(HWND owner) {
    char path[PathCapacity + 1];
    if (PickMeshFile(owner, path)) ImportAsMesh(path);
}

void AddProxyFile(HWND owner) {
    char path[PathCapacity + 1];
    if (PickMeshFile(owner, path)) ImportAsProxy(path);
}

}  // namespace KRV
