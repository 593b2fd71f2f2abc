// Checks made on a source file before Assimp reads it: counts and node graphs that would make a
// reader take memory or time out of proportion to the file, or overflow its stack.
#pragma once

#include <cstdint>
#include <string>

namespace convert {

// Node graphs (glTF's, and every scene's nodes as the converter walks them) nest at most this deep
// and expand to at most this many node instances: Assimp holds a node in about a kilobyte.
inline constexpr unsigned kMaxNodeDepth = 256;
inline constexpr uint64_t kMaxNodeInstances = 100'000;

// True when the file's declared counts fit its size and its node graph fits the limits above, or
// when its format has nothing to check; else false with the reason. PLY: each element count must
// fit 32 bits and the data after the header must be long enough to hold that many elements. glTF
// and GLB: nesting of the JSON and of the nodes, and the instances the scenes expand to. COLLADA
// (.dae): nesting of the XML and of the nodes, with <instance_node>s, and their instances. FBX
// (binary and ASCII): nesting of the records and of the models (by their connections), and their
// instances.
bool CheckSource(const std::string& path, std::string* error);

// The first `bytes` (at most) of a COLLADA document: the file's, or for a .zae the document in
// the archive that Assimp reads (the manifest's <dae_root>, else the first .dae by name).
std::string ColladaHead(const std::string& path, std::size_t bytes);

}  // namespace convert
