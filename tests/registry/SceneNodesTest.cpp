// Collecting, finding, deleting and untagging nodes by key on a live scene.
#include "RegistryFixture.h"

#include "DuplicateKey.h"

namespace KRV::testing {
namespace {

// Runs the utility's scene-wide node operations on small hand-built scenes and checks which nodes
// they reach, in what order and how strictly they compare keys. The fixture clears
// CurrentInterface, so a test sets it before expecting nodes to be collected, found or deleted;
// some call without it first to show that nothing changes. The duplicate search works on a list
// passed to it and needs no interface.
class SceneNodesTest : public RegistryFixture {};

TEST_F(SceneNodesTest, CollectsTopLevelNodesAndTheirChildrenOnly) {
    INode* a = Node("a");
    INode* b = Node("b");
    INode* a1 = Node("a1", a);
    INode* a2 = Node("a2", a);
    Node("a1x", a1);  // third level: never collected
    INode* b1 = Node("b1", b);

    NodeList nodes;
    EXPECT_FALSE(theUtility.CollectSceneNodes(nodes)) << "no interface: nothing collected";
    EXPECT_TRUE(nodes.empty());

    CurrentInterface = Ip();
    ASSERT_TRUE(theUtility.CollectSceneNodes(nodes));
    // Each top-level node is followed by its own children. b was made before a1 but comes after
    // a2, so this is not creation order.
    EXPECT_EQ(nodes, (NodeList{a, a1, a2, b, b1}));
}

TEST_F(SceneNodesTest, FindAndDeleteCompareKeysExactly) {
    INode* upper = Node("u", nullptr, {{"FromVRMesh", "C:\\A.vrmesh1"}});
    INode* lower = Node("l", nullptr, {{"FromVRMesh", "c:\\a.vrmesh1"}});
    INode* proxy = Node("p", nullptr, {{"FromVRMeshProxy", "c:\\a.vrmesh1"}});
    CurrentInterface = Ip();

    EXPECT_EQ(theUtility.FindNodeByKey("c:\\a.vrmesh1", MeshTagName), lower);
    EXPECT_EQ(theUtility.FindNodeByKey("C:\\A.vrmesh1", MeshTagName), upper);
    EXPECT_EQ(theUtility.FindNodeByKey("c:\\a.vrmesh1", ProxyTagName), proxy);
    // This spelling mixes the two stored ones, so it matches neither.
    EXPECT_EQ(theUtility.FindNodeByKey("C:\\a.vrmesh1", MeshTagName), nullptr);

    theUtility.DeleteNodesByKey("c:\\a.vrmesh1", MeshTagName);
    EXPECT_TRUE(lower->IsDeleted());
    EXPECT_FALSE(upper->IsDeleted());
    EXPECT_FALSE(proxy->IsDeleted()) << "other tag name";
}

TEST_F(SceneNodesTest, DeleteRemovesEveryCarrierButNotDeepNodes) {
    // Made before first, so that top's child is reached ahead of first although it was created
    // later.
    INode* top = Node("top");
    INode* first = Node("first", nullptr, {{"FromVRMesh", "k.vrmesh1"}});
    INode* second = Node("second", top, {{"FromVRMesh", "k.vrmesh1"}});
    INode* child = Node("child", top);
    INode* deep = Node("deep", child, {{"FromVRMesh", "k.vrmesh1"}});

    theUtility.DeleteNodesByKey("k.vrmesh1", MeshTagName);
    EXPECT_FALSE(first->IsDeleted()) << "without interface nothing is deleted";

    CurrentInterface = Ip();
    EXPECT_EQ(theUtility.FindNodeByKey("k.vrmesh1", MeshTagName), second) << "top's child comes before first";
    theUtility.DeleteNodesByKey("k.vrmesh1", MeshTagName);
    EXPECT_TRUE(first->IsDeleted());
    EXPECT_TRUE(second->IsDeleted());
    EXPECT_FALSE(deep->IsDeleted()) << "nodes below the second level are not seen";
}

TEST_F(SceneNodesTest, FindDuplicateKeyTakesTheLowestOtherIndexIgnoringCase) {
    INode* a = Node("a", nullptr, {{"FromVRMesh", "K.vrmesh1"}});
    INode* b = Node("b", nullptr, {{"FromVRMeshProxy", "k.vrmesh1"}});
    INode* c = Node("c", nullptr, {{"FromVRMesh", "k.VRMESH1"}});
    const NodeList nodes = {a, b, c};
    // Not an index of the three-node list, so an untouched value can be told from a result.
    std::size_t at = 99;
    EXPECT_TRUE(plain::FindDuplicateKey(nodes, MeshTagName, "k.vrmesh1", 2, at));
    EXPECT_EQ(at, 0u);
    // Index 0 is skipped as the node's own, and b carries the key under the other tag, which
    // leaves c at 2.
    EXPECT_TRUE(plain::FindDuplicateKey(nodes, MeshTagName, "k.vrmesh1", 0, at));
    EXPECT_EQ(at, 2u);
    at = 99;
    // Only b carries the proxy tag, and it is the node being asked about.
    EXPECT_FALSE(plain::FindDuplicateKey(nodes, ProxyTagName, "k.vrmesh1", 1, at));
    EXPECT_EQ(at, 99u) << "out index untouched when none is found";
}

TEST_F(SceneNodesTest, RemoveKeyFromBufferRewritesTheHostBuffer) {
    INode* node = Node("n", nullptr, {{"FromVRMesh", "C:\\a.vrmesh1"}, {"FromVRMeshProxy", "C:\\b.vrmesh2"}});
    TSTR buffer;
    node->GetUserPropBuffer(buffer);
    // Changes only the text in buffer; the node keeps its tag until SetUserPropBuffer writes the
    // text back.
    theUtility.RemoveKeyFromBuffer(buffer, MeshTagName);
    node->SetUserPropBuffer(buffer);
    EXPECT_EQ(Tag(node, MeshTagName), "<none>");
    EXPECT_EQ(Tag(node, ProxyTagName), "C:\\b.vrmesh2");
    EXPECT_EQ(buffer.str(), "FromVRMeshProxy = C:\\b.vrmesh2\r\n");
}

TEST_F(SceneNodesTest, RefreshKeyListFollowsCollectionOrderAndKeepsListWithoutInterface) {
    INode* a = Node("a", nullptr, {{"FromVRMesh", "a.vrmesh1"}});
    Node("a1", a, {{"FromVRMesh", "a.vrmesh2"}});
    INode* a2 = Node("a2", a, {{"FromVRMeshProxy", "p.vrmesh1"}});
    Node("deep", a2, {{"FromVRMesh", "deep.vrmesh1"}});
    Node("b", nullptr, {{"FromVRMesh", "a.vrmesh1"}});

    KeyList keys = {"old"};
    theUtility.RefreshKeyList(keys, MeshTagName);
    EXPECT_EQ(keys, KeyList{"old"});
    CurrentInterface = Ip();
    theUtility.RefreshKeyList(keys, MeshTagName);
    // The list is replaced, not appended to, so "old" is gone. a, a1 and b give the three entries:
    // a2 has only the proxy tag, deep is on the third level, and the repeated a.vrmesh1 is kept.
    EXPECT_EQ(keys, (KeyList{"a.vrmesh1", "a.vrmesh2", "a.vrmesh1"}));
}

}  // namespace
}  // namespace KRV::testing
