// Win32RawFile: the RawFile operations on a Windows file handle.
#include "meshfile/Win32RawFile.h"

#include <windows.h>

#include <cstring>

namespace meshfile {

static_assert(Win32RawFile::kEndOfFile == ERROR_HANDLE_EOF);
static_assert(Win32RawFile::kNameTooLong == ERROR_FILENAME_EXCED_RANGE);
static_assert(Win32RawFile::kSharingViolation == ERROR_SHARING_VIOLATION);

namespace {

bool StoreName(char (&field)[RawFile::kMaxName], const char* name) {
    const size_t length = strnlen(name, RawFile::kMaxName);
    if (length >= size_t(RawFile::kMaxName)) return false;
    std::memcpy(field, name, length + 1);
    return true;
}

HANDLE AsHandle(void* h) { return static_cast<HANDLE>(h); }

// SetFilePointer's failure test: the all-ones low word is a valid position unless an error
// was recorded.
int32_t SeekHandle(void* h, uint32_t low, uint32_t high, DWORD method) {
    if (!h) return ERROR_INVALID_HANDLE;
    LONG highWord = LONG(high);
    SetLastError(0);
    const DWORD result = SetFilePointer(AsHandle(h), LONG(low), &highWord, method);
    if (result == INVALID_SET_FILE_POINTER) {
        const DWORD code = GetLastError();
        if (code != 0) return int32_t(code);
    }
    return 0;
}

}  // namespace

Win32RawFile::Win32RawFile()
    : openCount(0), fileName{}, desiredAccess(0), shareMode(0), dispositionCode(0), handle(nullptr) {}

Win32RawFile::~Win32RawFile() {
    if (handle) CloseHandle(AsHandle(handle));
}

int32_t Win32RawFile::Open() {
    if (handle) return ERROR_BUSY;
    DWORD disposition = OPEN_EXISTING;
    if (dispositionCode == kOpenOrCreate) disposition = OPEN_ALWAYS;
    else if (dispositionCode == kCreateOrTruncate) disposition = CREATE_ALWAYS;
    HANDLE h = CreateFileA(fileName, desiredAccess, shareMode, nullptr, disposition, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        handle = nullptr;
        return int32_t(GetLastError());
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return kNotRegularFile;
    }
    handle = h;
    ++openCount;
    return 0;
}

int32_t Win32RawFile::OpenWith(const char* name, uint32_t access, uint32_t share, int32_t disposition) {
    if (!name) return ERROR_INVALID_PARAMETER;
    if (handle) return ERROR_BUSY;
    if (!StoreName(fileName, name)) return kNameTooLong;
    desiredAccess = access;
    shareMode = share;
    dispositionCode = disposition;
    return Open();
}

int32_t Win32RawFile::OpenForWriting(const char* name, int32_t mode) {
    if (!name) return ERROR_INVALID_PARAMETER;
    if (handle) return ERROR_BUSY;
    if (!StoreName(fileName, name)) return kNameTooLong;
    const bool append = mode & 1;
    desiredAccess = GENERIC_READ | GENERIC_WRITE;
    shareMode = FILE_SHARE_READ;
    dispositionCode = append ? kOpenOrCreate : kCreateOrTruncate;
    // CREATE_ALWAYS truncates only once the share check has passed, so a file a reader holds is
    // left untouched.
    HANDLE h =
        CreateFileA(fileName, desiredAccess, shareMode, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return int32_t(GetLastError());
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return kNotRegularFile;
    }
    if (append) SetFilePointer(h, 0, nullptr, FILE_END);
    handle = h;
    ++openCount;
    return 0;
}

int32_t Win32RawFile::Close() {
    if (!handle) return ERROR_INVALID_HANDLE;
    if (!CloseHandle(AsHandle(handle))) return int32_t(GetLastError());
    handle = nullptr;
    --openCount;
    return 0;
}

int32_t Win32RawFile::Flush() {
    if (!handle) return 0;
    return FlushFileBuffers(AsHandle(handle)) ? 1 : 0;
}

int32_t Win32RawFile::Write(const void* bytes, uint32_t count, uint32_t& transferred) {
    transferred = 0;
    if (!handle) return ERROR_INVALID_HANDLE;
    DWORD written = 0;
    const BOOL ok = WriteFile(AsHandle(handle), bytes, count, &written, nullptr);
    transferred = written;
    return ok ? 0 : int32_t(GetLastError());
}

int32_t Win32RawFile::WriteString(const char* text) {
    if (!text) return ERROR_INVALID_PARAMETER;
    uint32_t transferred = 0;
    return Write(text, uint32_t(std::strlen(text)), transferred);
}

int32_t Win32RawFile::Read(void* buffer, uint32_t count, uint32_t& transferred) {
    transferred = 0;
    if (!handle) return ERROR_INVALID_HANDLE;
    DWORD got = 0;
    const BOOL ok = ReadFile(AsHandle(handle), buffer, count, &got, nullptr);
    transferred = got;
    if (ok && got > 0) return 0;
    if (!ok) {
        const DWORD code = GetLastError();
        return code != 0 ? int32_t(code) : kEndOfFile;
    }
    // A successful read of nothing is the end of the file: say so rather than pass on whatever
    // error the thread last recorded, which may be 0.
    return kEndOfFile;
}

int32_t Win32RawFile::SeekFromStart(uint32_t low, uint32_t high) { return SeekHandle(handle, low, high, FILE_BEGIN); }

int32_t Win32RawFile::SeekFromCurrent(uint32_t low, uint32_t high) {
    return SeekHandle(handle, low, high, FILE_CURRENT);
}

int32_t Win32RawFile::SeekFromEnd(uint32_t low, uint32_t high) { return SeekHandle(handle, low, high, FILE_END); }

int64_t Win32RawFile::GetFileSizeByName(const char* name) {
    if (!name || strnlen(name, kMaxName) >= size_t(kMaxName)) return -1;
    WIN32_FIND_DATAA findData;
    HANDLE search = FindFirstFileA(name, &findData);
    if (search == INVALID_HANDLE_VALUE) return -1;
    FindClose(search);
    return int64_t((uint64_t(findData.nFileSizeHigh) << 32) | findData.nFileSizeLow);
}

int64_t Win32RawFile::GetSize() {
    if (!handle) return -1;
    DWORD high = 0;
    SetLastError(0);
    const DWORD low = GetFileSize(AsHandle(handle), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != 0) return -1;
    return int64_t((uint64_t(high) << 32) | low);
}

int64_t Win32RawFile::Tell() {
    if (!handle) return -1;
    LONG high = 0;
    SetLastError(0);
    const DWORD low = SetFilePointer(AsHandle(handle), 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != 0) return -1;
    return int64_t((uint64_t(uint32_t(high)) << 32) | low);
}

int32_t Win32RawFile::AtEnd() { return Tell() >= GetSize() ? 1 : 0; }

int32_t Win32RawFile::GetOpenCount() { return openCount; }

}  // namespace meshfile
