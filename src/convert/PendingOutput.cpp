// PendingOutput over POSIX: mkdtemp, link (which never replaces) or rename (which does), a lock
// on the target's folder while a set is placed, and a signal handler that removes the folders.
#include "convert/PendingOutput.h"

#include "meshfile/PlatformRawFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

using meshfile::SystemErrorText;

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

// This host, as eight hex digits of its name's FNV-1a hash: a folder's process id means
// something only on the host that made it.
const std::string& HostTag() {
    static const std::string tag = [] {
        char name[256] = {0};
        if (gethostname(name, sizeof name - 1) != 0) name[0] = 0;
        uint32_t hash = 2166136261u;
        for (const char* c = name; *c; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
        char text[9];
        std::snprintf(text, sizeof text, "%08x", hash);
        return std::string(text);
    }();
    return tag;
}

// Removes a private folder and the files in it, with system calls only: it runs in the signal
// handler too.
void RemoveFolder(const char* path) {
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char buffer[4096];
        for (;;) {
            const long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
                unsigned short length;
                std::memcpy(&length, buffer + at + 16, sizeof length);
                const char* name = buffer + at + 19;
                if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))) unlinkat(fd, name, 0);
                at += length;
            }
        }
        close(fd);
    }
    rmdir(path);
}

// The private folders that exist now, removed when a signal ends the process.
constexpr int kSlots = 32;
struct Slot {
    std::atomic<int> state{0};  // 0 free, 1 being filled or emptied, 2 a folder
    char path[PATH_MAX];
};
Slot slots[kSlots];
std::atomic<int> committing{0};
std::atomic<int> deferredSignal{0};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[3];
bool handled[3] = {false, false, false};

int Register(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!slots[i].state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].state.store(2);
        return i;
    }
    return -1;  // past the slots a folder is only cleaned by the next run
}

void Unregister(int slot) {
    if (slot >= 0) slots[slot].state.store(0);
}

// Removes every registered folder, puts back the signal's previous handling and raises it again.
void CleanUpAndRaise(int signal) {
    for (Slot& s : slots)
        if (s.state.load() == 2) RemoveFolder(s.path);
    for (int i = 0; i < 3; ++i)
        if (kSignals[i] == signal && handled[i]) sigaction(signal, &previous[i], nullptr);
    raise(signal);
}

void OnSignal(int signal) {
    // A set being placed is finished first; the commit raises the signal again when it ends.
    if (committing.load() > 0) {
        deferredSignal.store(signal);
        return;
    }
    CleanUpAndRaise(signal);
}

void InstallHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 3; ++i) {
            struct sigaction now;
            if (sigaction(kSignals[i], nullptr, &now) != 0) continue;
            // A signal the caller ignores (nohup, a background job) stays ignored.
            if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) continue;
            struct sigaction mine = {};
            mine.sa_handler = OnSignal;
            sigemptyset(&mine.sa_mask);
            for (int s : kSignals) sigaddset(&mine.sa_mask, s);
            if (sigaction(kSignals[i], &mine, &previous[i]) == 0) handled[i] = true;
        }
    });
}

// The target's name cut to 64 bytes (not inside a UTF-8 sequence), then the mark, the run's host
// and process.
std::string FolderName(const std::string& name) {
    std::size_t length = std::min<std::size_t>(name.size(), 64);
    if (length < name.size())
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    return "." + name.substr(0, length) + PendingOutput::kFolderMark + HostTag() + "." + std::to_string(getpid()) +
           ".XXXXXX";
}

// The process that made the private folder `name` on this host, or 0 when it is none of ours.
long OwnerOf(const std::string& name) {
    const auto mark = name.rfind(PendingOutput::kFolderMark);
    if (mark == std::string::npos || name.empty() || name[0] != '.') return 0;
    const std::string rest = name.substr(mark + std::strlen(PendingOutput::kFolderMark));
    const std::string host = HostTag() + ".";
    if (rest.compare(0, host.size(), host) != 0) return 0;
    const std::string tail = rest.substr(host.size());
    const auto dot = tail.find('.');
    if (dot == std::string::npos || dot == 0 || dot > 10 || tail.size() != dot + 7) return 0;
    char* end = nullptr;
    const long pid = std::strtol(tail.c_str(), &end, 10);
    return end == tail.c_str() + dot && pid > 0 ? pid : 0;
}

// Removes the private folders in `folder` left by runs of this host that are gone; each folder
// is looked through once a process.
void RemoveStaleFolders(const std::string& folder) {
    static std::mutex lock;
    static std::set<std::string> seen;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!seen.insert(folder).second) return;
    }
    for (const std::string& name : FilesIn(folder)) {
        const long pid = OwnerOf(name);
        if (pid == 0 || pid == getpid()) continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        RemoveFolder((folder + "/" + name).c_str());
    }
}

// What stands at `path`: 0 nothing, 1 a file (or a link, or anything not a folder), 2 a folder.
int WhatIsAt(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return 0;
    return S_ISDIR(info.st_mode) ? 2 : 1;
}

std::string Exists(const std::string& path) { return path + " already exists (--force replaces it)"; }

}  // namespace

PendingOutput::~PendingOutput() { Discard(); }

void PendingOutput::RemoveOnSignals() { InstallHandlers(); }

