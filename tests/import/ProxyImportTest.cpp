// The proxy import: the preview check, the statements in order, escaping, names and tags.
#include <gtest/gtest.h>

#include <filesystem>

#include "HostFixture.h"
#include "import/MeshImport.h"
#include "import/ProxyImport.h"
#include "gateway/ModuleState.h"
#include "registry/ScriptText.h"
#include "UiAutomation.h"
#include "vray.h"

using meshfile::VOXEL_FLAG_GEOMETRY;
using meshfile::VOXEL_FLAG_PREVIEW;

namespace KRV {
namespace {

using namespace importtest;

// Drives ImportAsProxy, which works by sending script statements to the host, and checks both
// sides of it: the recorded statement text and the node that results. The path checks and the
// preview check come before the first statement, so those refusals must leave the record and the
// scene empty. A missing V-Ray shows only once the creation statement has run, so that refusal
// comes after two statements. Recorded statements and messages add up within a test, which is why
// loops compare against earlier counts or clear them.
class ProxyImportTest : public HostTest {
protected:
    // An empty list stands for the default tree: two geometry voxels and one preview voxel. That
    // makes the file usable by both imports, since the proxy import refuses a file without a
    // preview. A test that needs other contents passes its own voxels.
    std::string WriteTree(const std::string& name, std::vector<TestVoxel> voxels = {}) {
        if (voxels.empty()) voxels = {FanVoxel(4), FanVoxel(4), FanVoxel(3, 0, VOXEL_FLAG_PREVIEW)};
        const std::string path = dir.File(name);
        EXPECT_TRUE(WriteVoxelFile(path, voxels));
        return path;
    }

    // Gives null when the node's object is not a VRayProxy, so tests assert on the result before
    // using it.
    static VRayProxy* ProxyOf(INode* node) { return dynamic_cast<VRayProxy*>(node->GetObjectRef()); }
};

TEST_F(ProxyImportTest, SendsTheStatementsInOrderAndTagsTheProxy) {
    const std::string path = WriteTree("tree.vrmesh");
    RecordStatements();
    ASSERT_TRUE(ImportAsProxy(path.c_str()));
    const std::string literal = MaxScriptStringLiteral(path);
    // Compared character for character, including the lower-case v in the name statement;
    // MAXScript ignores case, so it is the same variable there. The variable is set to undefined
    // first so that a failed creation cannot leave an older node in it. The lists are refreshed
    // last, once the tag they read is in place.
    EXPECT_EQ(Recorded(),
              (std::vector<std::string>{
                  "__tempVal__ = undefined", "__tempVal__ = VRayProxy()", "__tempVal__.filename = " + literal,
                  "__tempVal__.display = 1", "__tempval__.name = \"tree1\"",
                  "SetUserProp __tempVal__ \"FromVRMeshProxy\" " + MaxScriptStringLiteral(path + "1"),
                  "populateKorvaneListBoxes()"}));
    const std::vector<INode*> nodes = SceneNodes();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_STREQ(nodes[0]->GetName(), "tree1");
    ASSERT_NE(ProxyOf(nodes[0]), nullptr);
    // The path is read back from the proxy itself, so an escaping mistake shows here even if it
    // also went into the expected text above.
    EXPECT_EQ(ProxyOf(nodes[0])->GetFileName(), path);
    EXPECT_EQ(ProxyOf(nodes[0])->GetDisplay(), 1);
    EXPECT_EQ(Tag(nodes[0], "FromVRMeshProxy"), path + "1");
    EXPECT_EQ(ProxyKeys, KeyList{path + "1"});
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ProxyImportTest, BackslashesAndQuotesInThePathArriveExactly) {
    // A path holding \n, \t and a quote: written raw into a literal these would change it.
#ifdef _WIN32
    std::filesystem::create_directories(dir.File("new"));
    const std::string name = "new\\tree.vrmesh";  // Windows names hold no quote
    const char* nodeName = "tree1";
#else
    // The directory-like parts begin with n and t on purpose: unescaped, \new and \tree would turn
    // into a line feed and a tab.
    const std::string name = "C:\\new\\tree \"x\".vrmesh";  // one file name holding backslashes
    const char* nodeName = "tree \"x\"1";
#endif
    const std::string path = WriteTree(name);
    ASSERT_TRUE(ImportAsProxy(path.c_str()));
    INode* node = SceneNodes().at(0);
    ASSERT_NE(ProxyOf(node), nullptr);
    EXPECT_EQ(ProxyOf(node)->GetFileName(), path);
    EXPECT_EQ(Tag(node, "FromVRMeshProxy"), path + "1");
    EXPECT_STREQ(node->GetName(), nodeName);
}

TEST_F(ProxyImportTest, ProxiesAndMeshesShareTheNumbers) {
    const std::string path = WriteTree("chair.vrmesh");
    ASSERT_TRUE(ImportAsProxy(path.c_str()));
    ASSERT_TRUE(ImportAsProxy(path.c_str()));
    ASSERT_TRUE(ImportAsMesh(path.c_str()));
    // Node names share one count across both imports, while keys are counted per tag. The third
    // import is therefore chair3, but its mesh key ends in 1 because the two earlier keys belong
    // to proxies.
    EXPECT_EQ(SceneNodeNames(), (std::vector<std::string>{"chair1", "chair2", "chair3"}));
    EXPECT_EQ(Tag(SceneNodes()[1], "FromVRMeshProxy"), path + "2");
    EXPECT_EQ(Tag(SceneNodes()[2], "FromVRMesh"), path + "1");
}

TEST_F(ProxyImportTest, FileWithoutPreviewIsRefusedWithOneMessage) {
    const std::string path = WriteTree("solid.vrmesh", {FanVoxel(4), FanVoxel(3)});
    RecordStatements();
    EXPECT_FALSE(ImportAsProxy(path.c_str()));
    // The file parses well, so only the preview message is shown. A file that cannot be parsed
    // shows the reason first and then this same line.
    EXPECT_EQ(Messages(), std::vector<std::string>{"\"" + path + "\" has no preview geometry!"});
    EXPECT_TRUE(SceneNodes().empty());
    EXPECT_TRUE(Recorded().empty());
    // The mesh import takes the same file.
    EXPECT_TRUE(ImportAsMesh(path.c_str()));
}

TEST_F(ProxyImportTest, FileThatIsNoMeshFileShowsBothMessagesInOrder) {
    const std::string path = dir.File("notes.vrmesh");
    WriteWholeFile(path, {'n', 'o', 't', 'e', 's', ' ', 'a', 'b', 'o', 'u', 't', ' ', 'a', ' ', 't', 'r', 'e', 'e'});
    EXPECT_FALSE(ImportAsProxy(path.c_str()));
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].rfind("Mesh file could not be parsed\n" + path + ": ", 0), 0u) << messages[0];
    EXPECT_EQ(messages[1], "\"" + path + "\" has no preview geometry!");
    EXPECT_TRUE(SceneNodes().empty());
}

