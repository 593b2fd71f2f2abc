// Names of generated materials, built from the node's name.
#pragma once

#include <string>
#include <string_view>

namespace KRV {

inline std::string MaterialNameFor(std::string_view nodeName) { return std::string(nodeName) + "_material"; }

inline std::string SubMaterialNameFor(std::string_view nodeName, int slot) {
    return std::string(nodeName) + "_subMaterial" + std::to_string(slot);
}

}  // namespace KRV
