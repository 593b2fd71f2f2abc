// The mesh import through the stand-in host: node, name, tag, orientation, messages, refusals.
#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "HostFixture.h"
#include "UiAutomation.h"
#include "import/MeshImport.h"
#include "import/ProxyImport.h"
#include "import/UniqueNodeName.h"
#include "gateway/ModuleState.h"

using meshfile::VOXEL_FLAG_GEOMETRY;
using meshfile::VOXEL_FLAG_PREVIEW;

namespace KRV {
namespace {

using namespace importtest;

// Writes small voxel files into a scratch directory, often patches their bytes, calls ImportAsMesh
// and reads back the scene nodes, the key list and the messages. The patches rest on one layout: a
// 12-byte header (4 bytes of magic, 8 of table offset), then the voxel blocks, then a table with a
// 4-byte count and 36-byte entries that each begin with a block's offset. A refused import must
// leave no node behind and must show a message. The parameterized fixtures derive from
// MeshImportTest, so their cases share its host set-up and WriteChair.
class MeshImportTest : public HostTest {
protected:
    // Writes one geometry voxel of 5 vertices and 3 faces plus a preview voxel of 4 vertices, and
    // returns the full path. FaceInfo holds one entry per face, so entry 1, {2, 0, 1}, is what
    // gives face 1 smoothing group 2 and material ID 1. The check is an EXPECT because a failing
    // ASSERT returns without a value, which a method returning a string cannot do.
    std::string WriteChair(const std::string& name = "chair.vrmesh") {
        const std::string path = dir.File(name);
        TestVoxel voxel = FanVoxel(5);
        voxel.channels.push_back(FaceInfo({{1, 0, 0}, {2, 0, 1}, {4, 0, 0}}));
        EXPECT_TRUE(WriteVoxelFile(path, {voxel, FanVoxel(4, 0, VOXEL_FLAG_PREVIEW)}));
        return path;
    }
};

TEST_F(MeshImportTest, MakesANamedTaggedMeshNodeAndRefreshesTheLists) {
    const std::string path = WriteChair();
    ASSERT_TRUE(ImportAsMesh(path.c_str()));
    const std::vector<INode*> nodes = SceneNodes();
    ASSERT_EQ(nodes.size(), 1u);
    INode* node = nodes[0];
    EXPECT_STREQ(node->GetName(), "chair1");
    auto* object = dynamic_cast<TriObject*>(node->GetObjectRef());
    ASSERT_NE(object, nullptr);
    // 5 vertices and 3 faces are the geometry voxel alone. Had the preview voxel been joined in,
    // there would be 9 vertices.
    EXPECT_EQ(object->GetMesh().getNumVerts(), 5);
    EXPECT_EQ(object->GetMesh().getNumFaces(), 3);
    EXPECT_EQ(object->GetMesh().faces[1].getSmGroup(), 2u);
    EXPECT_EQ(object->GetMesh().faces[1].getMatID(), 1);
    // The key is the full path with a number put straight after it, so two imports of one file
    // still get different keys.
    EXPECT_EQ(Tag(node, "FromVRMesh"), path + "1");
    // populateKorvaneListBoxes() ran: the list now holds the new key.
    EXPECT_EQ(MeshKeys, KeyList{path + "1"});
    EXPECT_GE(maxsdk::RedrawViewsCount(), 1);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(node->GetMtl(), nullptr);
}

TEST_F(MeshImportTest, BackslashPathsNameTheNodeAfterTheFileAndKeyTheWholePath) {
#ifdef _WIN32
    std::filesystem::create_directories(dir.File("lib"));
    const std::string path = WriteChair("lib\\chair.vrmesh");
#else
    const std::string path = WriteChair("D:\\lib\\chair.vrmesh");  // one file name holding backslashes
#endif
    ASSERT_TRUE(ImportAsMesh(path.c_str()));
    INode* node = SceneNodes().at(0);
    // The name is taken from after the last backslash, even on platforms where a backslash is an
    // ordinary character in a file name. The tag keeps the whole path.
    EXPECT_STREQ(node->GetName(), "chair1");
    EXPECT_EQ(Tag(node, "FromVRMesh"), path + "1");
}

TEST_F(MeshImportTest, RepeatedImportsAndExistingNamesNumberOnward) {
    const std::string path = WriteChair();
    ASSERT_TRUE(ImportAsMesh(path.c_str()));
    ASSERT_TRUE(ImportAsMesh(path.c_str()));
    EXPECT_EQ(SceneNodeNames(), (std::vector<std::string>{"chair1", "chair2"}));
    EXPECT_EQ(Tag(SceneNodes()[1], "FromVRMesh"), path + "2");

    // After the rename the scene holds chair12 and chair2. The last import must become chair13:
    // numbering goes on from the highest number in use and does not fall back to the freed chair1.
    // The node from other.chair has another base name, so it does not move the count.
    SceneNodes()[0]->SetName("chair12");
    ASSERT_TRUE(ImportAsMesh(WriteChair("other.chair.vrmesh").c_str()));  // base "other.chair"
    ASSERT_TRUE(ImportAsMesh(path.c_str()));
    EXPECT_EQ(SceneNodeNames().back(), "chair13");
}

struct ViewCase {
    const char* what;
    maxsdk::ViewKind view;
    bool turned;
};

// WithParamInterface adds GetParam() to a fixture that already derives from testing::Test.
// TestWithParam would bring in testing::Test a second time.
class ViewOrientationTest : public MeshImportTest, public testing::WithParamInterface<ViewCase> {};

TEST_P(ViewOrientationTest, TurnsByTheInverseOfAnOrthographicView) {
    maxsdk::SetActiveView(GetParam().view);
    ASSERT_TRUE(ImportAsMesh(WriteChair().c_str()));
    INode* node = SceneNodes().at(0);
    const Matrix3 creation;  // a new node sits at the identity
    // Only the orthographic cases multiply by the inverse. With a perspective view, or no view at
    // all, the node must stay where it was created.
    const Matrix3 expected = GetParam().turned ? creation * Inverse(maxsdk::StandardViewTM(GetParam().view)) : creation;
    EXPECT_TRUE(node->GetNodeTM(0).Equals(expected)) << GetParam().what;
    EXPECT_EQ(maxsdk::ViewportsHeld(), 0) << "the viewport is given back";
}

INSTANTIATE_TEST_SUITE_P(Views, ViewOrientationTest,
                         testing::Values(ViewCase{"top", maxsdk::ViewKind::Top, true},
                                         ViewCase{"front", maxsdk::ViewKind::Front, true},
                                         ViewCase{"left", maxsdk::ViewKind::Left, true},
                                         ViewCase{"perspective", maxsdk::ViewKind::Perspective, false},
                                         ViewCase{"no active view", maxsdk::ViewKind::None, false}));

TEST_F(MeshImportTest, TurnsAfterTheNodesOwnTransform) {
    // N * Inverse(V): a non-trivial view shows the order of the product.
    Matrix3 view = RotateZMatrix(0.5f);
    view.Translate(Point3(3, -2, 7));
    maxsdk::SetActiveView(false, view);
    ASSERT_TRUE(ImportAsMesh(WriteChair().c_str()));
    // Three different coordinates make a swapped axis or a lost translation show up in the moved
    // point. The tolerance of 1e-5 allows for float rounding in the inverse.
    const Point3 p(1, 2, 3);
    const Point3 moved = p * SceneNodes().at(0)->GetNodeTM(0);
    const Point3 expected = p * Inverse(view);
    EXPECT_NEAR(moved.x, expected.x, 1e-5);
    EXPECT_NEAR(moved.y, expected.y, 1e-5);
    EXPECT_NEAR(moved.z, expected.z, 1e-5);
}

TEST_F(MeshImportTest, UniqueNameNeedsAHostInterface) {
    CStr name("kept");
    // Without an interface the call must fail and leave the output string as it was, which is why
    // name starts as "kept". The interface is put back before the second call, which then finds an
    // empty scene and gives number 1.
    CurrentInterface = nullptr;
    EXPECT_FALSE(MakeUniqueNodeName("chair", name));
    EXPECT_EQ(name.str(), "kept");
    CurrentInterface = GetCOREInterface();
    EXPECT_TRUE(MakeUniqueNodeName("chair", name));
    EXPECT_EQ(name.str(), "chair1");
}

// A file with only preview voxels is not an error for the mesh import: it succeeds with 0 vertices
// and 0 faces. The proxy import has the opposite need and refuses files that lack a preview.
TEST_F(MeshImportTest, FileWithoutGeometryVoxelsGivesAnEmptyMeshNode) {
    const std::string path = dir.File("empty.vrmesh");
    ASSERT_TRUE(WriteVoxelFile(path, {FanVoxel(4, 0, VOXEL_FLAG_PREVIEW)}));
    ASSERT_TRUE(ImportAsMesh(path.c_str()));
    auto* object = dynamic_cast<TriObject*>(SceneNodes().at(0)->GetObjectRef());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetMesh().getNumVerts(), 0);
    EXPECT_EQ(object->GetMesh().getNumFaces(), 0);
}

struct RefusalCase {
    const char* what;
    std::vector<std::uint8_t> bytes;  // empty with missing: no file at all
    bool missing;
    const char* reasonPart;  // part of the second line after the path
};

class MeshRefusalTest : public MeshImportTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(MeshRefusalTest, ShowsOneMessageNamingTheFileAndChangesNothing) {
    const std::string path = dir.File("bad.vrmesh");
    if (!GetParam().missing) WriteWholeFile(path, GetParam().bytes);
    EXPECT_FALSE(ImportAsMesh(path.c_str()));
    EXPECT_TRUE(SceneNodes().empty());
    EXPECT_TRUE(MeshKeys.empty());
    const std::vector<std::string> messages = Messages();
    // This has to be an ASSERT: the lines below index messages[0], which must not be touched when
    // no message was shown.
    ASSERT_EQ(messages.size(), 1u);
    const std::string head = "Failed to load mesh\n" + path + ": ";
    EXPECT_EQ(messages[0].substr(0, head.size()), head);
    EXPECT_NE(messages[0].find(GetParam().reasonPart), std::string::npos) << messages[0];
    EXPECT_EQ(uiauto::MessageBoxes()[0].title, "Korvane Message");
}

// Builds a bare 12-byte header with no blocks or table behind it. The values are copied in the
// machine's own byte order, the same way the other tests here read and patch them.
std::vector<std::uint8_t> Header(std::uint32_t magic, std::uint64_t tableOffset) {
    std::vector<std::uint8_t> bytes(12);
    std::memcpy(bytes.data(), &magic, 4);
    std::memcpy(bytes.data() + 4, &tableOffset, 8);
    return bytes;
}

// The "hello world!" case is 12 bytes, as long as a full header, so it is refused for its magic
// and not for its length. The cut header has 5 of the 12 bytes. The last case points its table at
// offset 12 of a 12-byte file, where not even the 4-byte entry count can be read.
INSTANTIATE_TEST_SUITE_P(Files, MeshRefusalTest,
                         testing::Values(RefusalCase{"missing", {}, true, ""},
                                         RefusalCase{"not a mesh file",
                                                     {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'},
                                                     false,
                                                     "magic"},
                                         RefusalCase{"header cut short", {'v', 'r', 'a', 'y', 12}, false, ""},
                                         RefusalCase{"table offset at the end", Header(0x79617276, 12), false, ""}));

TEST_F(MeshImportTest, DamagedChannelIsRefusedWithVoxelAndChannel) {
    const std::string path = dir.File("broken.vrmesh");
    // Voxel 0 is sound and voxel 1 has a single vertex, so index 9 is out of range: "vertex 9 of
    // 1". The good voxel before it must not lead to a partly filled node.
    ASSERT_TRUE(WriteVoxelFile(path, {FanVoxel(4), {VOXEL_FLAG_GEOMETRY, {Vertices({0, 0, 0}), Faces({0, 0, 9})}}}));
    EXPECT_FALSE(ImportAsMesh(path.c_str()));
    EXPECT_TRUE(SceneNodes().empty());
    EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to load mesh\n" + path +
                                                   ": voxel 1, channel 1 (faces): face 0 refers to vertex 9 of 1"});
}

