// Generated V-Ray materials for an imported mesh node, and the switch to V-Ray's renderer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gateway/HostServices.h"

namespace KRV {

// Makes V-Ray's renderer the host's current, material-editor, draft and production renderer,
// unless the current one already is V-Ray's. Without V-Ray nothing changes and nothing is said.
void EnsureVRayRenderer();

// Switches the renderer, then gives node one V-Ray material (count 1) or a multi/sub-object
// material of count V-Ray sub-materials (count above 1), named after the node and coloured
// uniquely. libraryIndex (may be null) receives the material's position in the scene-material
// library, -1 when there is none. False, nothing assigned, without a node or for a count below
// 1. Without V-Ray's material class the single material is not made (false) and the slots
// of a multi/sub-object material keep the host's default sub-materials.
bool CreateNodeMaterials(std::int32_t count, INode* node, std::int32_t* libraryIndex);
bool CreateSingleMaterial(INode* node, std::int32_t* libraryIndex);

// Sets slot i's name of sceneMaterials[libraryIndex + 1] to names[i], one script statement per
// name, each inside try/catch. Nothing while libraryIndex is below 0.
void NameSubMaterials(const std::vector<std::string>& names, std::int32_t libraryIndex);

}  // namespace KRV
