// The MAXScript statement that names one slot of a generated multi/sub-object material.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace KRV {

// Sets names[slot + 1] of sceneMaterials[libraryIndex + 1] (MAXScript counts from 1) inside a
// try whose catch does nothing, so a missing material or slot costs only this statement.
// nameLiteral is a complete, escaped MAXScript string literal.
inline std::string SlotNameStatement(int libraryIndex, int slot, std::string_view nameLiteral) {
    return "try ((sceneMaterials[" + std::to_string(std::int64_t(libraryIndex) + 1) + "]).names[" +
           std::to_string(std::int64_t(slot) + 1) + "] = " + std::string(nameLiteral) + ") catch ()";
}

}  // namespace KRV