TEST_F(MeshImportTest, GeometryVoxelWhoseBlockLiesPastTheEndIsRefused) {
    const std::string path = dir.File("short.vrmesh");
    ASSERT_TRUE(WriteVoxelFile(path, {FanVoxel(4), FanVoxel(3)}));
    std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    std::uint64_t tableOffset;
    std::memcpy(&tableOffset, bytes.data() + 4, 8);
    const std::uint64_t beyond = bytes.size() + 100;
    // Skips the 4-byte count and the 36 bytes of entry 0 to reach the offset at the start of entry
    // 1. The new value is 100 bytes past the file's size, so no part of the block can lie inside
    // the file.
    std::memcpy(bytes.data() + tableOffset + 4 + 36, &beyond, 8);  // voxel 1's block offset
    WriteWholeFile(path, bytes);
    EXPECT_FALSE(ImportAsMesh(path.c_str()));
    EXPECT_TRUE(SceneNodes().empty());
    EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to load mesh\n" + path + ": voxel 1: its block at " +
                                                   std::to_string(beyond) + " lies past the end of the file (" +
                                                   std::to_string(bytes.size()) + " bytes)"});
}

// Block offsets of the table of a written file, and the place of entry i's offset.
std::uint64_t TableOffsetOf(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t tableOffset;
    // The offset starts at byte 4, which need not be aligned for a 64-bit read, so it is copied
    // out instead of read through a cast pointer.
    std::memcpy(&tableOffset, bytes.data() + 4, 8);
    return tableOffset;
}

