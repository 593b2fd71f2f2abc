// Output files that appear only whole: written into a private folder beside the target, then
// moved into place. An existing file is replaced only when asked; nothing is left on failure or
// (in a program that asks for it) on SIGINT, SIGTERM or SIGHUP, and the folders of runs that died
// are removed by the next run.
#pragma once

#include <string>
#include <vector>

namespace convert {

class PendingOutput {
public:
    PendingOutput() = default;
    // Removes the private folder and whatever is still in it.
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // Prepares to write `target` and the `companions` written with it into its folder (names
    // only: an OBJ's material library). Fails, before any work, when one of them is a folder,
    // when one exists (a symbolic link too, dangling or not) and `replace` is false, or when no
    // folder can be made beside it (its folder is missing or not writable). Private folders
    // beside it that runs now dead left behind are removed first.
    bool Begin(const std::string& target, bool replace, std::string* error,
               const std::vector<std::string>& companions = {});
    // Where to write the target's bytes; its companions go beside it, under their own names.
    const std::string& WritePath() const { return writePath; }
    // The same file by a path that stays short however long the target's is, for writers with a
    // limit of their own on path lengths (the mesh file library's 260 characters).
    std::string ShortWritePath() const;
    // Puts the files in place: the companions first, the target last, under a lock on the folder
    // that keeps two commits into it from interleaving, so that the folder holds one run's set.
    // Every target is checked before any moves; with `replace`, a set that cannot be placed
    // whole is put back as it was. Without `replace`, an existing file fails the commit and
    // none of the new files is placed.
    bool Commit(std::string* error);

    // Private folders are named ".NAME.vrmesh-partial.HOST.PID.XXXXXX" (NAME: the target's name
    // cut to 64 bytes, HOST: eight hex digits of the host name's hash, PID the run's process); one
    // whose process is gone is stale.
    static constexpr const char* kFolderMark = ".vrmesh-partial.";
    // Makes SIGINT, SIGTERM and SIGHUP remove this process's private folders before they take
    // their course (the handling there was before, which they then restore and raise again; a
    // signal being ignored stays ignored). For programs: a library inside another's process (the
    // Python module) leaves that process's signals alone, and its folders to the next run.
    static void RemoveOnSignals();
    // Removes the private folders that process `pid` of this host made in `folder` (for a caller
    // that saw it die).
    static void RemoveFoldersOf(const std::string& folder, long pid);
    // Removes the private folders made for `target` by processes of this host that are gone.
    static void RemoveStaleFoldersFor(const std::string& target);

private:
    void Discard();
    std::string target;
    std::vector<std::string> companions;
    std::string folder;     // the private folder, empty when there is none
    std::string writePath;  // folder + "/" + the target's file name
    int folderFd = -1;      // the private folder, open while it exists
    int slot = -1;          // its place among the folders removed on a signal
    bool replace = false;
};

}  // namespace convert
