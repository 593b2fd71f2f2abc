// UniqueNodeName: the scene's node names gathered to number a new node's name.
#include "import/UniqueNodeName.h"

#include "import/NodeNumbering.h"
#include "gateway/ModuleState.h"

namespace KRV {

bool MakeUniqueNodeName(const std::string& baseName, CStr& name) {
    NodeList nodes;
    if (!CurrentInterface || !theUtility.CollectSceneNodes(nodes)) return false;
    std::vector<std::string> names;
    names.reserve(nodes.size());
    for (INode* node : nodes) names.emplace_back(node->GetName());
    name = CStr(NextUniqueNodeName(baseName, names));
    return true;
}

}  // namespace KRV