std::uint64_t BlockOffsetOf(const std::vector<std::uint8_t>& bytes, std::uint32_t voxel) {
    std::uint64_t offset;
    // Voxel 1's offset, for example, lies 4 + 36 = 40 bytes into the table. The index is not
    // checked, so it must be below the table's entry count.
    std::memcpy(&offset, bytes.data() + TableOffsetOf(bytes) + 4 + 36 * voxel, 8);
    return offset;
}

// A table whose entries name the same few blocks again and again would join the same geometry
// once per entry, a mesh many times the size of the file. The table alone shows it.
TEST_F(MeshImportTest, EntriesThatRepeatABlockAreRefusedNamingBothVoxels) {
    const std::string path = dir.File("repeats.vrmesh");
    ASSERT_TRUE(WriteVoxelFile(path, {FanVoxel(40), FanVoxel(30)}));
    std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    const std::uint64_t table = TableOffsetOf(bytes);
    // Copies the 36 bytes of entry 0. The resize below then cuts the file right after the table's
    // count, so the repeated entries replace the old ones.
    std::vector<std::uint8_t> entry(bytes.begin() + std::ptrdiff_t(table) + 4,
                                    bytes.begin() + std::ptrdiff_t(table) + 40);
    bytes.resize(table + 4);
    const std::uint32_t entries = 1000;  // voxel 0's entry, then 999 repeats of it
    std::memcpy(bytes.data() + table, &entries, 4);
    for (std::uint32_t i = 0; i < entries; ++i) bytes.insert(bytes.end(), entry.begin(), entry.end());
    WriteWholeFile(path, bytes);
    EXPECT_FALSE(ImportAsMesh(path.c_str()));
    EXPECT_TRUE(SceneNodes().empty());
    EXPECT_TRUE(MeshKeys.empty());
    EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to load mesh\n" + path +
                                                   ": voxels 0 and 1 share the block at offset 12"});
}

