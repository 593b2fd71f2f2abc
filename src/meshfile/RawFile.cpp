// RawFile's operations built on Write and Read: length-prefixed blocks, exact reads and writes.
#include "meshfile/RawFile.h"

#include <algorithm>
#include <cassert>

namespace meshfile {

RawFile::~RawFile() = default;

int32_t RawFile::StartWriteBack() { return 1; }

int32_t RawFile::WriteBlock(const void* bytes, uint16_t length, uint32_t& transferred) {
    const uint8_t prefix[2] = {uint8_t(length & 0xFF), uint8_t(length >> 8)};
    int32_t result = Write(prefix, 2, transferred);
    if (result != 0) return result;
    if (transferred != 2) return -1;
    if (length == 0) return 0;
    result = Write(bytes, length, transferred);
    transferred += 2;
    return result;
}

int32_t RawFile::ReadBlock(void* buffer, uint16_t& length, uint32_t& transferred) {
    length = 0;
    uint8_t prefix[2] = {0, 0};
    int32_t result = Read(prefix, 2, transferred);
    if (result != 0) return result;
    if (transferred != 2) return -1;
    const uint16_t value = uint16_t(prefix[0] | (prefix[1] << 8));
    if (value == 0) return 0;
    result = Read(buffer, value, transferred);
    transferred += 2;
    length = value;
    return result;
}

uint64_t RawFile::ReadSpans(const ReadSpan* spans, uint32_t count, int32_t& error) {
    assert(spans || count == 0);
    uint64_t total = 0;
    error = 0;
    for (uint32_t i = 0; i < count && error == 0; ++i) {
        const uint64_t got = ReadUpTo(*this, spans[i].buffer, spans[i].count, error);
        total += got;
        if (got < spans[i].count && error == 0) break;
    }
    return total;
}

int32_t SeekTo(RawFile& file, uint64_t position) {
    return file.SeekFromStart(uint32_t(position), uint32_t(position >> 32));
}

uint64_t ReadUpTo(RawFile& file, void* buffer, uint64_t count, int32_t& error) {
    // Largest single read: well inside the 32-bit count a backend takes.
    constexpr uint64_t kBytesPerRead = uint64_t(1) << 30;
    assert(buffer || count == 0);
    uint8_t* to = static_cast<uint8_t*>(buffer);
    uint64_t total = 0;
    error = 0;
    while (total < count) {
        const uint32_t ask = uint32_t(std::min(count - total, kBytesPerRead));
        uint32_t transferred = 0;
        const int32_t result = file.Read(to + total, ask, transferred);
        total += std::min(transferred, ask);
        if (result != 0 || transferred == 0) {
            error = result;
            break;
        }
    }
    return total;
}

bool WriteExactly(RawFile& file, const void* bytes, uint32_t count) {
    if (count == 0) return true;
    assert(bytes);
    uint32_t transferred = 0;
    return file.Write(bytes, count, transferred) == 0 && transferred == count;
}

}  // namespace meshfile
