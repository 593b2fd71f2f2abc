// ProxyImport: the VRayProxy import, its preview check and the script that makes the proxy.
#include "import/ProxyImport.h"

#include <optional>
#include <sstream>
#include <string>

#include "import/FileBaseName.h"
#include "import/ImportMessages.h"
#include "import/ProxyStatements.h"
#include "import/TagSafety.h"
#include "import/UniqueNodeName.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"
#include "gateway/Messages.h"
#include "gateway/ModuleState.h"
#include "registry/Primitives.h"
#include "registry/ScriptText.h"

using meshfile::VOXEL_FLAG_PREVIEW;
using meshfile::VoxelMeshFile;

namespace KRV {

bool HasPreviewGeometry(const char* path) {
    VoxelMeshFile reader;
    if (!reader.Open(path)) {
        ShowMessage(FileFailureMessage(kMeshFileNotParsed, path, reader.GetOpenErrorText()));
        return false;
    }
    // V-Ray would read a block once per entry naming it; such a table is no sound file either.
    if (const std::string shared = reader.GetSharedBlockText(); !shared.empty()) {
        reader.Close();
        ShowMessage(FileFailureMessage(kMeshFileNotParsed, path, shared));
        return false;
    }
    bool found = false;
    const std::int32_t numVoxels = reader.GetNumVoxels();
    for (std::int32_t i = 0; i < numVoxels && !found; ++i) found = (reader.GetVoxelFlags(i) & VOXEL_FLAG_PREVIEW) != 0;
    reader.Close();
    return found;
}

bool ImportAsProxy(const char* path) {
    if (!path) return false;
    // The statements below would make a proxy whose tag cannot be written: refuse up front,
    // before the file is read, so the reason names the path rather than the file's contents.
    if (const std::string problem = TagValueProblem(path); !problem.empty()) {
        ShowMessage(FileFailureMessage(kMeshFileNotParsed, path, problem));
        return false;
    }
    if (!HasPreviewGeometry(path)) {
        std::ostringstream text;
        text << NoPreviewMessage(path);
        ShowStreamMessage(text);
        return false;
    }
    if (!CurrentInterface) CurrentInterface = theUtility.maxInterface;

    std::string baseName;
    GetFileBaseName(path, baseName);
    std::optional<std::string> nameLiteral;
    CStr name;
    if (MakeUniqueNodeName(baseName, name)) nameLiteral = MaxScriptStringLiteral(name.str());

    theUtility.ExecuteStringScript(kClearProxyVariableStatement);
    if (!theUtility.ExecuteStringScript(kMakeProxyStatement)) {
        ShowMessage(FileFailureMessage(kProxyNotCreated, path, kProxyNotCreatedReason));
        return false;
    }
    for (const std::string& statement : ProxySetupStatements(MaxScriptStringLiteral(path), nameLiteral))
        theUtility.ExecuteStringScript(statement.c_str());
    // Made only now: creating the proxy ran the scene sweep, which refreshed ProxyKeys.
    std::string key = path;
    theUtility.MakeInstanceKey(key, ProxyKeys);
    theUtility.ExecuteStringScript(
        ProxyTagStatement(MaxScriptStringLiteral(ProxyTagName.str()), MaxScriptStringLiteral(key)).c_str());
    theUtility.ExecuteStringScript(kPopulateListsStatement);

    if (Interface* ip = theUtility.maxInterface) ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL, nullptr);
    return true;
}

}  // namespace KRV
