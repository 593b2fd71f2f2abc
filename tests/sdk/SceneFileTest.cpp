// Scene files: a saved scene opens and merges with every node's tags, and bad files are
// refused whole with a message naming the file and the line.
#include "HostFixture.h"
#include "SceneFile.h"
#include "vray.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace {

// A name in the temporary folder that no concurrent run of these tests shares.
std::string ScratchPath(const std::string& stem) {
    // Drawn once per process because it is static, so the same stem gives the same path on every
    // call within a run, while another run gets a different number.
    static const std::string run = std::to_string(std::random_device{}());
    return ::testing::TempDir() + stem + "-" + run;
}

// Adds a scratch file to the clean host. Write puts a hand-made scene there for the loader, and
// Tags reads back the one user property that the round-trip test compares after a merge.
class SceneFile : public HostTest {
protected:
    std::string path = ScratchPath("sdk_scene_test") + ".txt";

    void Write(const std::string& text) {
        // Binary mode keeps line ends as given on every platform. The stream replaces the old
        // contents and closes at the end of the function, so the loader sees the whole text.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    std::vector<std::pair<std::string, std::string>> Tags() {
        std::vector<std::pair<std::string, std::string>> out;
        for (INode* n : maxsdk::AllNodes()) {
            TSTR v;
            // Matches the whole key: a node holding only FromVRMeshProxy gives no entry.
            if (n->GetUserPropString("FromVRMesh", v)) out.emplace_back(n->GetName(), v.str());
        }
        return out;
    }
};

