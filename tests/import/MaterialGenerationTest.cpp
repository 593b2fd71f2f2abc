// Generated materials of the mesh import: one material or a multi/sub-object material, their
// names, colours and flags, the slot names from the file, and the switch to V-Ray's renderer.
#include <gtest/gtest.h>

#include <set>

#include "HostFixture.h"
#include "import/ColorPicking.h"
#include "import/MaterialGeneration.h"
#include "import/MeshImport.h"
#include "gateway/ModuleState.h"
#include "vray.h"

namespace KRV {
namespace {

using namespace importtest;

constexpr DWORD kGeneratedFlags = 0x100008;

class MaterialTest : public HostTest {
protected:
    // Imports a fan of faces whose face info carries ids, with the names given (none: no channel).
    INode* ImportWithIds(const std::vector<std::uint32_t>& ids, const std::vector<std::string>& names,
                         const std::string& file = "chair.vrmesh") {
        TestVoxel voxel = FanVoxel(int(ids.size()) + 2);
        voxel.channels.push_back(MaterialIds(ids));
        if (!names.empty()) voxel.channels.push_back(Names(names));
        const std::string path = dir.File(file);
        EXPECT_TRUE(WriteVoxelFile(path, {voxel}));
        GenerateMaterials = true;
        EXPECT_TRUE(ImportAsMesh(path.c_str()));
        return SceneNodes().empty() ? nullptr : SceneNodes().back();
    }

    static bool IsVRayRenderer(Renderer* r) { return r && r->ClassID() == VRAYRENDERER_CLASS_ID; }
    static bool AllRolesVRay() {
        Interface* ip = GetCOREInterface();
        return IsVRayRenderer(ip->GetCurrentRenderer()) && IsVRayRenderer(ip->GetMEditRenderer()) &&
               IsVRayRenderer(ip->GetDraftRenderer()) && IsVRayRenderer(ip->GetProductionRenderer());
    }
    std::vector<std::string> SlotNamingStatements() const {
        std::vector<std::string> found;
        for (const std::string& s : Recorded())
            if (s.find("sceneMaterials") != std::string::npos) found.push_back(s);
        return found;
    }
};

TEST_F(MaterialTest, OneIdGivesOneVRayMaterialAndNoSlotNaming) {
    RecordStatements();
    INode* node = ImportWithIds({4, 4}, {"Wood"});
    ASSERT_NE(node, nullptr);
    auto* material = dynamic_cast<VRayMtl*>(node->GetMtl());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetName().str(), "chair1_material");
    EXPECT_EQ(material->GetMtlFlags() & kGeneratedFlags, kGeneratedFlags);
    EXPECT_TRUE(SlotNamingStatements().empty());
    EXPECT_TRUE(AllRolesVRay());
    EXPECT_TRUE(theUtility.usedColors.empty());
}

struct MultiCase {
    const char* what;
    std::vector<std::uint32_t> ids;
    std::vector<std::string> names;
    std::vector<std::string> slotNames;  // what the slots show afterwards
};

class MultiMaterialTest : public MaterialTest, public testing::WithParamInterface<MultiCase> {};

TEST_P(MultiMaterialTest, SubMaterialsPerIdNamedAfterTheNodeAndSlotsAfterTheFile) {
    RecordStatements();
    INode* node = ImportWithIds(GetParam().ids, GetParam().names);
    ASSERT_NE(node, nullptr);
    auto* multi = dynamic_cast<MultiMtl*>(node->GetMtl());
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->GetName().str(), "chair1_material");
    EXPECT_EQ(multi->GetMtlFlags() & kGeneratedFlags, kGeneratedFlags);
    const int count = int(GetParam().slotNames.size());
    ASSERT_EQ(multi->NumSubMtls(), count);
    std::set<std::tuple<float, float, float>> colours;
    for (int i = 0; i < count; ++i) {
        auto* sub = dynamic_cast<VRayMtl*>(multi->GetSubMtl(i));
        ASSERT_NE(sub, nullptr) << i;
        EXPECT_EQ(sub->GetName().str(), "chair1_subMaterial" + std::to_string(i));
        EXPECT_EQ(sub->GetMtlFlags() & kGeneratedFlags, 0u);
        const Color c = sub->GetDiffuse();
        colours.insert({c.r, c.g, c.b});
        EXPECT_EQ(multi->GetSubMtlSlotName(i).str(), GetParam().slotNames[i]) << i;
    }
    EXPECT_EQ(int(colours.size()), count) << "every sub-material has its own colour";
    EXPECT_EQ(SlotNamingStatements().size(),
              GetParam().names.size() < std::size_t(count) ? GetParam().names.size() : std::size_t(count));
    EXPECT_TRUE(theUtility.usedColors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ids, MultiMaterialTest,
    testing::Values(
        MultiCase{"three ids, three names", {0, 1, 2}, {"Wood", "Glass", "Steel"}, {"Wood", "Glass", "Steel"}},
        // Ids count, not their spread: 0, 5 and 7 make three slots.
        MultiCase{"spread ids", {0, 5, 7}, {"A", "B", "C", "D", "E", "F", "G", "H"}, {"A", "B", "C"}},
        MultiCase{"fewer names than ids", {0, 1, 2}, {"Wood", "Glass"}, {"Wood", "Glass", ""}},
        MultiCase{"quote and backslash", {0, 1}, {"say \"hi\"", "C:\\new\\tex"}, {"say \"hi\"", "C:\\new\\tex"}}));

TEST_F(MaterialTest, SlotNamingStatementAddressesTheNewLibraryEntry) {
    RecordStatements();
    // An earlier material takes library slot 1, so the new one is element 2.
    INode* first = ImportWithIds({0}, {}, "a.vrmesh");
    ASSERT_NE(first, nullptr);
    INode* node = ImportWithIds({0, 1}, {"Wood", "Glass"}, "b.vrmesh");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(SlotNamingStatements(),
              (std::vector<std::string>{"try ((sceneMaterials[2]).names[1] = \"Wood\") catch ()",
                                        "try ((sceneMaterials[2]).names[2] = \"Glass\") catch ()"}));
}

TEST_F(MaterialTest, NoIdsSwitchesTheRendererButMakesNoMaterial) {
    const std::string path = dir.File("plain.vrmesh");
    ASSERT_TRUE(WriteVoxelFile(path, {FanVoxel(4)}));
    GenerateMaterials = true;
    ASSERT_FALSE(AllRolesVRay());
    ASSERT_TRUE(ImportAsMesh(path.c_str()));
    EXPECT_EQ(SceneNodes().at(0)->GetMtl(), nullptr);
    EXPECT_TRUE(AllRolesVRay());
}

TEST_F(MaterialTest, VRayRendererAlreadyCurrentIsKept) {
    EnsureVRayRenderer();
    Renderer* current = GetCOREInterface()->GetCurrentRenderer();
    ASSERT_TRUE(IsVRayRenderer(current));
    EnsureVRayRenderer();
    EXPECT_EQ(GetCOREInterface()->GetCurrentRenderer(), current);
}

TEST_F(MaterialTest, WithoutVRayNothingMissingIsUsed) {
    maxsdk::vray::SetEnabled(false);
    INode* single = ImportWithIds({0}, {}, "one.vrmesh");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->GetMtl(), nullptr);
    INode* multiNode = ImportWithIds({0, 1, 2}, {}, "three.vrmesh");
    ASSERT_NE(multiNode, nullptr);
    auto* multi = dynamic_cast<MultiMtl*>(multiNode->GetMtl());
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->NumSubMtls(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dynamic_cast<VRayMtl*>(multi->GetSubMtl(i)), nullptr);
    EXPECT_FALSE(IsVRayRenderer(GetCOREInterface()->GetCurrentRenderer()));
}