// V-Ray would read a block once per entry that names it: such a table is refused like a file
// that cannot be parsed.
TEST_F(ProxyImportTest, EntriesThatRepeatABlockAreRefusedNamingBothVoxels) {
    // Both voxels carry the preview flag, so the file would pass the preview check; the shared
    // block is the only ground for refusal.
    const std::string path =
        WriteTree("repeats.vrmesh", {FanVoxel(4, 0, VOXEL_FLAG_PREVIEW), FanVoxel(3, 0, VOXEL_FLAG_PREVIEW)});
    std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    std::uint64_t tableOffset;
    std::memcpy(&tableOffset, bytes.data() + 4, 8);
    const std::uint64_t first = 12;
    // Entry 1 starts after the 4-byte count and the 36 bytes of entry 0. Writing 12 there makes it
    // name the first block, which follows the 12-byte header.
    std::memcpy(bytes.data() + tableOffset + 4 + 36, &first, 8);  // voxel 1 names voxel 0's block
    WriteWholeFile(path, bytes);
    RecordStatements();
    EXPECT_FALSE(ImportAsProxy(path.c_str()));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Mesh file could not be parsed\n" + path +
                                                        ": voxels 0 and 1 share the block at offset 12",
                                                    "\"" + path + "\" has no preview geometry!"}));
    EXPECT_TRUE(SceneNodes().empty());
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(ProxyImportTest, PreviewCheckStopsAtTheFirstPreviewVoxelAndLoadsNone) {
    // Every block is overwritten with rubbish: only the table is read, so that does not matter.
    std::vector<TestVoxel> voxels{FanVoxel(4), FanVoxel(3, 0, VOXEL_FLAG_PREVIEW | VOXEL_FLAG_GEOMETRY), FanVoxel(3)};
    const std::string path = WriteTree("mixed.vrmesh", voxels);
    std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    std::uint64_t tableOffset;
    std::memcpy(&tableOffset, bytes.data() + 4, 8);
    // Fills everything between the header and the table. Both of those stay intact, since the
    // check finds the voxel flags through them. Voxel 1 has the preview and geometry flags
    // together, which must still count as a preview.
    std::fill(bytes.begin() + 12, bytes.begin() + std::ptrdiff_t(tableOffset), std::uint8_t(0xEE));
    WriteWholeFile(path, bytes);
    EXPECT_TRUE(HasPreviewGeometry(path.c_str()));
    EXPECT_FALSE(HasPreviewGeometry(WriteTree("flat.vrmesh", {FanVoxel(4)}).c_str()));
    // The check on its own stays silent even when the answer is no; telling the user is left to
    // the import.
    EXPECT_TRUE(Messages().empty());
}

