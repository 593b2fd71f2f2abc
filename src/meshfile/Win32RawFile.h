// Win32RawFile: RawFile over the Windows file API (built on Windows only).
#pragma once

#include "meshfile/RawFile.h"

namespace meshfile {

class Win32RawFile : public RawFile {
public:
    Win32RawFile();
    // Closes a handle still open, so that neither it nor its sharing outlive the object.
    ~Win32RawFile() override;

    int32_t Open() override;
    int32_t Close() override;
    int32_t Flush() override;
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

    // Stores the name (ERROR_FILENAME_EXCED_RANGE for 260 characters or more, nothing stored)
    // and the three values, then opens. dispositionCode: kOpenOrCreate gives OPEN_ALWAYS,
    // kCreateOrTruncate CREATE_ALWAYS, anything else OPEN_EXISTING.
    int32_t OpenWith(const char* name, uint32_t access, uint32_t share, int32_t dispositionCode);
    // Read and write access, read sharing; mode bit 0 set appends (OPEN_ALWAYS, then to the end),
    // clear creates or truncates (CREATE_ALWAYS).
    int32_t OpenForWriting(const char* name, int32_t mode);

    const char* GetFileName() const { return fileName; }

    static constexpr int32_t kEndOfFile = 38;         // ERROR_HANDLE_EOF
    static constexpr int32_t kNameTooLong = 206;      // ERROR_FILENAME_EXCED_RANGE
    static constexpr int32_t kSharingViolation = 32;  // ERROR_SHARING_VIOLATION
    // Code an open returns for a handle that is not a disk file (a pipe, a console, a device such
    // as NUL): bit 29 marks an application's own code, so no system code has this value.
    static constexpr int32_t kNotRegularFile = 0x20000001;

private:
    int32_t openCount;
    char fileName[kMaxName];
    uint32_t desiredAccess;
    uint32_t shareMode;
    int32_t dispositionCode;
    void* handle;  // 0 when no file is open
};

}  // namespace meshfile
