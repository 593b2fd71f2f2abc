// MemoryRawFile: a RawFile over bytes in memory; FaultRawFile fails its n-th operation.
#pragma once

#include <cstdint>
#include <vector>

#include "meshfile/RawFile.h"

class MemoryRawFile : public meshfile::RawFile {
public:
    static constexpr int32_t kEndOfFile = 38;
    static constexpr int32_t kNotOpen = 6;

    MemoryRawFile() = default;
    explicit MemoryRawFile(std::vector<uint8_t> contents, bool open = true)
        : bytes(std::move(contents)), isOpen(open), openCount(open ? 1 : 0) {}

    int32_t Open() override;
    int32_t Close() override;
    int32_t Flush() override { return isOpen ? 1 : 0; }
    int32_t Write(const void* data, uint32_t count, uint32_t& transferred) override;
    int32_t WriteString(const char* text) override;
    int32_t Read(void* buffer, uint32_t count, uint32_t& transferred) override;
    int32_t SeekFromStart(uint32_t low, uint32_t high) override;
    int32_t SeekFromCurrent(uint32_t low, uint32_t high) override;
    int32_t SeekFromEnd(uint32_t low, uint32_t high) override;
    int64_t GetFileSizeByName(const char*) override { return -1; }
    int64_t GetSize() override { return isOpen ? int64_t(bytes.size()) : -1; }
    int64_t Tell() override { return isOpen ? int64_t(position) : -1; }
    int32_t AtEnd() override { return Tell() >= GetSize() ? 1 : 0; }
    int32_t GetOpenCount() override { return openCount; }
    // All spans in one call, as a backend with vectored reads does.
    uint64_t ReadSpans(const ReadSpan* spans, uint32_t count, int32_t& error) override;

    std::vector<uint8_t> bytes;
    uint64_t position = 0;
    bool isOpen = false;
    int32_t openCount = 0;
    // Read calls made, and bytes they transferred.
    int reads = 0;
    uint64_t bytesRead = 0;

protected:
    int32_t Seek(int64_t base, uint32_t low, uint32_t high);
};

// Fails the `failAt`-th (from 1) call of Read, Write, a seek or Tell with an I/O error; with
// `shortTransfer` a failing Read or Write first moves half of the bytes. 0 never fails.
class FaultRawFile : public MemoryRawFile {
public:
    static constexpr int32_t kInjected = 5;
    using MemoryRawFile::MemoryRawFile;

    int32_t Write(const void* data, uint32_t count, uint32_t& transferred) override;
    int32_t Read(void* buffer, uint32_t count, uint32_t& transferred) override;
    // One call: with shortTransfer half of the bytes arrive before the failure.
    uint64_t ReadSpans(const ReadSpan* spans, uint32_t count, int32_t& error) override;
    int32_t SeekFromStart(uint32_t low, uint32_t high) override;
    int32_t SeekFromCurrent(uint32_t low, uint32_t high) override;
    int32_t SeekFromEnd(uint32_t low, uint32_t high) override;
    int64_t Tell() override;

    int failAt = 0;
    bool shortTransfer = false;
    int calls = 0;
    bool failed = false;

private:
    bool Fails() {
        ++calls;
        if (failAt != 0 && calls == failAt) failed = true;
        return failAt != 0 && calls == failAt;
    }
};
