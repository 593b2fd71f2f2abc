// MeshImport: the editable-mesh import, from the opened file to the named, tagged node.
#include "import/MeshImport.h"

#include <cstring>

#include "import/FileBaseName.h"
#include "import/ImportMessages.h"
#include "import/MaterialGeneration.h"
#include "import/MeshAssembly.h"
#include "import/ProxyStatements.h"
#include "import/TagSafety.h"
#include "import/UniqueNodeName.h"
#include "meshfile/VoxelMeshFile.h"
#include "gateway/Messages.h"
#include "gateway/ModuleState.h"
#include "registry/Primitives.h"

using meshfile::VoxelMeshFile;

namespace KRV {

namespace {

// Imports a mesh file as a tagged scene node. CreateMeshNode takes the steps that can refuse, in
// order: path, mesh object, file, assembly, node and tag. Its refusals are reported through
// FailToLoad, except a missing interface or path, which returns false without a message.
// ImportAsMesh then turns the node, adds materials if wanted and refreshes the lists and views;
// nothing in that second half changes its result.
void FailToLoad(const char* path, const std::string& reason) {
    ShowMessage(FileFailureMessage(kFailedToLoadMesh, path, reason));
}

// Turns the node by the inverse of the active view when that view is not a perspective one.
void FaceActiveView(Interface* ip, INode* node) {
    ViewExp* view = ip->GetActiveViewport();
    if (!view) return;
    if (!view->IsPerspView()) {
        const TimeValue t = ip->GetTime();
        Matrix3 viewTM;
        view->GetAffineTM(viewTM);
        Matrix3 nodeTM = node->GetNodeTM(t);
        // The host transforms row vectors, so the factor on the right applies after the node's own
        // transform. A node still at identity ends up with exactly the inverse of the view matrix.
        nodeTM *= Inverse(viewTM);
        node->SetNodeTM(t, nodeTM);
    }
    // A view obtained from the host must be released, so the perspective case falls through to
    // here instead of returning early.
    ip->ReleaseViewport(view);
}

}  // namespace

// *node is written only on success, but materialCount and materialNames are already filled once
// assembly succeeds, even if making or tagging the node then fails.
bool CreateMeshNode(VoxelMeshFile& reader, const char* path, std::int32_t& materialCount, INode** node,
                    std::vector<std::string>& materialNames) {
    if (!CurrentInterface) CurrentInterface = theUtility.maxInterface;
    Interface* ip = theUtility.maxInterface;
    if (!ip || !path) return false;
    // A tag value cannot hold a line break; refuse before anything is made.
    if (const std::string problem = TagValueProblem(path); !problem.empty()) {
        FailToLoad(path, problem);
        return false;
    }
    // The cast yields null both for a failed creation and for an object of another type, so one
    // test covers both.
    auto* object = dynamic_cast<TriObject*>(ip->CreateInstance(GEOMOBJECT_CLASS_ID, Class_ID(TRIOBJ_CLASS_ID, 0)));
    if (!object) {
        FailToLoad(path, "the host made no editable mesh object");
        return false;
    }
    if (!reader.Open(path)) {
        FailToLoad(path, reader.GetOpenErrorText());
        return false;
    }
    std::string baseName;
    // Only the last extension goes: "scans/rock.v2.vrmesh" gives "rock.v2".
    GetFileBaseName(path, baseName);
    std::string refusal;
    if (!BuildMeshFromVoxels(reader, object->GetMesh(), &materialCount, &materialNames, &refusal)) {
        FailToLoad(path, refusal);
        return false;
    }
    INode* made = ip->CreateObjectNode(object);
    if (!made) {
        FailToLoad(path, "the host made no scene node");
        return false;
    }
    CStr name;
    // Without a unique name the node keeps the one the host gave it, and the import goes on.
    if (MakeUniqueNodeName(baseName, name)) made->SetName(name);
    std::string key = path;
    theUtility.MakeInstanceKey(key, MeshKeys);
    try {
        made->SetUserPropString(MeshTagName, CStr(key));
    } catch (const MAXException& e) {
        // An untagged node would be half an import: take it out again.
        ip->DeleteNode(made);
        FailToLoad(path, e.message.str());
        return false;
    }
    if (node) *node = made;
    return true;
}

bool ImportAsMesh(const char* path) {
    VoxelMeshFile reader;
    std::int32_t materialCount = -1;
    INode* node = nullptr;
    std::int32_t libraryIndex = -1;
    std::vector<std::string> materialNames;
    if (!CreateMeshNode(reader, path, materialCount, &node, materialNames)) return false;
    Interface* ip = theUtility.maxInterface;
    FaceActiveView(ip, node);
    if (GenerateMaterials) {
        // The result is ignored on purpose of the flow: a node without materials is still a
        // successful import, and NameSubMaterials does nothing while libraryIndex is -1.
        CreateNodeMaterials(materialCount, node, &libraryIndex);
        if (materialCount > 1) NameSubMaterials(materialNames, libraryIndex);
    }
    theUtility.ExecuteStringScript(kPopulateListsStatement);
    ip->RedrawViews(ip->GetTime(), REDRAW_NORMAL, nullptr);
    return true;
}

}  // namespace KRV