#ifndef _WIN32  // Windows names hold no line break
TEST_F(ProxyImportTest, PathWithALineBreakIsRefusedBeforeAnyStatement) {
    // The file exists and has a preview, so the line break in its path is the only thing that can
    // stop the import.
    const std::string path = WriteTree("two\nlines.vrmesh");
    RecordStatements();
    EXPECT_FALSE(ImportAsProxy(path.c_str()));
    EXPECT_TRUE(Recorded().empty());
    EXPECT_TRUE(SceneNodes().empty());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("line break"), std::string::npos);
}
#endif

// The path is refused before the file is read: whether or not such a file exists, the reason
// line speaks of the path, under the import's usual first line.
TEST_F(ProxyImportTest, PathWithALineBreakGetsThePathsReasonEvenWhenNoSuchFileExists) {
    RecordStatements();
    std::size_t shown = 0;
    // A line feed and a carriage return must both count as a line break. Neither file exists, so a
    // reason about opening the file would mean the checks ran in the wrong order.
    for (const char* path : {"C:\\meshes\\two\nlines.vrmesh", "C:\\meshes\\cr\rline.vrmesh"}) {
        EXPECT_FALSE(ImportAsProxy(path));
        EXPECT_TRUE(Recorded().empty());
        EXPECT_TRUE(SceneNodes().empty());
        ASSERT_EQ(Messages().size(), ++shown);
        EXPECT_EQ(Messages().back(),
                  std::string("Mesh file could not be parsed\n") + path +
                      ": this path cannot be used: it holds a line break, which a node tag cannot hold");
    }
}

TEST_F(ProxyImportTest, WithoutVRayNoNodeIsReachedTheUserIsToldAndTheAnswerIsFalse) {
    const std::string path = WriteTree("tree.vrmesh");
    RecordStatements();
    // A node already in __tempVal__: the user's own, or the proxy of an earlier import.
    for (const char* setup : {"__tempVal__ = Box name:\"Mine\"", "__tempVal__ = VRayProxy name:\"Earlier\""}) {
        // The round before left V-Ray switched off, and the second setup needs it to make its
        // proxy. The reset then empties the scene so that the held node is the only one.
        maxsdk::vray::SetEnabled(true);
        maxsdk::actions::Reset();
        uiauto::ClearRecords();
        ASSERT_TRUE(theUtility.ExecuteStringScript(setup)) << setup;
        ASSERT_EQ(SceneNodes().size(), 1u);
        INode* held = SceneNodes()[0];
        const std::string heldName = held->GetName();
        TSTR heldProps;
        held->GetUserPropBuffer(heldProps);

        maxsdk::vray::SetEnabled(false);
        // The setup statement went through the host as well, so only what is recorded from here on
        // belongs to the import.
        const std::size_t sent = Recorded().size();
        EXPECT_FALSE(ImportAsProxy(path.c_str())) << setup;
        const std::vector<std::string> recorded = Recorded();
        // The import must stop after these two statements. Without the first, the variable would
        // still hold the earlier node, and the statements that set the name and the tag would
        // change that node. The checks below compare its name and properties with the copies taken
        // before.
        EXPECT_EQ(std::vector<std::string>(recorded.begin() + std::ptrdiff_t(sent), recorded.end()),
                  (std::vector<std::string>{"__tempVal__ = undefined", "__tempVal__ = VRayProxy()"}))
            << setup;
        EXPECT_EQ(SceneNodes(), std::vector<INode*>{held}) << setup;
        EXPECT_EQ(held->GetName(), heldName) << setup;
        TSTR props;
        held->GetUserPropBuffer(props);
        EXPECT_STREQ(props.data(), heldProps.data()) << setup;
        EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to create proxy\n" + path +
                                                       ": the host could not make a VRayProxy (is V-Ray installed?)"})
            << setup;
    }
}

}  // namespace
}  // namespace KRV