// Entries that start apart while a block's channels claim the next block's bytes: each such
// entry would load the blocks after it again. The import names the two voxels.
TEST_F(MeshImportTest, BlockThatRunsIntoTheNextIsRefusedNamingBoth) {
    // Both rounds leave the table untouched and damage only voxel 0's block: first the size of its
    // data, then the number of its channel headers.
    for (const bool headers : {false, true}) {
        SCOPED_TRACE(headers ? "channel headers" : "channel data");
        const std::string path = dir.File(headers ? "headers.vrmesh" : "data.vrmesh");
        ASSERT_TRUE(WriteVoxelFile(path, {FanVoxel(4), FanVoxel(3), FanVoxel(3)}));
        std::vector<std::uint8_t> bytes = ReadWholeFile(path);
        const std::uint64_t second = BlockOffsetOf(bytes, 1), third = BlockOffsetOf(bytes, 2);
        if (headers) {
            // Voxel 0's channel count claims headers over the rest of the file.
            const std::int32_t channels = std::int32_t((bytes.size() - 12 - 4) / 16);
            // The channel count is the first field of a block, and voxel 0's block starts at
            // offset 12. The claimed count is the number of 16-byte headers that fit in the rest
            // of the file, so the headers stay within the file but cross voxel 1's block.
            std::memcpy(bytes.data() + 12, &channels, 4);
        } else {
            // Voxel 0's vertices (its first channel) grow across voxel 1's block, up to voxel 2's.
            const std::int32_t vertices = std::int32_t((third - 12 - 4 - 2 * 16 - 2 * 4 - 2 * 12) / 12);
            // Skips the block's channel count and the first 4 bytes of the first channel header to
            // reach that channel's element count. The division by 12 is for three 4-byte floats
            // per vertex.
            std::memcpy(bytes.data() + 12 + 4 + 4, &vertices, 4);
        }
        WriteWholeFile(path, bytes);
        // Messages pile up over the two rounds, so each round checks that exactly one was added.
        const std::size_t shown = Messages().size();
        EXPECT_FALSE(ImportAsMesh(path.c_str()));
        EXPECT_TRUE(SceneNodes().empty());
        ASSERT_EQ(Messages().size(), shown + 1);
        EXPECT_EQ(Messages().back(), "Failed to load mesh\n" + path +
                                         ": voxel 0: its block runs into the block of voxel 1 at offset " +
                                         std::to_string(second));
    }
}

