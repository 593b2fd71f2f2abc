// PosixRawFile: RawFile over POSIX file descriptors, with Windows-style read sharing.
#pragma once

#include "meshfile/RawFile.h"

namespace meshfile {

// Sharing follows the Windows share modes through open-file-description locks (F_OFD_SETLK) on
// the whole file: an object opened with write access takes an exclusive lock; one opened for
// reading only, without kShareWrite, takes a shared lock. A lock held elsewhere fails the open
// with kSharingViolation before anything is truncated. On a file system that has no locks the
// file is opened without them.
class PosixRawFile : public RawFile {
public:
    PosixRawFile();
    // Closes a descriptor still open, so that neither it nor its lock outlive the object.
    ~PosixRawFile() override;

    int32_t Open() override;
    int32_t Close() override;
    int32_t Flush() override;
    // sync_file_range(SYNC_FILE_RANGE_WRITE) over the whole file where the system has it.
    int32_t StartWriteBack() override;
    int32_t Write(const void* bytes, uint32_t count, uint32_t& transferred) override;
    int32_t WriteString(const char* text) override;
    int32_t Read(void* buffer, uint32_t count, uint32_t& transferred) override;
    int32_t SeekFromStart(uint32_t low, uint32_t high) override;
    int32_t SeekFromCurrent(uint32_t low, uint32_t high) override;
    int32_t SeekFromEnd(uint32_t low, uint32_t high) override;
    int64_t GetFileSizeByName(const char* name) override;
    int64_t GetSize() override;
    int64_t Tell() override;
    int32_t AtEnd() override;
    int32_t GetOpenCount() override;
    // All spans in as few readv calls as the system allows.
    uint64_t ReadSpans(const ReadSpan* spans, uint32_t count, int32_t& error) override;

    // Stores the name (ENAMETOOLONG for 260 characters or more, nothing stored) and the three
    // values, then opens. dispositionCode: kOpenOrCreate, kCreateOrTruncate, else existing only.
    int32_t OpenWith(const char* name, uint32_t access, uint32_t share, int32_t dispositionCode);
    // Creates the file for writing, read sharing; mode bit 0 set appends, clear truncates (only
    // after the exclusive lock is held, so a file a reader holds is left untouched).
    int32_t OpenForWriting(const char* name, int32_t mode);

    const char* GetFileName() const { return fileName; }

    // The open every PosixRawFile makes: `name` opened with `flags` (O_CLOEXEC added) without
    // waiting on a named pipe or a device, and the descriptor kept only when fstat finds a regular
    // file, with blocking reads back. Else -1 and in `code` errno, EISDIR or kNotRegularFile. No
    // limit on the name's length.
    static int OpenRegular(const char* name, int flags, int32_t& code);

    // Code Read returns at the end of the file.
    static constexpr int32_t kEndOfFile = 61;    // ENODATA
    static constexpr int32_t kNameTooLong = 36;  // ENAMETOOLONG
    // Code an open returns when another open's sharing excludes it.
    static constexpr int32_t kSharingViolation = 11;  // EWOULDBLOCK
    // Code an open returns for a name that is not a regular file (a pipe, a device, a socket):
    // no errno says that, so it lies outside their range.
    static constexpr int32_t kNotRegularFile = 0x20000001;

private:
    int32_t OpenDescriptor(int flags, bool truncateAfterLock, bool append);

    int32_t openCount;
    char fileName[kMaxName];
    uint32_t desiredAccess;
    uint32_t shareMode;
    int32_t dispositionCode;
    int handle;  // -1 when no file is open
};

}  // namespace meshfile
