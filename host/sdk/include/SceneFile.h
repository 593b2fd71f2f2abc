// The host's scene file: a text format of our own (host/sdk/README.md).
#pragma once

#include <string>
#include <string_view>
#include <vector>

class INode;

namespace maxsdk {

// Writes every node of the scene. False with a message when the file cannot be written.
bool SaveSceneFile(const std::string& path, std::string* error);

// Parses the file and adds its nodes under the root (new handles, names and tags as stored).
// A bad file adds nothing: false and a message naming the file, the line and the fault.
bool LoadSceneFile(const std::string& path, std::vector<INode*>* added, std::string* error);

// The same from text in memory (fuzzing, tests); source names the text in messages.
bool LoadSceneText(const std::string& text, const std::string& source, std::vector<INode*>* added, std::string* error);
std::string SceneToText();

// Ours: replaces the file at path with bytes whole, or leaves it as it was. The bytes go to a
// new file made exclusively in the same folder under a unique name (never an existing file or
// a link), flushed to disk, then renamed over path. False with the reason otherwise.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* reason);

}  // namespace maxsdk