#ifndef _WIN32
// Interrupts a blocking call after some seconds (SIGALRM without SA_RESTART makes it fail with
// EINTR), so a regression fails the test instead of holding it forever.
class InterruptAfter {
public:
    // The handler goes in before the alarm is set, because the default action of SIGALRM ends the
    // process. It does nothing itself; its being there is what makes the blocked call return.
    explicit InterruptAfter(unsigned seconds) {
        struct sigaction action = {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, &saved_);
        alarm(seconds);
    }
    // The alarm is cancelled before the old action comes back. In the other order a late alarm
    // could reach the restored action and end the test program.
    ~InterruptAfter() {
        alarm(0);
        sigaction(SIGALRM, &saved_, nullptr);
    }

private:
    struct sigaction saved_ = {};
};

// A named pipe at the picked path would hold either import until some program wrote to it.
TEST_F(MeshImportTest, PipeAtThePathIsRefusedByBothImportsWithoutWaiting) {
    const std::string path = dir.File("pipe.vrmesh");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    {
        // The inner scope ends the guard right after the two imports, so no alarm is pending while
        // the checks run.
        InterruptAfter guard(20);
        EXPECT_FALSE(ImportAsMesh(path.c_str()));
        EXPECT_FALSE(ImportAsProxy(path.c_str()));
    }
    EXPECT_TRUE(SceneNodes().empty());
    // The mesh import gives one message. The proxy import gives two: the reason the file could not
    // be read, then the missing preview.
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Failed to load mesh\n" + path + ": cannot open: not a regular file",
                                        "Mesh file could not be parsed\n" + path + ": cannot open: not a regular file",
                                        "\"" + path + "\" has no preview geometry!"}));
}
#endif

TEST_F(MeshImportTest, PathWithALineBreakIsRefusedBeforeANodeIsMade) {
    const std::string path = dir.File("two\nlines.vrmesh");
#ifndef _WIN32
    ASSERT_TRUE(WriteVoxelFile(path, {FanVoxel(4)}));  // Windows names hold no line break
#endif
    // On Windows the file was never written, yet the reason must still be the line break, so the
    // path has to be checked before the file is opened.
    EXPECT_FALSE(ImportAsMesh(path.c_str()));
    EXPECT_TRUE(SceneNodes().empty());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("line break"), std::string::npos);
}

