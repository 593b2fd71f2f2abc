// MaterialGeneration: V-Ray materials made, named and assigned, and V-Ray made the renderer.
#include "import/MaterialGeneration.h"

#include "import/ColorPicking.h"
#include "import/MaterialNames.h"
#include "import/SlotNameStatement.h"
#include "gateway/ModuleState.h"
#include "gateway/VRayServices.h"
#include "registry/ScriptText.h"

namespace KRV {

namespace {

// The flag bits every assigned generated material carries.
constexpr int kGeneratedMtlFlags = 0x100008;

// Reads the utility's own interface, not CurrentInterface, so a CurrentInterfaceScope has no
// effect on material generation.
Interface* Host() { return theUtility.maxInterface; }

// Null when the host creates nothing or the object is not a Mtl; both callers test for it.
Mtl* NewVRayMaterial() {
    return dynamic_cast<Mtl*>(Host()->CreateInstance(VRayMaterialSuperClassID, VRayMaterialClassID()));
}

// Takes the assigned material to be the library's last entry, so it must run after SetMtl: 5
// entries give 4, and an empty library gives -1.
void ReportLibraryIndex(std::int32_t* libraryIndex) {
    if (!libraryIndex) return;
    MtlBaseLib* library = Host()->GetSceneMtls();
    *libraryIndex = library ? library->Count() - 1 : -1;
}

// Clearing the colours comes last because the slots of one multi-material draw from the same set
// and must differ from each other.
void Assign(Mtl* material, INode* node, std::int32_t* libraryIndex) {
    material->SetMtlFlag(kGeneratedMtlFlags, TRUE);
    node->SetMtl(material);
    ReportLibraryIndex(libraryIndex);
    ClearUsedColors();
}

}  // namespace

void EnsureVRayRenderer() {
    Interface* ip = Host();
    if (!ip) return;
    Renderer* current = ip->GetCurrentRenderer();
    // Only the current renderer is tested; when it is V-Ray's, the other three assignments are
    // left as they are.
    if (current && current->ClassID() == VRayRendererClassID()) return;
    auto* renderer = dynamic_cast<Renderer*>(ip->CreateInstance(VRayRendererSuperClassID, VRayRendererClassID()));
    if (!renderer) return;
    ip->AssignCurRenderer(renderer);
    ip->AssignMEditRenderer(renderer);
    ip->AssignDraftRenderer(renderer);
    ip->AssignProductionRenderer(renderer);
}

// Leaves the renderer alone when called directly. On false, the node's material and libraryIndex
// are unchanged.
bool CreateSingleMaterial(INode* node, std::int32_t* libraryIndex) {
    if (!node || !Host()) return false;
    Mtl* material = NewVRayMaterial();
    if (!material) return false;
    material->SetName(CStr(MaterialNameFor(node->GetName())));
    Color color;
    PickUniqueColor(color);
    material->SetDiffuse(color, Host()->GetTime());
    Assign(material, node, libraryIndex);
    return true;
}

bool CreateNodeMaterials(std::int32_t count, INode* node, std::int32_t* libraryIndex) {
    if (!node || !Host()) return false;
    // Runs before the count is checked, so a count of 0 returns false yet may already have
    // switched the renderer.
    EnsureVRayRenderer();
    if (count == 1) return CreateSingleMaterial(node, libraryIndex);
    if (count < 1) return false;
    MultiMtl* multi = NewDefaultMultiMtl();
    if (!multi) return false;
    const std::string nodeName = node->GetName();
    multi->SetName(CStr(MaterialNameFor(nodeName)));
    multi->SetNumSubMtls(count);
    for (std::int32_t i = 0; i < count; ++i) {
        Mtl* sub = NewVRayMaterial();
        if (!sub) continue;  // no V-Ray: the slot keeps what the host gave it
        Color color;
        PickUniqueColor(color);
        // The name follows the slot number, even after a skipped slot: node "Wall" with count 3
        // gives Wall_subMaterial0 to Wall_subMaterial2.
        sub->SetName(CStr(SubMaterialNameFor(nodeName, i)));
        sub->SetDiffuse(color, Host()->GetTime());
        multi->SetSubMtl(i, sub);
    }
    Assign(multi, node, libraryIndex);
    return true;
}

// The index is a position in the scene library, so call this before that library changes, or
// another material's slots get the names.
void NameSubMaterials(const std::vector<std::string>& names, std::int32_t libraryIndex) {
    if (libraryIndex < 0) return;
    for (std::size_t i = 0; i < names.size(); ++i)
        theUtility.ExecuteStringScript(
            SlotNameStatement(libraryIndex, int(i), MaxScriptStringLiteral(names[i])).c_str());
}

}  // namespace KRV
