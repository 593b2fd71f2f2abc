// The sweep's duplicate search in its plain form: every tagged node against the whole node list.
// The sweep's tests check it against this, and its benchmark measures this beside it.
#pragma once

#include <cstddef>
#include <string>

#include "gateway/Korvane.h"
#include "registry/KeyText.h"

namespace KRV::plain {

// The lowest index of the list other than ownIndex whose node's tagName value equals key
// ignoring case, in outIndex; false, outIndex untouched, when there is none.
inline bool FindDuplicateKey(const NodeList& nodes, const TSTR& tagName, const std::string& key, std::size_t ownIndex,
                             std::size_t& outIndex) {
    TSTR value;
    for (std::size_t j = 0; j < nodes.size(); ++j) {
        if (j == ownIndex) continue;
        if (nodes[j]->GetUserPropString(tagName, value) && EqualsIgnoreCase(value.str(), key)) {
            outIndex = j;
            return true;
        }
    }
    return false;
}

}  // namespace KRV::plain