TEST_F(SceneFile, SaveOpenMergeKeepsNamesTagsHierarchyMeshesProxiesAndMaterials) {
    auto* tri = static_cast<TriObject*>(ip->CreateInstance(GEOMOBJECT_CLASS_ID, Class_ID(TRIOBJ_CLASS_ID, 0)));
    tri->mesh.setNumVerts(3);
    tri->mesh.setVert(0, 0, 0, 0);
    tri->mesh.setVert(1, 1.5f, 0, 0);
    // A tiny value that is lost if floats are written with a fixed number of decimals.
    tri->mesh.setVert(2, 0, 1e-7f, -3);
    tri->mesh.setNumFaces(1);
    tri->mesh.faces[0].setVerts(0, 1, 2);
    tri->mesh.faces[0].setSmGroup(5);
    // This assignment overwrites the whole word, so the material id, which lives in the upper
    // half, has to be set after it.
    tri->mesh.faces[0].flags = 7;
    tri->mesh.faces[0].setMatID(2);
    INode* chair = ip->CreateObjectNode(tri);
    // Quotes here and backslashes in the tag below have to be escaped in the file and restored on
    // reading.
    chair->SetName("chair \"1\"");
    chair->SetUserPropString("FromVRMesh", "C:\\scenes\\chair.vrmesh1");
    chair->SetNodeTM(0, TransMatrix(Point3(1, 2, 3)));
    MultiMtl* multi = NewDefaultMultiMtl();
    multi->SetNumSubMtls(2);
    auto* sub = static_cast<Mtl*>(ip->CreateInstance(MATERIAL_CLASS_ID, VRAYMTL_CLASS_ID));
    sub->SetName("sub");
    sub->SetDiffuse(Color(0.25f, 0.5f, 1), 0);
    multi->SetSubMtl(0, sub);
    // Slot 1 gets a name but no material here, so the file has to keep slot names apart from the
    // materials in them.
    multi->SetSubMtlSlotName(1, "Glass");
    multi->SetMtlFlag(0x100008);
    chair->SetMtl(multi);

    auto* proxy = static_cast<VRayProxy*>(ip->CreateInstance(GEOMOBJECT_CLASS_ID, VRAYPROXY_CLASS_ID));
    proxy->SetFileName("missing.vrmesh");
    proxy->SetDisplay(1);
    INode* p = ip->CreateObjectNode(proxy);
    // The second line is not a key and value pair. The buffer must still come back byte for byte,
    // with its tab and line ends.
    p->SetUserPropBuffer("FromVRMeshProxy = missing.vrmesh1\r\nodd\tline\r\n");
    chair->AttachChild(p);

    ASSERT_TRUE(maxsdk::actions::Save(path));
    // Empties the scene, so that everything found below can only have come from the file. The
    // event New sends is cleared before Open.
    maxsdk::actions::New();
    engine.events.clear();
    std::string error;
    ASSERT_TRUE(maxsdk::actions::Open(path, &error)) << error;
    EXPECT_EQ(engine.events, std::vector<std::string>{"filePostOpen"});

    // The proxy hangs under the chair, so the root has one child. ASSERT stops the test before a
    // missing child is used.
    ASSERT_EQ(ip->GetRootNode()->NumberOfChildren(), 1);
    INode* c = ip->GetRootNode()->GetChildNode(0);
    EXPECT_STREQ(c->GetName(), "chair \"1\"");
    EXPECT_TRUE(c->GetNodeTM(0).Equals(TransMatrix(Point3(1, 2, 3))));
    auto* t = dynamic_cast<TriObject*>(c->GetObjectRef());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->mesh.getNumVerts(), 3);
    EXPECT_EQ(t->mesh.getVert(2), Point3(0, 1e-7f, -3));  // floats exact
    EXPECT_EQ(t->mesh.faces[0].getMatID(), 2);
    EXPECT_EQ(t->mesh.faces[0].getSmGroup(), 5u);
    // The mask leaves out the material id: with id 2 the whole word is 0x20007.
    EXPECT_EQ(t->mesh.faces[0].flags & 7, 7u);
    Mtl* m = c->GetMtl();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->NumSubMtls(), 2);
    EXPECT_STREQ(m->GetSubMtl(0)->GetName().data(), "sub");
    EXPECT_EQ(m->GetSubMtl(0)->GetDiffuse(), Color(0.25f, 0.5f, 1));
    EXPECT_STREQ(m->GetSubMtlSlotName(1).data(), "Glass");
    EXPECT_EQ(m->GetMtlFlags(), 0x100008u);
    // The sub-material is reached through its parent and is not counted as a scene material of its
    // own.
    EXPECT_EQ(ip->GetSceneMtls()->Count(), 1);

    ASSERT_EQ(c->NumberOfChildren(), 1);
    INode* pc = c->GetChildNode(0);
    auto* px = dynamic_cast<VRayProxy*>(pc->GetObjectRef());
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetFileName(), "missing.vrmesh");
    EXPECT_EQ(px->GetDisplay(), 1);
    TSTR buf;
    pc->GetUserPropBuffer(buf);
    EXPECT_STREQ(buf.data(), "FromVRMeshProxy = missing.vrmesh1\r\nodd\tline\r\n");

    // Merging the same file again duplicates the tags: the sweep must see equal keys.
    engine.events.clear();
    ASSERT_TRUE(maxsdk::actions::Merge(path, &error)) << error;
    EXPECT_EQ(engine.events, std::vector<std::string>{"filePostMerge"});
    const auto tags = Tags();
    // The scene now holds two chairs and two proxies, but only the chairs have the FromVRMesh key,
    // so two entries are expected.
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0], tags[1]);
    EXPECT_EQ(tags[0].second, "C:\\scenes\\chair.vrmesh1");
}