TEST_F(MaterialTest, CountsBelowOneOrNoNodeMakeNothing) {
    INode* node = ImportWithIds({0}, {});
    ASSERT_NE(node, nullptr);
    Mtl* before = node->GetMtl();
    std::int32_t index = 77;
    EXPECT_FALSE(CreateNodeMaterials(0, node, &index));
    EXPECT_FALSE(CreateNodeMaterials(-3, node, &index));
    EXPECT_FALSE(CreateNodeMaterials(2, nullptr, &index));
    EXPECT_FALSE(CreateSingleMaterial(nullptr, &index));
    EXPECT_EQ(index, 77);
    EXPECT_EQ(node->GetMtl(), before);
}

TEST_F(MaterialTest, PickedColoursAreDistinctStepsOf255thsUntilCleared) {
    std::set<std::tuple<float, float, float>> seen;
    for (int i = 0; i < 300; ++i) {
        Color c;
        PickUniqueColor(c);
        for (float component : {c.r, c.g, c.b}) {
            const float steps = component * 255.0f;
            EXPECT_NEAR(steps, std::round(steps), 1e-3);
            EXPECT_GE(component, 0.0f);
            EXPECT_LE(component, 254.0f / 255.0f);
        }
        EXPECT_TRUE(seen.insert({c.r, c.g, c.b}).second);
    }
    EXPECT_EQ(theUtility.usedColors.size(), 300u);
    ClearUsedColors();
    EXPECT_TRUE(theUtility.usedColors.empty());
}

TEST_F(MaterialTest, NamingDoesNothingWithoutALibraryIndex) {
    RecordStatements();
    NameSubMaterials({"A", "B"}, -1);
    EXPECT_TRUE(Recorded().empty());
    // A missing material costs only its own statement, which its try swallows.
    NameSubMaterials({"A", "B"}, 40);
    EXPECT_EQ(Recorded().size(), 2u);
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace KRV
