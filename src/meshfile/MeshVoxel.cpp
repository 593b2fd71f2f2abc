// MeshVoxel: reading and writing a channel block, lookup by id, memory accounting.
#include "meshfile/MeshVoxel.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "meshfile/BlockScan.h"
#include "meshfile/detail/ByteOrder.h"
#include "meshfile/FileLayout.h"
#include "meshfile/RawFile.h"

namespace meshfile {

using namespace detail;

namespace {

constexpr uint32_t kHeaderBytes = format::kChannelHeaderBytes;
constexpr uint32_t kChecksumBytes = format::kChecksumBytes;
// The loader's first read of a block: the count and the headers of up to eight channels; the
// data and checksums then come in one more read.
constexpr uint32_t kFirstRead = 4 + 8 * kHeaderBytes;

std::unique_ptr<uint8_t[]> AllocBytes(uint64_t count) {
    if (count > std::numeric_limits<uint32_t>::max()) return nullptr;
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(count)]);
}

}  // namespace

MeshVoxel::MeshVoxel(MeshVoxel&& other) noexcept { *this = std::move(other); }

MeshVoxel& MeshVoxel::operator=(MeshVoxel&& other) noexcept {
    if (this == &other) return *this;
    FreeChannels();
    index = other.index;
    numChannels = std::exchange(other.numChannels, 0);
    channels = std::exchange(other.channels, nullptr);
    sorted = std::exchange(other.sorted, 0);
    return *this;
}

bool MeshVoxel::AllocChannels(int32_t count) {
    FreeChannels();
    if (count <= 0) return count == 0;
    channels = new (std::nothrow) MeshChannel[size_t(count)];
    if (!channels) return false;
    numChannels = count;
    return true;
}

MeshChannel* MeshVoxel::AddChannel(uint16_t channelId, int32_t elementSize, int32_t numElements, const void* bytes,
                                   uint16_t flags, uint32_t extra) {
    if (elementSize < 0 || numElements < 0 || numChannels < 0 || numChannels == std::numeric_limits<int32_t>::max())
        return nullptr;
    const int64_t size = int64_t(elementSize) * numElements;
    if (size > std::numeric_limits<int32_t>::max() || (size > 0 && !bytes)) return nullptr;
    MeshChannel added;
    added.channelId = channelId;
    added.elementSize = elementSize;
    added.numElements = numElements;
    added.flags = flags;
    added.extra = extra;
    if (!added.SetData(bytes, uint32_t(size))) return nullptr;
    MeshChannel* grown = new (std::nothrow) MeshChannel[size_t(numChannels) + 1];
    if (!grown) return nullptr;
    for (int32_t i = 0; i < numChannels; ++i) grown[i] = std::move(channels[i]);
    grown[numChannels] = std::move(added);
    delete[] channels;
    channels = grown;
    ++numChannels;
    sorted = 0;
    return &channels[numChannels - 1];
}

void MeshVoxel::ReadChannels(RawFile& file, int64_t bytesLeft, const std::vector<uint16_t>* only) {
    FreeChannels();
    const bool bounded = bytesLeft >= 0;
    // Within known bounds the first read takes the count and the usual headers; without them it
    // takes only the count, so that nothing past the block is read.
    BlockScan scan;
    ReadBlockHead(file, bounded ? uint64_t(bytesLeft) : std::numeric_limits<uint64_t>::max(), bounded ? kFirstRead : 4,
                  scan);
    // A header area that cannot be whole (by the bytes left, or as read) drops the voxel's
    // channels: a partly read header must never size anything.
    const bool headersWhole = scan.damage == BlockDamage::None || scan.damage == BlockDamage::ChecksumsCutShort;
    const int32_t count = scan.declaredCount;
    if (!headersWhole || count <= 0 || !AllocChannels(count)) return;
    for (int32_t i = 0; i < count; ++i) {
        const StoredChannel& h = scan.channels[size_t(i)];
        MeshChannel& c = channels[i];
        c.elementSize = h.elementSize;
        c.numElements = h.numElements;
        c.channelId = h.channelId;
        c.flags = h.flags;
        c.extra = h.extra;
    }
    uint64_t left = bounded ? uint64_t(bytesLeft) - scan.HeadEnd() : 0;

    // The bytes the head read took past the headers come first, then the file. Whole headers
    // mean the head holds at least them.
    assert(scan.head && scan.headBytes >= scan.HeadEnd());
    const uint8_t* ahead = scan.head.get() + scan.HeadEnd();
    uint64_t aheadBytes = scan.headBytes - scan.HeadEnd();
    auto take = [&](uint8_t* to, uint64_t wanted) {
        const uint64_t n = std::min(wanted, aheadBytes);
        if (to && n) std::memcpy(to, ahead, size_t(n));
        ahead += n;
        aheadBytes -= n;
        return n;
    };

    // Each channel's data straight into its buffer, and then the checksums, in one read of
    // consecutive spans. Data that is cut short is dropped, and nothing after it can be in place;
    // data that cannot be allocated is skipped over so that the channels after it still load.
    std::vector<RawFile::ReadSpan> spans;
    std::vector<int32_t> spanChannel;  // the channel each span fills, -1 for the checksums
    try {
        spans.reserve(size_t(count) + 1);
        spanChannel.reserve(size_t(count) + 1);
    } catch (const std::bad_alloc&) {
        FreeChannels();  // as when the channel array cannot be allocated
        return;
    }
    std::unique_ptr<uint8_t[]> sums;
    uint64_t held = 0;  // checksum bytes held
    // Reads the spans gathered; false when their data did not all arrive. The checksums' span may
    // come short at the end of the file: those read whole are kept.
    auto readSpans = [&]() {
        int32_t error = 0;
        uint64_t got = spans.empty() ? 0 : file.ReadSpans(spans.data(), uint32_t(spans.size()), error);
        bool whole = true;
        for (size_t k = 0; k < spans.size(); ++k) {
            const uint64_t arrived = std::min(got, spans[k].count);
            got -= arrived;
            if (spanChannel[k] < 0) {
                if (whole) held += arrived;
            } else if (!whole || arrived < spans[k].count) {
                channels[spanChannel[k]].FreeData();
                whole = false;
            }
        }
        spans.clear();
        spanChannel.clear();
        return whole;
    };
    // Data passed over (not wanted, or not allocated) is sought past once, before the next read.
    uint64_t skip = 0;
    auto skipNow = [&]() {
        const bool sought = skip == 0 || file.SeekFromCurrent(uint32_t(skip), uint32_t(skip >> 32)) == 0;
        skip = 0;
        return sought;
    };
    bool inPlace = true;
    for (int32_t i = 0; i < count && inPlace; ++i) {
        MeshChannel& c = channels[i];
        const uint32_t bytes = c.GetByteCount();
        if (bytes == 0) continue;
        if (bounded && bytes > left) {
            inPlace = false;
            break;
        }
        if (!only || std::find(only->begin(), only->end(), c.channelId) != only->end()) c.AllocData();
        uint8_t* to = static_cast<uint8_t*>(c.GetData());
        const uint64_t taken = take(to, bytes);
        if (!to) {
            inPlace = readSpans();
            skip += bytes - taken;
        } else if (!(inPlace = skipNow())) {
            c.FreeData();
        } else if (taken < bytes) {
            spans.push_back({to + taken, bytes - taken});
            spanChannel.push_back(i);
        }
        if (bounded) left -= bytes;
    }
    if (inPlace) inPlace = skipNow();
    if (inPlace) {
        const uint64_t sumBytes = uint64_t(count) * kChecksumBytes;
        const uint32_t wanted = uint32_t(bounded ? std::min(sumBytes, left - left % 4) : sumBytes);
        sums = AllocBytes(wanted);
        if (sums && wanted > 0) {
            held = take(sums.get(), wanted);
            if (held < wanted) {
                spans.push_back({sums.get() + held, wanted - held});
                spanChannel.push_back(-1);
            }
        }
    }
    readSpans();
    for (uint32_t i = 0; sums && i < held / kChecksumBytes; ++i) {
        channels[i].storedChecksum = LoadU32(sums.get() + i * kChecksumBytes);
        channels[i].hasStoredChecksum = true;
    }
    SortChannels();
}

