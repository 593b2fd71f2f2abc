// PosixRawFile: the RawFile operations on POSIX descriptors; sharing through OFD locks.
#include "meshfile/PosixRawFile.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace meshfile {

static_assert(PosixRawFile::kEndOfFile == ENODATA);
static_assert(PosixRawFile::kNameTooLong == ENAMETOOLONG);
static_assert(PosixRawFile::kSharingViolation == EWOULDBLOCK);

namespace {

int64_t JoinDistance(uint32_t low, uint32_t high) { return int64_t((uint64_t(high) << 32) | low); }

// Whole-file lock held by this open file description: released when its last descriptor closes,
// and, unlike a process-wide fcntl lock, in conflict with other opens in the same process.
bool LockWholeFile(int fd, short type) {
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool StoreName(char (&field)[RawFile::kMaxName], const char* name) {
    const size_t length = strnlen(name, RawFile::kMaxName);
    if (length >= size_t(RawFile::kMaxName)) return false;
    std::memcpy(field, name, length + 1);
    return true;
}

}  // namespace

int PosixRawFile::OpenRegular(const char* name, int flags, int32_t& code) {
    // O_NONBLOCK so that a named pipe does not hold the open until a writer comes; only regular
    // files are kept, and they get blocking reads back.
    const int fd = ::open(name, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        code = errno;
        return -1;
    }
    struct stat info;
    code = 0;
    if (fstat(fd, &info) != 0) code = errno;
    else if (S_ISDIR(info.st_mode)) code = EISDIR;
    else if (!S_ISREG(info.st_mode)) code = kNotRegularFile;
    else if (const int status = fcntl(fd, F_GETFL); status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        code = errno;
    if (code != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

PosixRawFile::PosixRawFile()
    : openCount(0), fileName{}, desiredAccess(0), shareMode(0), dispositionCode(0), handle(-1) {}

PosixRawFile::~PosixRawFile() {
    if (handle >= 0) ::close(handle);
}

int32_t PosixRawFile::OpenDescriptor(int flags, bool truncateAfterLock, bool append) {
    if (handle >= 0) return EBUSY;
    int32_t code = 0;
    const int fd = OpenRegular(fileName, flags, code);
    if (fd < 0) return code;
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    const bool needsLock = writes || !(shareMode & kShareWrite);
    if (needsLock && !LockWholeFile(fd, writes ? F_WRLCK : F_RDLCK)) {
        // Held by another open: refused. A file system without locks (some network and FUSE
        // mounts) cannot share-protect the file; it is opened unprotected rather than not at all.
        const bool held = errno == EACCES || errno == EAGAIN;
        const bool unsupported = errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS;
        if (!unsupported) {
            const int code = held ? kSharingViolation : errno;
            ::close(fd);
            return code;
        }
    }
    if (truncateAfterLock && ftruncate(fd, 0) != 0) {
        const int code = errno;
        ::close(fd);
        return code;
    }
    if (append && lseek(fd, 0, SEEK_END) < 0) {
        const int code = errno;
        ::close(fd);
        return code;
    }
    handle = fd;
    ++openCount;
    return 0;
}

int32_t PosixRawFile::Open() {
    int flags = O_RDONLY;
    const bool reads = desiredAccess & kGenericRead, writes = desiredAccess & kGenericWrite;
    if (writes) flags = reads ? O_RDWR : O_WRONLY;
    bool truncate = false;
    if (dispositionCode == kOpenOrCreate) {
        flags |= O_CREAT;
    } else if (dispositionCode == kCreateOrTruncate) {
        flags |= O_CREAT;
        truncate = true;
    }
    return OpenDescriptor(flags, truncate, false);
}

int32_t PosixRawFile::OpenWith(const char* name, uint32_t access, uint32_t share, int32_t disposition) {
    if (!name) return EINVAL;
    if (handle >= 0) return EBUSY;
    if (!StoreName(fileName, name)) return kNameTooLong;
    desiredAccess = access;
    shareMode = share;
    dispositionCode = disposition;
    return Open();
}

int32_t PosixRawFile::OpenForWriting(const char* name, int32_t mode) {
    if (!name) return EINVAL;
    if (handle >= 0) return EBUSY;
    if (!StoreName(fileName, name)) return kNameTooLong;
    desiredAccess = kGenericRead | kGenericWrite;
    shareMode = kShareRead;
    const bool append = mode & 1;
    dispositionCode = append ? kOpenOrCreate : kCreateOrTruncate;
    return OpenDescriptor(O_RDWR | O_CREAT, !append, append);
}

int32_t PosixRawFile::Close() {
    if (handle < 0) return EBADF;
    const int fd = handle;
    // POSIX leaves the descriptor closed even when close reports an error.
    handle = -1;
    --openCount;
    return ::close(fd) == 0 ? 0 : errno;
}

int32_t PosixRawFile::Flush() {
    if (handle < 0) return 0;
    return fsync(handle) == 0 ? 1 : 0;
}

int32_t PosixRawFile::StartWriteBack() {
    if (handle < 0) return 0;
#ifdef SYNC_FILE_RANGE_WRITE
    return sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 ? 1 : 0;
#else
    return 1;
#endif
}

int32_t PosixRawFile::Write(const void* bytes, uint32_t count, uint32_t& transferred) {
    transferred = 0;
    if (handle < 0) return EBADF;
    const char* from = static_cast<const char*>(bytes);
    while (transferred < count) {
        const ssize_t n = ::write(handle, from + transferred, count - transferred);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        transferred += uint32_t(n);
    }
    return 0;
}

int32_t PosixRawFile::WriteString(const char* text) {
    if (!text) return EINVAL;
    uint32_t transferred = 0;
    return Write(text, uint32_t(std::strlen(text)), transferred);
}

int32_t PosixRawFile::Read(void* buffer, uint32_t count, uint32_t& transferred) {
    transferred = 0;
    if (handle < 0) return EBADF;
    char* to = static_cast<char*>(buffer);
    while (transferred < count) {
        const ssize_t n = ::read(handle, to + transferred, count - transferred);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (transferred > 0) return 0;
            return errno;
        }
        if (n == 0) break;
        transferred += uint32_t(n);
    }
    if (transferred == 0 && count > 0) return kEndOfFile;
    return transferred > 0 ? 0 : kEndOfFile;
}

uint64_t PosixRawFile::ReadSpans(const ReadSpan* spans, uint32_t count, int32_t& error) {
    // Each call takes up to kVectors spans of up to kBytesPerSpan bytes; the kernel may transfer
    // less, and the next call goes on from there.
    constexpr int kVectors = 64;
    constexpr uint64_t kBytesPerSpan = uint64_t(1) << 30;
    assert(spans || count == 0);
    error = 0;
    if (handle < 0) {
        error = EBADF;
        return 0;
    }
    uint64_t total = 0;
    uint32_t first = 0;  // the first span not yet full, and how much of it is
    uint64_t filled = 0;
    while (true) {
        while (first < count && filled == spans[first].count) {
            ++first;
            filled = 0;
        }
        if (first == count) break;
        iovec vectors[kVectors];
        int used = 0;
        for (uint32_t k = first; k < count && used < kVectors; ++k) {
            const uint64_t from = k == first ? filled : 0;
            const uint64_t length = spans[k].count - from;
            if (length == 0) continue;
            vectors[used].iov_base = static_cast<char*>(spans[k].buffer) + from;
            vectors[used].iov_len = size_t(std::min(length, kBytesPerSpan));
            ++used;
            if (length > kBytesPerSpan) break;
        }
        const ssize_t n = ::readv(handle, vectors, used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : kEndOfFile;
            break;
        }
        total += uint64_t(n);
        for (uint64_t left = uint64_t(n); left > 0;) {
            const uint64_t room = spans[first].count - filled;
            if (left < room) {
                filled += left;
                left = 0;
            } else {
                left -= room;
                ++first;
                filled = 0;
            }
        }
    }
    return total;
}

static int32_t SeekDescriptor(int fd, int64_t distance, int whence) {
    if (fd < 0) return EBADF;
    return lseek(fd, off_t(distance), whence) < 0 ? errno : 0;
}

int32_t PosixRawFile::SeekFromStart(uint32_t low, uint32_t high) {
    return SeekDescriptor(handle, JoinDistance(low, high), SEEK_SET);
}

int32_t PosixRawFile::SeekFromCurrent(uint32_t low, uint32_t high) {
    return SeekDescriptor(handle, JoinDistance(low, high), SEEK_CUR);
}

int32_t PosixRawFile::SeekFromEnd(uint32_t low, uint32_t high) {
    return SeekDescriptor(handle, JoinDistance(low, high), SEEK_END);
}

int64_t PosixRawFile::GetFileSizeByName(const char* name) {
    struct stat info;
    if (!name || strnlen(name, kMaxName) >= size_t(kMaxName) || stat(name, &info) != 0) return -1;
    // A folder's own entry has no size, as a directory search reports it.
    return S_ISDIR(info.st_mode) ? 0 : int64_t(info.st_size);
}

int64_t PosixRawFile::GetSize() {
    struct stat info;
    if (handle < 0 || fstat(handle, &info) != 0) return -1;
    return int64_t(info.st_size);
}

int64_t PosixRawFile::Tell() {
    if (handle < 0) return -1;
    const off_t position = lseek(handle, 0, SEEK_CUR);
    return position < 0 ? -1 : int64_t(position);
}

int32_t PosixRawFile::AtEnd() { return Tell() >= GetSize() ? 1 : 0; }

int32_t PosixRawFile::GetOpenCount() { return openCount; }

}  // namespace meshfile
