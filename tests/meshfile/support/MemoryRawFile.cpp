// MemoryRawFile and FaultRawFile.
#include "MemoryRawFile.h"

#include <algorithm>
#include <cstring>

int32_t MemoryRawFile::Open() {
    if (isOpen) return kNotOpen;
    isOpen = true;
    ++openCount;
    position = 0;
    return 0;
}

int32_t MemoryRawFile::Close() {
    if (!isOpen) return kNotOpen;
    isOpen = false;
    --openCount;
    return 0;
}

int32_t MemoryRawFile::Write(const void* data, uint32_t count, uint32_t& transferred) {
    transferred = 0;
    if (!isOpen) return kNotOpen;
    if (position + count > bytes.size()) bytes.resize(position + count);
    if (count) std::memcpy(bytes.data() + position, data, count);
    position += count;
    transferred = count;
    return 0;
}

int32_t MemoryRawFile::WriteString(const char* text) {
    uint32_t transferred = 0;
    return Write(text, uint32_t(std::strlen(text)), transferred);
}

int32_t MemoryRawFile::Read(void* buffer, uint32_t count, uint32_t& transferred) {
    transferred = 0;
    if (!isOpen) return kNotOpen;
    ++reads;
    if (position >= bytes.size()) return kEndOfFile;
    const uint64_t n = std::min<uint64_t>(count, bytes.size() - position);
    if (n) std::memcpy(buffer, bytes.data() + position, n);
    position += n;
    transferred = uint32_t(n);
    bytesRead += n;
    return n > 0 ? 0 : kEndOfFile;
}

uint64_t MemoryRawFile::ReadSpans(const ReadSpan* spans, uint32_t count, int32_t& error) {
    error = 0;
    if (!isOpen) {
        error = kNotOpen;
        return 0;
    }
    ++reads;
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t n = position >= bytes.size() ? 0 : std::min<uint64_t>(spans[i].count, bytes.size() - position);
        if (n) std::memcpy(spans[i].buffer, bytes.data() + position, n);
        position += n;
        total += n;
        if (n < spans[i].count) {
            error = kEndOfFile;
            break;
        }
    }
    bytesRead += total;
    return total;
}

int32_t MemoryRawFile::Seek(int64_t base, uint32_t low, uint32_t high) {
    if (!isOpen) return kNotOpen;
    const int64_t distance = int64_t((uint64_t(high) << 32) | low);
    const int64_t target = base + distance;
    if (target < 0 || (distance > 0 && target < base)) return 22;
    position = uint64_t(target);
    return 0;
}

int32_t MemoryRawFile::SeekFromStart(uint32_t low, uint32_t high) { return Seek(0, low, high); }
int32_t MemoryRawFile::SeekFromCurrent(uint32_t low, uint32_t high) { return Seek(int64_t(position), low, high); }
int32_t MemoryRawFile::SeekFromEnd(uint32_t low, uint32_t high) { return Seek(int64_t(bytes.size()), low, high); }

int32_t FaultRawFile::Write(const void* data, uint32_t count, uint32_t& transferred) {
    if (!Fails()) return MemoryRawFile::Write(data, count, transferred);
    transferred = 0;
    if (shortTransfer && count > 1) MemoryRawFile::Write(data, count / 2, transferred);
    return kInjected;
}

int32_t FaultRawFile::Read(void* buffer, uint32_t count, uint32_t& transferred) {
    if (!Fails()) return MemoryRawFile::Read(buffer, count, transferred);
    transferred = 0;
    if (shortTransfer && count > 1) {
        // Half the bytes arrive, the rest of the buffer is garbage the reader must not show.
        std::memset(buffer, 0xCD, count);
        MemoryRawFile::Read(buffer, count / 2, transferred);
    }
    return kInjected;
}

uint64_t FaultRawFile::ReadSpans(const ReadSpan* spans, uint32_t count, int32_t& error) {
    if (!Fails()) return MemoryRawFile::ReadSpans(spans, count, error);
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) total += spans[i].count;
    uint64_t moved = 0;
    if (shortTransfer && total > 1) {
        // Half the bytes arrive, the rest of the buffers is garbage the reader must not show.
        for (uint32_t i = 0; i < count; ++i) std::memset(spans[i].buffer, 0xCD, size_t(spans[i].count));
        std::vector<ReadSpan> half;
        for (uint32_t i = 0; i < count && moved < total / 2; ++i) {
            const uint64_t n = std::min<uint64_t>(spans[i].count, total / 2 - moved);
            half.push_back({spans[i].buffer, n});
            moved += n;
        }
        int32_t ignored = 0;
        moved = MemoryRawFile::ReadSpans(half.data(), uint32_t(half.size()), ignored);
    }
    error = kInjected;
    return moved;
}

int32_t FaultRawFile::SeekFromStart(uint32_t low, uint32_t high) {
    return Fails() ? kInjected : MemoryRawFile::SeekFromStart(low, high);
}
int32_t FaultRawFile::SeekFromCurrent(uint32_t low, uint32_t high) {
    return Fails() ? kInjected : MemoryRawFile::SeekFromCurrent(low, high);
}
int32_t FaultRawFile::SeekFromEnd(uint32_t low, uint32_t high) {
    return Fails() ? kInjected : MemoryRawFile::SeekFromEnd(low, high);
}
int64_t FaultRawFile::Tell() { return Fails() ? -1 : MemoryRawFile::Tell(); }
