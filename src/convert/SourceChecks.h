// What the source checks share among their files (SourceCheck.cpp, and a file per format).
#pragma once

#include "convert/SourceCheck.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace convert::source_check {

// COLLADA's elements and FBX's records nest a few levels in real files (nodes aside, which have
// their own limit); recursive readers overflow their stack some thousands deep.
inline constexpr std::size_t kMaxMarkupDepth = 512;

std::string Extension(const std::string& path);
std::string WithThousands(unsigned long long n);
// "its <what> nest deeper than <the markup's limit> levels".
std::string TooDeep(const std::string& what);
// A node graph within the node limits (SourceCheck.h); `name` names a node in a message, `noun`
// the format's word for its nodes.
bool CheckNodeGraph(const std::vector<std::vector<std::size_t>>& children, const std::vector<std::size_t>& roots,
                    const std::function<std::string(std::size_t)>& name, const std::string& noun, std::string* error);
// Reads a file in pieces, passing each to `take` until it returns false or the file ends; false
// when the file cannot be read.
bool ReadInPieces(const std::string& path, const std::function<bool(const char*, std::size_t)>& take);
// A document's bytes in pieces: calls `take` with each until it returns false or the document
// ends; false when the document cannot be read.
using PieceReader = std::function<bool(const std::function<bool(const char*, std::size_t)>& take)>;

// The checks of each format, in PlyCheck.cpp, GltfCheck.cpp, ColladaCheck.cpp, FbxCheck.cpp and
// TextDepthCheck.cpp.
bool CheckPly(const std::string& path, std::string* error);
bool CheckGltf(const std::string& path, bool binary, std::string* error);
bool CheckCollada(const PieceReader& read, std::string* error);
bool CheckZae(const std::string& path, std::string* error);
bool CheckXmlDepth(const std::string& path, std::string* error);
bool CheckFbx(const std::string& path, std::string* error);
bool CheckBraceDepth(const std::string& path, std::string* error);
bool CheckStepDepth(const std::string& path, std::string* error);
bool CheckAc3dDepth(const std::string& path, std::string* error);

}  // namespace convert::source_check