void PendingOutput::RemoveStaleFoldersFor(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string start = FolderName(NameOf(target));
    const std::string prefix = start.substr(0, start.find(kFolderMark) + std::strlen(kFolderMark));
    for (const std::string& name : FilesIn(folder)) {
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const long pid = OwnerOf(name);
        if (pid == 0 || pid == getpid() || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        RemoveFolder((folder + "/" + name).c_str());
    }
}

void PendingOutput::RemoveFoldersOf(const std::string& folder, long pid) {
    for (const std::string& name : FilesIn(folder))
        if (pid > 0 && OwnerOf(name) == pid) RemoveFolder((folder + "/" + name).c_str());
}

void PendingOutput::Discard() {
    if (folder.empty()) return;
    Unregister(slot);
    slot = -1;
    if (folderFd >= 0) close(folderFd);
    folderFd = -1;
    RemoveFolder(folder.c_str());
    folder.clear();
}

bool PendingOutput::Begin(const std::string& path, bool replaceExisting, std::string* error,
                          const std::vector<std::string>& alongside) {
    Discard();
    target = path;
    companions = alongside;
    replace = replaceExisting;
    const std::string name = NameOf(path);
    if (name.empty() || name == "." || name == "..") {
        *error = "not a file name";
        return false;
    }
    const std::string destination = FolderOf(path);
    if (int what = WhatIsAt(path); what == 2) {
        *error = "is a folder";
        return false;
    } else if (what == 1 && !replace) {
        *error = "already exists (--force replaces it)";
        return false;
    }
    for (const std::string& companion : companions) {
        const std::string at = destination + "/" + companion;
        if (int what = WhatIsAt(at); what == 2) {
            *error = "cannot place " + at + ": is a folder";
            return false;
        } else if (what == 1 && !replace) {
            *error = Exists(at);
            return false;
        }
    }
    RemoveStaleFolders(destination);
    // Named in place and then moved: nothing that can run out of memory comes between the
    // folder's creation and its record, which Discard removes.
    std::string made = destination + "/" + FolderName(name);
    if (!mkdtemp(made.data())) {
        *error = "cannot write in its folder: " + SystemErrorText(errno);
        return false;
    }
    folder = std::move(made);
    slot = Register(folder);
    folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    writePath = folder + "/" + name;
    return true;
}

std::string PendingOutput::ShortWritePath() const {
    if (writePath.size() < 256 || folderFd < 0) return writePath;
    return "/proc/self/fd/" + std::to_string(folderFd) + "/" + NameOf(target);
}

bool PendingOutput::Commit(std::string* error) {
    if (folder.empty()) {
        *error = "nothing to place";
        return false;
    }
    const std::string destination = FolderOf(target);
    const std::string name = NameOf(target);
    // The set: what the writers made, the companions first and the target last.
    std::vector<std::string> names = FilesIn(folder);
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        *error = "nothing was written";
        Discard();
        return false;
    }
    std::stable_partition(names.begin(), names.end(), [&](const std::string& n) { return n != name; });

    committing.fetch_add(1);
    struct EndCommit {
        ~EndCommit() {
            if (committing.fetch_sub(1) == 1)
                if (int signal = deferredSignal.exchange(0)) CleanUpAndRaise(signal);
        }
    } endCommit;
    // One commit into a folder at a time, so that racing runs leave one run's set whole.
    const int lockFd = open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lockFd >= 0) flock(lockFd, LOCK_EX);
    struct Unlock {
        int fd;
        ~Unlock() {
            if (fd >= 0) close(fd);
        }
    } unlock{lockFd};

    auto fail = [&](const std::string& why) {
        *error = why;
        Discard();
        return false;
    };
    std::vector<bool> existed(names.size(), false);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string to = destination + "/" + names[i];
        const int what = WhatIsAt(to);
        if (what == 2) return fail("cannot place " + to + ": is a folder");
        if (what == 1 && !replace) return fail(Exists(to));
        existed[i] = what == 1;
    }
    std::vector<std::string> placed;
    if (!replace) {
        for (const std::string& n : names) {
            const std::string from = folder + "/" + n, to = destination + "/" + n;
            if (link(from.c_str(), to.c_str()) != 0) {
                const int code = errno;
                // Nothing was overwritten, so the files placed so far can go again.
                for (const std::string& done : placed) unlink(done.c_str());
                return fail(code == EEXIST ? Exists(to) : "cannot place " + to + ": " + SystemErrorText(code));
            }
            placed.push_back(to);
        }
        Discard();
        return true;
    }
    // The files being replaced are kept in the private folder until the whole set is in place,
    // so that a set that cannot be placed whole is put back as it was.
    std::vector<std::string> backups(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!existed[i]) continue;
        std::string backup;
        for (int k = 0;; ++k) {
            backup = ".old" + std::to_string(i) + std::string(k, '~');
            if (std::find(names.begin(), names.end(), backup) == names.end()) break;
        }
        const std::string to = destination + "/" + names[i];
        if (link(to.c_str(), (folder + "/" + backup).c_str()) == 0) backups[i] = folder + "/" + backup;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string from = folder + "/" + names[i], to = destination + "/" + names[i];
        if (rename(from.c_str(), to.c_str()) != 0) {
            const int code = errno;
            for (std::size_t k = 0; k < i; ++k) {
                const std::string back = destination + "/" + names[k];
                if (!backups[k].empty()) rename(backups[k].c_str(), back.c_str());
                else if (!existed[k]) unlink(back.c_str());
            }
            return fail("cannot place " + to + ": " + SystemErrorText(code));
        }
    }
    Discard();
    return true;
}

}  // namespace convert
