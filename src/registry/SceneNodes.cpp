// KRV::Korvane's operations on instance keys and on the scene's tagged nodes.
#include <exception>
#include <sstream>

#include "gateway/Korvane.h"
#include "gateway/Messages.h"
#include "gateway/ModuleState.h"
#include "registry/InstanceKeys.h"
#include "registry/TagLines.h"

namespace KRV {

// Forwards key operations to the namespace's functions and finds, deletes or compares scene nodes
// by their tag values. The node searches start from CollectSceneNodes, while FindDuplicateKey
// works on a list its caller passes in and, unlike the others, ignores case.
void Korvane::MakeInstanceKey(std::string& key, const KeyList& list) { key = KRV::MakeInstanceKey(key, list); }

std::int64_t Korvane::FindKeyIndex(const std::string& text, const KeyList& list) {
    return KRV::FindKeyIndex(text, list);
}

// Appends to `nodes` without clearing it. False means there is no interface; a missing root still
// gives true, with nothing added.
bool Korvane::CollectSceneNodes(NodeList& nodes) {
    if (!CurrentInterface) return false;
    INode* root = CurrentInterface->GetRootNode();
    if (!root) return true;
    for (int i = 0; i < root->NumberOfChildren(); ++i) {
        INode* top = root->GetChildNode(i);
        if (!top) continue;
        nodes.push_back(top);
        // The walk stops at this second level: children of these nodes are not collected.
        for (int k = 0; k < top->NumberOfChildren(); ++k)
            if (INode* child = top->GetChildNode(k)) nodes.push_back(child);
    }
    return true;
}

INode* Korvane::FindNodeByKey(const TSTR& key, const TSTR& tagName) {
    NodeList nodes;
    if (!CollectSceneNodes(nodes)) return nullptr;
    TSTR value;
    for (INode* node : nodes)
        if (node->GetUserPropString(tagName, value) && value == key) return node;
    return nullptr;
}

void Korvane::DeleteNodesByKey(const TSTR& key, const TSTR& tagName) {
    NodeList nodes;
    if (!CollectSceneNodes(nodes)) return;
    TSTR value;
    // Deleting is done from the list gathered beforehand, so a removal cannot shift the child
    // indexes of a walk still under way.
    for (INode* node : nodes)
        if (node->GetUserPropString(tagName, value) && value == key) CurrentInterface->DeleteNode(node, 1, 0);
}

void Korvane::RemoveKeyFromBuffer(TSTR& buffer, const TSTR& tagName) {
    static const char* const signature = "void KRV::Korvane::RemoveKeyFromBuffer(TSTR&, const TSTR&)";
    try {
        // The new text is complete before `buffer` is assigned, so an exception from
        // RemoveTagLines leaves the buffer as it was.
        TSTR rewritten(RemoveTagLines(buffer.str(), tagName.str()));
        buffer = std::move(rewritten);
    } catch (const std::exception& e) {
        std::ostringstream text;
        text << "An exception has occurred: " << e.what() << "\n" << signature << "\n";
        ShowStreamMessage(text);
    } catch (...) {
        std::ostringstream text;
        text << "An unknown exception has occurred: " << signature << "\n";
        ShowStreamMessage(text);
    }
}

}  // namespace KRV
