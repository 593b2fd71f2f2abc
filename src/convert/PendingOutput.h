// Output files that appear only whole: written into a private folder beside the target, then
// moved into place. An existing file is replaced only when asked; nothing is left on failure.
#pragma once

#include <string>

namespace convert {

class PendingOutput {
public:
    PendingOutput() = default;
    // Removes the private folder and whatever is still in it.
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // Prepares to write `target`. Fails when it exists and `replace` is false, or when no folder
    // can be made beside it (its folder is missing or not writable).
    bool Begin(const std::string& target, bool replace, std::string* error);
    // Where to write the target's bytes; files written beside it in the same folder (an OBJ's
    // material library) are moved along with it.
    const std::string& WritePath() const { return writePath; }
    // Moves every file of the private folder into the target's folder. Without `replace`, an
    // existing file of the same name fails the commit and none of the new files is placed.
    bool Commit(std::string* error);

private:
    void Discard();
    std::string target;
    std::string folder;     // the private folder, empty when there is none
    std::string writePath;  // folder + "/" + the target's file name
    bool replace = false;
};

}  // namespace convert