int32_t MeshVoxel::WriteChannels(RawFile& file) const {
    if (numChannels < 0 || (numChannels > 0 && !channels)) return 0;
    // Check every channel before writing anything: a block is written whole or not at all.
    for (int32_t i = 0; i < numChannels; ++i) {
        const MeshChannel& c = channels[i];
        const uint32_t bytes = c.GetByteCount();
        if (bytes > 0 && (!c.GetData() || c.GetDataSize() < bytes)) return 0;
    }
    const uint64_t headerBytes = 4 + uint64_t(numChannels) * kHeaderBytes;
    std::unique_ptr<uint8_t[]> buffer =
        AllocBytes(std::max<uint64_t>(headerBytes, uint64_t(numChannels) * kChecksumBytes));
    if (!buffer) return 0;
    uint8_t* p = StoreU32(buffer.get(), uint32_t(numChannels));
    for (int32_t i = 0; i < numChannels; ++i) {
        const MeshChannel& c = channels[i];
        p = StoreU32(p, uint32_t(c.elementSize));
        p = StoreU32(p, uint32_t(c.numElements));
        p = StoreU16(p, c.channelId);
        p = StoreU16(p, c.flags);
        p = StoreU32(p, c.extra);
    }
    bool ok = WriteExactly(file, buffer.get(), uint32_t(headerBytes));
    for (int32_t i = 0; i < numChannels && ok; ++i)
        ok = WriteExactly(file, channels[i].GetData(), channels[i].GetByteCount());
    if (!ok) return 0;
    p = buffer.get();
    for (int32_t i = 0; i < numChannels; ++i) p = StoreU32(p, channels[i].Checksum());
    return WriteExactly(file, buffer.get(), uint32_t(numChannels) * kChecksumBytes) ? 1 : 0;
}

void MeshVoxel::SortChannels() {
    if (numChannels > 1 && channels)
        std::sort(channels, channels + numChannels,
                  [](const MeshChannel& a, const MeshChannel& b) { return a.channelId < b.channelId; });
    sorted = 1;
}

const MeshChannel* MeshVoxel::GetChannel(int32_t id) const {
    if (numChannels <= 0 || !channels) return nullptr;
    if (sorted) {
        int32_t lo = -1, hi = numChannels;
        while (hi - lo > 1) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (id < int32_t(channels[mid].channelId)) hi = mid;
            else lo = mid;
        }
        return lo >= 0 && int32_t(channels[lo].channelId) == id ? &channels[lo] : nullptr;
    }
    for (int32_t i = 0; i < numChannels; ++i)
        if (int32_t(channels[i].channelId) == id) return &channels[i];
    return nullptr;
}

MeshChannel* MeshVoxel::GetChannel(int32_t id) { return const_cast<MeshChannel*>(std::as_const(*this).GetChannel(id)); }

uint64_t MeshVoxel::GetMemUsage() const {
    uint64_t usage = 32;
    for (int32_t i = 0; i < numChannels && channels; ++i) usage += 20 + channels[i].GetDataSize();
    return usage;
}

void MeshVoxel::FreeChannels() {
    delete[] channels;
    channels = nullptr;
    numChannels = 0;
    sorted = 0;
}

}  // namespace meshfile