// The same file with its table moved in front of the blocks, so that cutting the file cuts
// blocks while the table stays whole: every cut reaches the assembly.
std::vector<std::uint8_t> TableFirst(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t tableOffset;
    std::memcpy(&tableOffset, bytes.data() + 4, 8);
    std::vector<std::uint8_t> table(bytes.begin() + std::ptrdiff_t(tableOffset), bytes.end());
    std::uint32_t count;
    std::memcpy(&count, table.data(), 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t offset;
        std::memcpy(&offset, table.data() + 4 + 36 * i, 8);
        // The blocks move back by the size of the table that now stands before them. With three
        // entries the table takes 4 + 3 * 36 = 112 bytes, so a block at offset 12 ends up at 124.
        offset += table.size();
        std::memcpy(table.data() + 4 + 36 * i, &offset, 8);
    }
    std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + 12);
    const std::uint64_t twelve = 12;
    // The table now follows the header directly, so the header's table offset becomes 12.
    std::memcpy(out.data() + 4, &twelve, 8);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), bytes.begin() + 12, bytes.begin() + std::ptrdiff_t(tableOffset));
    return out;
}

struct TruncationCase {
    const char* what;
    bool tableFirst;
};

class TruncationTest : public MeshImportTest, public testing::WithParamInterface<TruncationCase> {};

// Cuts the file at each length from 0 to its full size. Every cut must either be refused with one
// message and no new node, or be imported whole.
TEST_P(TruncationTest, EveryCutIsRefusedOrImportedWithSoundIndices) {
    const std::string whole = dir.File("whole.vrmesh");
    TestVoxel first = FanVoxel(4);
    first.channels.push_back(MaterialIds({0, 1}));
    first.channels.push_back(Names({"Wood", "Glass"}));
    TestVoxel last = FanVoxel(3, 5);
    last.channels.push_back(MaterialIds({2}));
    ASSERT_TRUE(WriteVoxelFile(whole, {first, FanVoxel(4, 0, VOXEL_FLAG_PREVIEW), last}));
    std::vector<std::uint8_t> bytes = ReadWholeFile(whole);
    if (GetParam().tableFirst) {
        bytes = TableFirst(bytes);
        WriteWholeFile(whole, bytes);
    }
    GenerateMaterials = true;
    const std::string cut = dir.File("cut.vrmesh");
    int imported = 0, refused = 0;
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        WriteWholeFile(cut, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(length)));
        // Clearing the records for each cut lets the refusal branch expect exactly one message.
        // The nodes are not cleared, so they are compared with the count taken before the import.
        uiauto::ClearRecords();
        const std::size_t before = SceneNodes().size();
        const bool ok = ImportAsMesh(cut.c_str());
        const std::vector<INode*> nodes = SceneNodes();
        if (ok) {
            ASSERT_EQ(nodes.size(), before + 1) << length;
            auto* object = dynamic_cast<TriObject*>(nodes.back()->GetObjectRef());
            ASSERT_NE(object, nullptr);
            // Imported means all of it: a cut never loses geometry in silence.
            const Mesh& mesh = object->GetMesh();
            // 4 + 3 vertices and 2 + 1 faces come from the two geometry voxels; the preview voxel
            // between them adds nothing.
            ASSERT_EQ(mesh.getNumVerts(), 7) << length;
            ASSERT_EQ(mesh.getNumFaces(), 3) << length;
            for (int f = 0; f < mesh.getNumFaces(); ++f)
                for (int c = 0; c < 3; ++c) ASSERT_LT(mesh.faces[f].v[c], DWORD(mesh.getNumVerts())) << length;
            ++imported;
        } else {
            ASSERT_EQ(nodes.size(), before) << length;
            ASSERT_EQ(Messages().size(), 1u) << length;
            EXPECT_EQ(Messages()[0].rfind("Failed to load mesh\n" + cut + ": ", 0), 0u) << length << Messages()[0];
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(imported, 0);  // the whole file at least
}

INSTANTIATE_TEST_SUITE_P(Layouts, TruncationTest,
                         testing::Values(TruncationCase{"as written: table last", false},
                                         TruncationCase{"table first: cuts land in blocks", true}));

}  // namespace
}  // namespace KRV
