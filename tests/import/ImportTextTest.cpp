// Naming, numbering, colour and statement rules of the imports, free of the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "import/ColorKeys.h"
#include "import/FileBaseName.h"
#include "import/ImportMessages.h"
#include "import/MaterialNames.h"
#include "import/NodeNumbering.h"
#include "import/ProxyStatements.h"
#include "import/SlotNameStatement.h"

namespace KRV {
namespace {

struct BaseNameCase {
    const char* path;
    const char* expected;
};

class FileBaseNameTest : public testing::TestWithParam<BaseNameCase> {};

TEST_P(FileBaseNameTest, StripsFolderAndLastExtension) {
    std::string base = "stale";
    GetFileBaseName(GetParam().path, base);
    EXPECT_EQ(base, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, FileBaseNameTest,
                         testing::Values(BaseNameCase{"C:\\scenes\\chair.vrmesh", "chair"},
                                         BaseNameCase{"C:\\scenes\\tree.high.vrmesh", "tree.high"},
                                         BaseNameCase{"chair", "chair"},
                                         // Both separators end a folder.
                                         BaseNameCase{"C:/scenes/chair.vrmesh", "chair"},
                                         BaseNameCase{"/home/u/a\\b/c.d/e", "e"},
                                         BaseNameCase{"C:\\dir.v2\\noext", "noext"}, BaseNameCase{"C:\\scenes\\", ""},
                                         BaseNameCase{".vrmesh", ""}, BaseNameCase{"", ""}));

TEST(FileBaseNameTest, KeepsAtMost260Characters) {
    std::string base;
    GetFileBaseName("C:\\" + std::string(300, 'x') + ".vrmesh", base);
    EXPECT_EQ(base, std::string(260, 'x'));
}

struct NumberingCase {
    std::vector<std::string> scene;
    const char* base;
    const char* expected;
};

class UniqueNameTest : public testing::TestWithParam<NumberingCase> {};

TEST_P(UniqueNameTest, NextNameAfterHighestNumber) {
    EXPECT_EQ(NextUniqueNodeName(GetParam().base, GetParam().scene), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, UniqueNameTest,
    testing::Values(NumberingCase{{}, "chair", "chair1"}, NumberingCase{{"chair1", "chair7"}, "chair", "chair8"},
                    NumberingCase{{"chair"}, "chair", "chair1"}, NumberingCase{{"chairs"}, "chair", "chair1"},
                    // The number is read where the base would end, not where it was found.
                    NumberingCase{{"armchair3"}, "chair", "chair1"}, NumberingCase{{"xchair12"}, "chair", "chair1"},
                    NumberingCase{{"chair-4"}, "chair", "chair1"},
                    NumberingCase{{"chair12", "Box01"}, "chair", "chair13"},
                    // Case-sensitive search for the base.
                    NumberingCase{{"Chair9"}, "chair", "chair1"},
                    // Proxies and meshes share the numbers: any node name counts.
                    NumberingCase{{"chair1", "chair2"}, "chair", "chair3"},
                    // Numbers past the int range count exactly: nothing is clamped.
                    NumberingCase{{"chair99999999999"}, "chair", "chair100000000000"},
                    NumberingCase{{"chair2147483647"}, "chair", "chair2147483648"},
                    NumberingCase{{"chair2147483648", "chair2147483647"}, "chair", "chair2147483649"},
                    NumberingCase{{"chair 0042x", "chair-99999999999"}, "chair", "chair43"},
                    NumberingCase{{"Box01", "7up"}, "", "8"}));

// Each import adds its node before the next one is named: every name must be new, whatever
// the numbers already in the scene.
TEST(UniqueNameTest, SuccessiveImportsNeverRepeatAName) {
    const std::string huge(1000, '9');
    for (const std::string& start : {std::string("chair2147483647"), std::string("chair4294967295"), "chair" + huge}) {
        std::vector<std::string> scene{start};
        for (int i = 0; i < 3; ++i) {
            const std::string next = NextUniqueNodeName("chair", scene);
            EXPECT_EQ(std::count(scene.begin(), scene.end(), next), 0) << next;
            scene.push_back(next);
        }
    }
    EXPECT_EQ(NextUniqueNodeName("chair", {"chair" + huge}), "chair1" + std::string(1000, '0'));
}

TEST(ColorKeyTest, RedrawsTakenColoursAndKeepsComponentsBelowOne) {
    // 255 % 255 == 0 and 256 % 255 == 1: the first triple repeats the taken key (0, 1, 2).
    std::deque<int> draws{0, 1, 2, 255, 256, 257, 510, 1, 3};
    auto random = [&] {
        const int v = draws.front();
        draws.pop_front();
        return v;
    };
    std::set<std::uint32_t> used{PackColorKey(0, 1, 2)};
    const std::uint32_t key = DrawUniqueColorKey(used, random);
    EXPECT_EQ(key, PackColorKey(0, 1, 3));
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(used.size(), 2u);

    const ColorComponents c = ColorFromKey(PackColorKey(254, 0, 127));
    EXPECT_FLOAT_EQ(c.r, 254 / 255.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    EXPECT_FLOAT_EQ(c.b, 127 / 255.0f);
    EXPECT_LT(c.r, 1.0f);
}

TEST(ColorKeyTest, ManyDrawsStayDistinctAndInRange) {
    std::set<std::uint32_t> used;
    unsigned state = 12345;
    auto random = [&] {
        state = state * 1103515245u + 12345u;
        return int(state >> 1 & 0x7FFFFFFF);
    };
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t key = DrawUniqueColorKey(used, random);
        EXPECT_EQ(key >> 24, 0u);
        EXPECT_LT(key & 0xFF, 255u);
        EXPECT_LT(key >> 8 & 0xFF, 255u);
        EXPECT_LT(key >> 16 & 0xFF, 255u);
    }
    EXPECT_EQ(used.size(), 1000u);
}

TEST(MaterialNameTest, BuiltFromNodeName) {
    EXPECT_EQ(MaterialNameFor("chair1"), "chair1_material");
    EXPECT_EQ(SubMaterialNameFor("chair1", 0), "chair1_subMaterial0");
    EXPECT_EQ(SubMaterialNameFor("chair1", 12), "chair1_subMaterial12");
}

TEST(ProxyStatementTest, CreationStatementsInOrder) {
    EXPECT_STREQ(kClearProxyVariableStatement, "__tempVal__ = undefined");
    EXPECT_STREQ(kMakeProxyStatement, "__tempVal__ = VRayProxy()");
    const std::vector<std::string> expected{"__tempVal__.filename = \"C:\\\\t.vrmesh\"", "__tempVal__.display = 1",
                                            "__tempval__.name = \"t1\""};
    EXPECT_EQ(ProxySetupStatements("\"C:\\\\t.vrmesh\"", std::string("\"t1\"")), expected);

    // Without a unique name the name statement is left out, the rest stays.
    const std::vector<std::string> unnamed(expected.begin(), expected.begin() + 2);
    EXPECT_EQ(ProxySetupStatements("\"C:\\\\t.vrmesh\"", std::nullopt), unnamed);

    EXPECT_EQ(ProxyTagStatement("\"FromVRMeshProxy\"", "\"C:\\\\t.vrmesh1\""),
              "SetUserProp __tempVal__ \"FromVRMeshProxy\" \"C:\\\\t.vrmesh1\"");
}

TEST(SlotNameStatementTest, CountsFromOneInsideTry) {
    EXPECT_EQ(SlotNameStatement(0, 0, "\"Wood\""), "try ((sceneMaterials[1]).names[1] = \"Wood\") catch ()");
    EXPECT_EQ(SlotNameStatement(4, 2, "\"a\\\"b\""), "try ((sceneMaterials[5]).names[3] = \"a\\\"b\") catch ()");
}

TEST(ImportMessageTest, HeadlineThenFileAndReason) {
    EXPECT_EQ(FileFailureMessage(kFailedToLoadMesh, "C:\\a.vrmesh", "bad magic"),
              "Failed to load mesh\nC:\\a.vrmesh: bad magic");
    EXPECT_EQ(FileFailureMessage(kMeshFileNotParsed, "C:\\a.vrmesh", ""),
              "Mesh file could not be parsed\nC:\\a.vrmesh");
    EXPECT_EQ(NoPreviewMessage("C:\\a.vrmesh"), "\"C:\\a.vrmesh\" has no preview geometry!");
}

}  // namespace
}  // namespace KRV
