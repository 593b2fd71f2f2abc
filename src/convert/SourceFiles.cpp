// SourceFiles: the importer's reads on descriptors opened by the mesh file library's rule.
#include "convert/SourceFiles.h"

#include <assimp/IOStream.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "meshfile/PlatformRawFile.h"

namespace convert {
namespace {

using meshfile::PosixRawFile;

// One file read for the importer, as std::fread would: whole elements, short at the end.
class SourceStream final : public Assimp::IOStream {
public:
    // The stream owns `fd` from here on: its destructor closes it, so whoever opened the
    // descriptor must not.
    explicit SourceStream(int fd) : fd(fd) {}
    ~SourceStream() override { ::close(fd); }
    // Loops because one read may return less than asked. Only whole elements are counted: with
    // size 4, count 3 and 10 bytes left, it takes all 10 and returns 2. An error ends the loop as
    // the file's end does, so the caller just sees a short count.
    size_t Read(void* buffer, size_t size, size_t count) override {
        if (size == 0 || count == 0) return 0;
        const size_t want = size * count;
        size_t done = 0;
        while (done < want) {
            const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, want - done);
            // An interrupted read took nothing, so it is tried again; this must come before the
            // test that ends the loop.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        return done / size;
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        const int whence = origin == aiOrigin_SET ? SEEK_SET : origin == aiOrigin_CUR ? SEEK_CUR : SEEK_END;
        // A distance back (from the current place or the end) comes as its two's complement.
        return ::lseek(fd, static_cast<off_t>(offset), whence) < 0 ? aiReturn_FAILURE : aiReturn_SUCCESS;
    }
    size_t Tell() const override {
        // Seeking by 0 from the current place reports the position without moving it.
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        return at < 0 ? 0 : size_t(at);
    }
    size_t FileSize() const override {
        struct stat info;
        return fstat(fd, &info) == 0 ? size_t(info.st_size) : 0;
    }
    void Flush() override {}

private:
    int fd;
};

}  // namespace

int OpenSourceFile(const std::string& path, std::string* reason) {
    int32_t code = 0;
    const int fd = PosixRawFile::OpenRegular(path.c_str(), O_RDONLY, code);
    if (fd >= 0) return fd;
    struct stat info;
    // A socket refuses the open itself (ENXIO).
    if (code == ENXIO && stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) code = PosixRawFile::kNotRegularFile;
    *reason = code == EISDIR ? "is a folder" : meshfile::SystemErrorText(code);
    return -1;
}

bool SourceFiles::Exists(const char* file) const {
    struct stat info;
    if (!file || stat(file, &info) != 0) return false;
    if (S_ISREG(info.st_mode)) return true;
    // A folder is merely absent; only other kinds, such as a pipe or a device, are recorded as
    // refused.
    if (!S_ISDIR(info.st_mode)) Refuse(file);
    return false;
}

Assimp::IOStream* SourceFiles::Open(const char* file, const char* mode) {
    // Any mode that could write is turned away, "r+" included; "rb" passes.
    if (!file || !mode || std::strpbrk(mode, "wa+")) return nullptr;
    std::string reason;
    const int fd = OpenSourceFile(file, &reason);
    if (fd < 0) {
        // The reason arrives only as text, so it is matched against the same call's wording;
        // OpenSourceFile must keep producing it that way.
        if (reason == meshfile::SystemErrorText(PosixRawFile::kNotRegularFile)) Refuse(file);
        return nullptr;
    }
    return new SourceStream(fd);
}

void SourceFiles::Refuse(const char* file) const {
    // Later refusals leave the first one in place.
    if (refusal.empty()) refusal = "cannot open '" + std::string(file) + "': not a regular file";
}

}  // namespace convert
