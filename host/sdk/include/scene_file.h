// The host's scene file: a text format of our own (host/sdk/README.md).
#pragma once

#include <string>
#include <vector>

class INode;

namespace maxsdk {

// Writes every node of the scene. False with a message when the file cannot be written.
bool SaveSceneFile(const std::string& path, std::string* error);

// Parses the file and adds its nodes under the root (new handles, names and tags as stored).
// A bad file adds nothing: false and a message naming the file, the line and the fault.
bool LoadSceneFile(const std::string& path, std::vector<INode*>* added, std::string* error);

// The same from text in memory (fuzzing, tests); source names the text in messages.
bool LoadSceneText(const std::string& text, const std::string& source, std::vector<INode*>* added,
                   std::string* error);
std::string SceneToText();

}  // namespace maxsdk
