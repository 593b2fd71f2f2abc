// PendingOutput over POSIX: mkdtemp, link (which never replaces) or rename (which does).
#include "convert/PendingOutput.h"

#include "meshfile/PlatformRawFile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace convert {
namespace {

std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        }
        closedir(dir);
    }
    return names;
}

}  // namespace

PendingOutput::~PendingOutput() { Discard(); }

void PendingOutput::Discard() {
    if (folder.empty()) return;
    for (const std::string& name : FilesIn(folder)) unlink((folder + "/" + name).c_str());
    rmdir(folder.c_str());
    folder.clear();
}

bool PendingOutput::Begin(const std::string& path, bool replaceExisting, std::string* error) {
    Discard();
    target = path;
    replace = replaceExisting;
    const std::string name = NameOf(path);
    if (name.empty() || name == "." || name == "..") {
        *error = "not a file name";
        return false;
    }
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            *error = "is a folder";
            return false;
        }
        if (!replace) {
            *error = "already exists (--force replaces it)";
            return false;
        }
    }
    std::string pattern = FolderOf(path) + "/." + name.substr(0, 64) + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        *error = "cannot write in its folder: " + SystemErrorText(errno);
        return false;
    }
    folder = buffer.data();
    writePath = folder + "/" + name;
    return true;
}

bool PendingOutput::Commit(std::string* error) {
    if (folder.empty()) {
        *error = "nothing to place";
        return false;
    }
    const std::string destination = FolderOf(target);
    const std::vector<std::string> names = FilesIn(folder);
    std::vector<std::string> placed;
    for (const std::string& name : names) {
        const std::string from = folder + "/" + name, to = destination + "/" + name;
        int status = replace ? rename(from.c_str(), to.c_str()) : link(from.c_str(), to.c_str());
        if (status != 0) {
            int code = errno;
            *error = (code == EEXIST ? std::string(to + " already exists (--force replaces it)")
                                     : "cannot place " + to + ": " + SystemErrorText(code));
            // Without replace nothing was overwritten, so the files placed so far can go again.
            if (!replace) {
                for (const std::string& done : placed) unlink(done.c_str());
            }
            Discard();
            return false;
        }
        placed.push_back(to);
    }
    Discard();
    return true;
}

}  // namespace convert
