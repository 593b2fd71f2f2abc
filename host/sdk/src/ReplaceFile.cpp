// Replaces a file's contents whole: a new file made exclusively beside it, written, flushed to
// disk and renamed over the target. Nothing at the temporary name is ever opened or followed.
#include "SceneFile.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <random>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace maxsdk {

namespace {

// A name nobody else picks: process, call and random bits. Creation is exclusive anyway, so a
// clash only costs another try.
std::string TempName(const std::string& path) {
    static std::atomic<unsigned> calls{0};
    static std::random_device device;
    char tail[64];
#ifdef _WIN32
    const unsigned long pid = GetCurrentProcessId();
#else
    const unsigned long pid = static_cast<unsigned long>(getpid());
#endif
    std::snprintf(tail, sizeof tail, ".%lx-%x-%08x.tmp", pid, calls.fetch_add(1), static_cast<unsigned>(device()));
    return path + tail;
}

constexpr int kAttempts = 16;

#ifdef _WIN32

std::string SystemText(DWORD code) {
    char buf[256] = "";
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                                   sizeof buf, nullptr);
    std::string text(buf, n);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : text;
}

bool Replace(const std::string& path, std::string_view bytes, std::string* reason) {
    std::string temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int i = 0; i < kAttempts && h == INVALID_HANDLE_VALUE; ++i) {
        temp = TempName(path);
        // CREATE_NEW fails on anything already there, a link included.
        h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            *reason = "the file cannot be created (" + SystemText(GetLastError()) + ")";
            return false;
        }
    }
    if (h == INVALID_HANDLE_VALUE) {
        *reason = "the file cannot be created (no free temporary name)";
        return false;
    }
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        ok = WriteFile(h, bytes.data() + done, chunk, &wrote, nullptr) && wrote > 0;
        done += wrote;
    }
    if (!ok) *reason = "writing failed (" + SystemText(GetLastError()) + ")";
    if (ok && !FlushFileBuffers(h)) {
        ok = false;
        *reason = "writing failed (" + SystemText(GetLastError()) + ")";
    }
    CloseHandle(h);
    if (ok && !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        *reason = SystemText(GetLastError());
    }
    if (!ok) DeleteFileA(temp.c_str());
    return ok;
}

#else

std::string SystemText(int code) { return std::strerror(code); }

std::string Folder(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool Replace(const std::string& path, std::string_view bytes, std::string* reason) {
    std::string temp;
    int fd = -1;
    for (int i = 0; i < kAttempts && fd < 0; ++i) {
        temp = TempName(path);
        // O_EXCL: never an existing file or a link planted at the name; O_NOFOLLOW besides.
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            *reason = "the file cannot be created (" + SystemText(errno) + ")";
            return false;
        }
    }
    if (fd < 0) {
        *reason = "the file cannot be created (no free temporary name)";
        return false;
    }
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            *reason = "writing failed (" + SystemText(n < 0 ? errno : ENOSPC) + ")";
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    if (ok && fsync(fd) != 0) {
        ok = false;
        *reason = "writing failed (" + SystemText(errno) + ")";
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        *reason = "writing failed (" + SystemText(errno) + ")";
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        *reason = SystemText(errno);
    }
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int dir = open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

#endif

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* reason) {
    std::string why;
    const bool ok = Replace(path, bytes, &why);
    if (!ok && reason) *reason = why;
    return ok;
}

}  // namespace maxsdk