TEST_F(SceneFile, HostileFilesAreRefusedWholeWithFileLineAndReason) {
    const std::string head = "korvane-scene 1\n";
    const std::string good = "node 1\nname \"ok\"\nend\n";
    struct Case {
        std::string text;
        int line;
        const char* reason;
    };
    // A fault in a single line is reported at that line: "parent 7" is the second line of its
    // block, so 6. An unknown class or property, a value of the wrong type or a missing "end" is
    // reported at the line that opens the block. Indices count from 0, so slot 2 of two slots and
    // vertex 1 of one vertex are both out of range.
    const Case cases[] = {
        {"", 1, "empty"},
        {"something else\n", 1, "not a scene file"},
        {"korvane-scene 2\n", 1, "version"},
        {head + good + "node 2\nname \"unterminated\nend\n", 6, "quoted"},
        {head + good + "node 2\nname \"bad \\q escape\"\nend\n", 6, "quoted"},
        {head + good + "node 2\nname \"x\"\n", 5, "no \"end\""},
        {head + good + "node 2\nparent 7\nend\n", 6, "parent 7"},
        {head + good + "node 1\nend\n", 5, "defined twice"},
        {head + good + "node 2\nobject Teapot\nend\n", 5, "unknown object class"},
        {head + good + "node 2\nobject Box\nproperty length string \"long\"\nend\n", 5, "bad value"},
        {head + good + "node 2\nobject Box\nproperty colour int 1\nend\n", 5, "no property"},
        {head + good + "node 2\nobject Editable_mesh\nverts 999999999\nend\n", 7, "out of range"},
        {head + good + "node 2\nobject Editable_mesh\nverts 1\nv 0 0 0\nfaces 1\nf 0 0 1 0 0\nend\n", 10,
         "vertex index"},
        {head + good + "node 2\nobject Editable_mesh\nverts 1\nv 0 nan 0\nfaces 0\nend\n", 8, "bad y"},
        {head + good + "node 2\nobject Box\nverts 0\nfaces 0\nend\n", 5, "holds no mesh"},
        {head + good + "node 2\ntm 1 0 0\nend\n", 6, "missing matrix value"},
        {head + good + "node 2\nmaterial 3\nend\n", 6, "material 3"},
        {head + "material 1 Standardmaterial\nslots 2\nend\n", 2, "has no slots"},
        {head + "material 1 Multimaterial\nslots 2\nslot 2 0 \"x\"\nend\n", 4, "beyond the slot count"},
        {head + good + "node 2\nname \"x\" trailing\nend\n", 6, "unexpected text"},
        {head + good + "frobnicate\n", 5, "unknown block"},
        {head + "node 99999999999\nend\n", 2, "out of range"},
    };
    for (const auto& c : cases) {
        // Reset broadcasts, so it runs with no engine attached.
        maxsdk::SetScriptEngine(nullptr);
        maxsdk::actions::Reset();
        // This node is the witness: it must survive every refused file.
        INode* keep = MakeNode("keep", "FromVRMesh = k1\r\n");
        maxsdk::SetScriptEngine(&engine);
        engine.events.clear();
        Write(c.text);
        // Both actions get the same bad file. Open replaces the scene when it succeeds, so it must
        // find the fault before it removes anything.
        for (auto action : {&maxsdk::actions::Merge, &maxsdk::actions::Open}) {
            std::string error;
            EXPECT_FALSE(action(path, &error)) << c.text;
            EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
            EXPECT_NE(error.find("line " + std::to_string(c.line) + ":"), std::string::npos) << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
        // Compares pointers, so it must be the same node and not a rebuilt equal one. It also
        // shows that the good node ahead of the fault was not added.
        EXPECT_EQ(maxsdk::AllNodes(), std::vector<INode*>{keep}) << c.text;
        EXPECT_TRUE(engine.events.empty());
    }
}

std::string ReadAll(const std::string& path) {
    // Binary mode again, so that comparisons see the bytes as they lie on disk.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What lies in a folder: names only.
std::vector<std::string> Listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order. Sorting makes the result comparable, and expected
    // lists must be sorted the same way.
    std::sort(names.begin(), names.end());
    return names;
}

float FromBits(uint32_t bits) {
    // Copying the bytes is the defined way to reinterpret a float, and avoids arithmetic that
    // might alter a NaN.
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Tests compare these bits instead of the floats, because a NaN is unequal to itself and -0 equals
// 0, so == would fail on the one and miss a lost sign on the other.
uint32_t Bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Whatever a save writes, an open reads back exactly: the same scene, written again, is the
// same text, and every float keeps its bits.
TEST_F(SceneFile, WhatASaveWritesOpensAgainExactly) {
    const float odd[] = {FromBits(0x7FC00000),  // the quiet NaN arithmetic makes
                         FromBits(0xFFC00000),  // its negative
                         FromBits(0x7FA00001),  // a signalling NaN with a payload
                         INFINITY,
                         -INFINITY,
                         -0.0f,
                         FromBits(1) /* smallest denormal */,
                         FLT_MAX,
                         -FLT_MIN,
                         0.1f};
    const int n = static_cast<int>(std::size(odd));

    auto* tri = static_cast<TriObject*>(ip->CreateInstance(GEOMOBJECT_CLASS_ID, Class_ID(TRIOBJ_CLASS_ID, 0)));
    tri->mesh.setNumVerts(n);
    // Each vertex takes three neighbouring values, wrapping at the end: vertex 9 gets odd[9],
    // odd[0] and odd[1]. Every value thus passes through x, y and z.
    for (int i = 0; i < n; ++i) tri->mesh.setVert(i, odd[i], odd[(i + 1) % n], odd[(i + 2) % n]);
    tri->mesh.setNumFaces(1);
    // The last corner is n - 1, which is 9, the highest index the mesh allows.
    tri->mesh.faces[0].setVerts(0, 1, static_cast<DWORD>(n - 1));
    INode* mesh = ip->CreateObjectNode(tri);
    // The product overflows float, so the position becomes infinite in x and stays 0 in y and z.
    // The first three rows carry nine of the odd values.
    mesh->SetNodeTM(0, Matrix3(Point3(odd[0], odd[1], odd[2]), Point3(odd[3], odd[4], odd[5]),
                               Point3(odd[6], odd[7], odd[8]), Point3(1e30f, 0, 0) * 1e30f));  // b.pos = [1e60,0,0]
    auto* box = static_cast<Object*>(ip->CreateInstance(GEOMOBJECT_CLASS_ID, Class_ID(BOXOBJ_CLASS_ID, 0)));
    box->SetProperty("length", odd[1]);
    INode* boxNode = ip->CreateObjectNode(box);
    // More slots than a hand-written file may declare without lines: one per material id used.
    MultiMtl* multi = NewDefaultMultiMtl();
    multi->SetNumSubMtls(1500);
    // Of the 1500 slots only the last is filled in, so a writer that dropped slots or misnumbered
    // them would be noticed.
    multi->SetSubMtlSlotName(1499, "last");
    auto* sub = static_cast<Mtl*>(ip->CreateInstance(MATERIAL_CLASS_ID, VRAYMTL_CLASS_ID));
    sub->SetDiffuse(Color(odd[0], odd[3], odd[5]), 0);
    multi->SetSubMtl(1499, sub);
    boxNode->SetMtl(multi);
    // A chain deeper than any fixed limit, which MAXScript's .parent builds one link at a time.
    INode* parent = boxNode;
    for (int i = 0; i < 3000; ++i) {
        INode* child = MakeNode(("link" + std::to_string(i)).c_str());
        // Attached first and placed second: SetNodeTM takes a world transform, so each link ends
        // up one unit in x beyond its parent, and the last one at 3000.
        parent->AttachChild(child, 0);
        child->SetNodeTM(0, TransMatrix(Point3(1, 0, 0)) * parent->GetNodeTM(0));
        parent = child;
    }

    // Taken before Open replaces the scene. Comparing this text with the reopened scene covers
    // what the single checks below do not look at.
    const std::string saved = maxsdk::SceneToText();
    std::string error;
    ASSERT_TRUE(maxsdk::actions::Save(path, &error)) << error;
    ASSERT_TRUE(maxsdk::actions::Open(path, &error)) << error;
    EXPECT_EQ(maxsdk::SceneToText(), saved);

    const std::vector<INode*> nodes = maxsdk::AllNodes();
    // The mesh, the box and 3000 links. The checks rely on the nodes coming back in the order they
    // were made: mesh first, box second, links after them.
    ASSERT_EQ(nodes.size(), 3002u);
    auto* t = dynamic_cast<TriObject*>(nodes[0]->GetObjectRef());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->mesh.getNumVerts(), n);
    // Looks at x alone; y and z are covered by the text comparison above.
    for (int i = 0; i < n; ++i) EXPECT_EQ(Bits(t->mesh.verts[i].x), Bits(odd[i])) << i;
    EXPECT_EQ(Bits(nodes[0]->GetNodeTM(0).GetRow(3).x), Bits(INFINITY));
    EXPECT_EQ(Bits(nodes[0]->GetNodeTM(0).GetRow(0).y), Bits(odd[1]));
    maxsdk::PropertyValue length;
    ASSERT_EQ(nodes[1]->GetObjectRef()->GetProperty("length", length), maxsdk::PropertyStatus::Ok);
    EXPECT_EQ(Bits(std::get<float>(length)), Bits(odd[1]));
    ASSERT_EQ(nodes[1]->GetMtl()->NumSubMtls(), 1500);
    EXPECT_STREQ(nodes[1]->GetMtl()->GetSubMtlSlotName(1499).data(), "last");
    EXPECT_EQ(Bits(nodes[1]->GetMtl()->GetSubMtl(1499)->GetDiffuse().r), Bits(odd[0]));
    // Each link was made right after its parent, so the last node's parent must be the one just
    // before it.
    EXPECT_EQ(nodes.back()->GetParentNode(), nodes[nodes.size() - 2]);
    EXPECT_TRUE(nodes.back()->GetNodeTM(0).Equals(TransMatrix(Point3(3000, 0, 0))));
}

TEST_F(SceneFile, NodeIdsInAnyOrderFindTheirParents) {
    // Ids need not be 1, 2, 3...: a node is found by its id wherever it stands.
    const std::string text =
        "korvane-scene 1\nnode 7\nname \"a\"\nend\nnode 2\nparent 7\nname \"b\"\nend\n"
        "node 1\nparent 2\nname \"c\"\nend\nnode 3\nparent 7\nname \"d\"\nend\nnode 4\nparent 1\nname \"e\"\nend\n";
    std::string error;
    std::vector<INode*> added;
    ASSERT_TRUE(maxsdk::LoadSceneText(text, "ids", &added, &error)) << error;
    // The added nodes are listed in file order, not by id: ids 7, 2, 1, 3 and 4 become entries 0
    // to 4. Node 4 names parent 1, which is "c", hence the last check.
    ASSERT_EQ(added.size(), 5u);
    auto parentName = [](INode* n) {
        return std::string(n->GetParentNode()->IsRootNode() ? "root" : n->GetParentNode()->GetName());
    };
    EXPECT_EQ(parentName(added[0]), "root");
    EXPECT_EQ(parentName(added[1]), "a");
    EXPECT_EQ(parentName(added[2]), "b");
    EXPECT_EQ(parentName(added[3]), "a");
    EXPECT_EQ(parentName(added[4]), "c");
    maxsdk::actions::New();
    EXPECT_FALSE(maxsdk::LoadSceneText(text + "node 2\nend\n", "ids", nullptr, &error));
    EXPECT_NE(error.find("line 21: node 2 defined twice"), std::string::npos) << error;
    EXPECT_FALSE(
        maxsdk::LoadSceneText("korvane-scene 1\nnode 2\nend\nnode 1\nparent 3\nend\n", "ids", nullptr, &error));
    EXPECT_NE(error.find("line 5: parent 3 is not defined before"), std::string::npos) << error;
}

TEST_F(SceneFile, NumbersOnlyInTheFormsTheWriterUses) {
    const std::string head = "korvane-scene 1\nnode 1\nobject Box\nproperty length float ";
    struct Case {
        const char* token;
        bool read;
        uint32_t bits;
    };
    // A NaN is accepted only with its eight hex digits and the 0x prefix, so that its payload is
    // never lost; a bare "nan" would leave it open. 1e-45 rounds to the smallest denormal, bits 1,
    // while 1e60 is beyond float and is refused rather than turned into infinity.
    const Case cases[] = {
        {"inf", true, 0x7F800000},
        {"-inf", true, 0xFF800000},
        {"nan(0x7FC00000)", true, 0x7FC00000},
        {"nan(0xffc00001)", true, 0xFFC00001},
        {"-0", true, 0x80000000},
        {"1e-45", true, 0x00000001},
        {"nan", false, 0},
        {"-nan", false, 0},
        {"infinity", false, 0},
        {"nan(0x3F800000)", false, 0},  // 1.0: not a NaN
        {"nan(0x7FC0000)", false, 0},
        {"nan(7FC00000)", false, 0},
        {"1e60", false, 0},
        {"0x1p3", false, 0},
    };
    for (const Case& c : cases) {
        // Every token is loaded into an empty scene.
        maxsdk::actions::New();
        std::string error;
        std::vector<INode*> added;
        const bool read = maxsdk::LoadSceneText(head + c.token + "\nend\n", "numbers", &added, &error);
        EXPECT_EQ(read, c.read) << c.token << ": " << error;
        if (!read) {
            EXPECT_NE(error.find("line 4: bad number"), std::string::npos) << error;
            // A refused text leaves no node to inspect, so the value check is skipped.
            continue;
        }
        maxsdk::PropertyValue v;
        ASSERT_EQ(added.at(0)->GetObjectRef()->GetProperty("length", v), maxsdk::PropertyStatus::Ok);
        // Compared as bits, since a float comparison would fail for every NaN row.
        EXPECT_EQ(Bits(std::get<float>(v)), c.bits) << c.token;
    }
}

TEST_F(SceneFile, ASceneNoFileCanHoldIsNotSavedAndAMissingFileIsNamed) {
    // An earlier file at the same path, to show that a refused save does not touch it.
    std::ofstream(path, std::ios::binary) << "the previous save";
    INode* broken = MakeNode("broken");
    auto* tri = static_cast<TriObject*>(ip->CreateInstance(GEOMOBJECT_CLASS_ID, Class_ID(TRIOBJ_CLASS_ID, 0)));
    tri->mesh.setNumVerts(3);
    tri->mesh.setNumFaces(2);
    // With three vertices the valid indices are 0 to 2. Face 0 is left at its defaults, so face 1
    // is the one the message must name.
    tri->mesh.faces[1].setVerts(0, 1, 3);  // a plug-in's mesh with a corner past its vertices
    broken->SetObjectRef(tri);
    std::string error;
    EXPECT_FALSE(maxsdk::actions::Save(path, &error));
    EXPECT_NE(error.find("\"broken\": face 1 uses vertex 3 of 3"), std::string::npos) << error;
    // The scene has to be checked before the old file is replaced, or the previous save would be
    // lost.
    EXPECT_EQ(ReadAll(path), "the previous save");

    EXPECT_FALSE(maxsdk::actions::Open(path + ".none", &error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos);
}

TEST_F(SceneFile, SavingLeavesWhatLiesAtTheOldTemporaryNameAlone) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(ScratchPath("sdk_save_planted"));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string target = (dir / "a.scene").string();
    const std::string victim = (dir / "victim.txt").string();
    // A file already sitting at the obvious temporary name. The save must neither write to it nor
    // remove it.
    std::ofstream(target + ".tmp", std::ios::binary) << "someone else's file";
    std::ofstream(victim, std::ios::binary) << "not to be overwritten";
    // Lists the folder as it should be after the saves, so it already names a.scene. It is kept in
    // sorted order to match Listing.
    std::vector<std::string> expected{"a.scene", "a.scene.tmp", "victim.txt"};
#ifndef _WIN32
    const std::string b = (dir / "b.scene").string();
    fs::create_symlink(victim, b + ".tmp");  // a save of b through b.tmp would write the victim
    expected = {"a.scene", "a.scene.tmp", "b.scene", "b.scene.tmp", "victim.txt"};
#endif
    MakeNode("saved");
    std::string error;
    ASSERT_TRUE(maxsdk::actions::Save(target, &error)) << error;
    // The second save has an existing target, which takes the replacing path rather than the
    // creating one.
    ASSERT_TRUE(maxsdk::actions::Save(target, &error)) << error;  // over the first one
#ifndef _WIN32
    ASSERT_TRUE(maxsdk::actions::Save(b, &error)) << error;
    // The link itself must remain a link; the check on the victim below shows that nothing was
    // written through it.
    EXPECT_TRUE(fs::is_symlink(b + ".tmp"));
    EXPECT_EQ(ReadAll(b), maxsdk::SceneToText());
#endif
    EXPECT_EQ(ReadAll(target), maxsdk::SceneToText());
    EXPECT_EQ(ReadAll(target + ".tmp"), "someone else's file");
    EXPECT_EQ(ReadAll(victim), "not to be overwritten");
    EXPECT_EQ(Listing(dir), expected);  // and no temporary file left behind

    // A save that fails at the rename (a folder is in the way) leaves the folder and no file.
    fs::create_directories(dir / "in_the_way.scene" / "inside");
    // The folder in the way is not empty, so it cannot be replaced by a file. The save must fail,
    // name the target and clean up its own temporary file.
    EXPECT_FALSE(maxsdk::actions::Save((dir / "in_the_way.scene").string(), &error));
    EXPECT_NE(error.find("in_the_way.scene"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(dir / "in_the_way.scene" / "inside"));
    expected.push_back("in_the_way.scene");
    // The new name belongs between the others, so the list is sorted again before it is compared.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(dir), expected);
}

TEST(ReplaceFileContents, ConcurrentReplacementsAlwaysLeaveOneWholeFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(ScratchPath("sdk_save_race"));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string target = (dir / "race.scene").string();
    // The texts differ in letter and in length, so a cut-off file or a mixture of both equals
    // neither of them.
    const std::string texts[2] = {std::string(300000, 'a'), std::string(200000, 'b')};
    // Puts a whole file in place before the reader starts, so that failing to open it later is
    // down to a replacement.
    ASSERT_TRUE(maxsdk::ReplaceFileContents(target, texts[0], nullptr));
    std::atomic<bool> stop{false};
    // Atomic because several threads touch them. The threads only count, and the checks are made
    // after all of them have ended.
    std::atomic<int> torn{0}, unopened{0}, failures{0}, silentFailures{0};
    std::thread reader([&] {
        while (!stop) {
            std::ifstream in(target, std::ios::binary);
            if (!in) {
                ++unopened;  // Windows: the file is being replaced just now
                continue;
            }
            std::ostringstream text;
            text << in.rdbuf();
            // A reader may see either writer's text, but never part of one.
            if (text.str() != texts[0] && text.str() != texts[1]) ++torn;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&, w] {
            // Two writers with 40 rounds each make 80 replacements competing for one name.
            for (int i = 0; i < 40; ++i) {
                std::string reason;
                // Losing the race is tolerated here and judged by platform below, but a failure
                // without a reason is wrong everywhere.
                if (!maxsdk::ReplaceFileContents(target, texts[w], &reason)) {
                    ++failures;
                    if (reason.empty()) ++silentFailures;
                }
            }
        });
    for (auto& t : writers) t.join();
    // Set only after both writers have finished, so the reader keeps checking throughout their
    // work.
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(silentFailures, 0);  // a save that loses says why
#ifndef _WIN32
    EXPECT_EQ(failures, 0);  // rename replaces atomically: both savers win in turn
    EXPECT_EQ(unopened, 0);  // and the file is always there
#endif
    // None of the replacements, failed ones included, may leave a temporary file behind.
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"race.scene"});
}

TEST_F(SceneFile, SavingWhereNoFileCanBeMadeSaysSo) {
    std::string error;
    // The folders on this path do not exist, and a save does not make them: it fails and gives the
    // reason.
    EXPECT_FALSE(maxsdk::actions::Save(::testing::TempDir() + "no_such_dir/x/scene.txt", &error));
    EXPECT_NE(error.find("cannot be created"), std::string::npos) << error;
}

}  // namespace
