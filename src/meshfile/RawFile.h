// RawFile: the one file interface the mesh file code reads and writes through.
#pragma once

#include <cstdint>

namespace meshfile {

// Every operation returns 0 on success and otherwise the system's error code (errno on POSIX,
// GetLastError on Windows), except where noted. Position and size queries return -1 on failure.
// No operation throws.
class RawFile {
public:
    // Access rights and share modes, with the Windows values, understood by every backend.
    static constexpr uint32_t kGenericRead = 0x80000000u;
    static constexpr uint32_t kGenericWrite = 0x40000000u;
    static constexpr uint32_t kShareRead = 0x1u;
    static constexpr uint32_t kShareWrite = 0x2u;
    // Disposition codes for OpenWith: anything other than these two opens an existing file only.
    static constexpr int32_t kOpenExisting = 0;
    static constexpr int32_t kOpenOrCreate = 2;
    static constexpr int32_t kCreateOrTruncate = 3;
    // Largest name a backend stores: 259 characters and the terminator.
    static constexpr int kMaxName = 260;

    virtual ~RawFile();

    virtual int32_t Open() = 0;
    virtual int32_t Close() = 0;
    // Waits until what was written reached the disk; the system call's own success indication:
    // nonzero on success.
    virtual int32_t Flush() = 0;
    // Asks the system to start writing back what was written so far, without waiting for it, so
    // that a later Flush finds little left to wait for: nonzero when asked, or where the system
    // has no such request (the default). Flush and StartWriteBack touch only the open handle:
    // another thread may call them while this one writes, though not while it closes.
    virtual int32_t StartWriteBack();
    // A partial write is not an error; compare `transferred` when it matters.
    virtual int32_t Write(const void* bytes, uint32_t count, uint32_t& transferred) = 0;
    virtual int32_t WriteString(const char* text) = 0;
    // 2-byte little-endian length, then the bytes; -1 when the prefix was not written whole.
    virtual int32_t WriteBlock(const void* bytes, uint16_t length, uint32_t& transferred);
    // 0 only when at least one byte was read; at the end of the file the result is nonzero
    // (the backend's end-of-file code) and `transferred` is 0.
    virtual int32_t Read(void* buffer, uint32_t count, uint32_t& transferred) = 0;
    // Reads a block written by WriteBlock; `buffer` must hold 65,535 bytes.
    virtual int32_t ReadBlock(void* buffer, uint16_t& length, uint32_t& transferred);
    // The distance is a signed 64-bit value given as its low and high 32 bits.
    // Moving beyond the end of the file is not an error.
    virtual int32_t SeekFromStart(uint32_t low, uint32_t high) = 0;
    virtual int32_t SeekFromCurrent(uint32_t low, uint32_t high) = 0;
    virtual int32_t SeekFromEnd(uint32_t low, uint32_t high) = 0;
    // Size of the file found by that name, -1 when none; uses no state of the object.
    virtual int64_t GetFileSizeByName(const char* name) = 0;
    virtual int64_t GetSize() = 0;
    virtual int64_t Tell() = 0;
    // 1 when Tell() >= GetSize(), else 0.
    virtual int32_t AtEnd() = 0;
    virtual int32_t GetOpenCount() = 0;

    // One span of a run of bytes read into several buffers.
    struct ReadSpan {
        void* buffer;
        uint64_t count;
    };
    // Reads consecutive bytes from the position into the spans in order, going on after short
    // transfers until every span is full, a read fails or transfers nothing; returns the bytes
    // read in all, and in `error` the result of the read that stopped short (0 when none did).
    // This one reads span by span; a backend may read them all in one call.
    virtual uint64_t ReadSpans(const ReadSpan* spans, uint32_t count, int32_t& error);
};

// Seeks to an absolute 64-bit position through SeekFromStart.
int32_t SeekTo(RawFile& file, uint64_t position);

// Reads up to `count` bytes, going on after short reads until the count is reached or a read
// fails or transfers nothing; returns the bytes read, and in `error` the result of the read that
// stopped short (0 when none did). A backend's claim of more bytes than asked is not trusted.
uint64_t ReadUpTo(RawFile& file, void* buffer, uint64_t count, int32_t& error);
// True when all `count` bytes were written (0 bytes write nothing and succeed).
bool WriteExactly(RawFile& file, const void* bytes, uint32_t count);

}  // namespace meshfile
