// Structured mutation for the .vrmesh fuzz targets. Byte mutations of small seeds keep the table
// short and sound, so faults whose cost grows with the table (entries that repeat or overlap
// blocks, counts the file cannot hold) are never reached. Most of the time this rewrites the
// input as a header, blocks (the input's own, sound geometry, or blocks nested inside each
// other's data) and a generated table with many, repeated, overlapping, unordered or impossible
// entries; otherwise it leaves the bytes to libFuzzer's own mutations.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace meshfuzz {

class Bytes {
public:
    void Raw(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void U32(uint32_t v) { Raw(&v, 4); }
    void U64(uint64_t v) { Raw(&v, 8); }
    void F32(float v) { Raw(&v, 4); }
    void Header(int32_t elementSize, int32_t numElements, uint16_t id) {
        U32(uint32_t(elementSize));
        U32(uint32_t(numElements));
        uint32_t idAndFlags = id;
        U32(idAndFlags);
        U32(0);
    }
    std::vector<uint8_t> bytes;
};

// A sound geometry block: `vertices` points and a fan of faces over them, face info and one name.
inline void GeometryBlock(Bytes& out, std::minstd_rand& rng, uint32_t vertices) {
    const uint32_t faces = vertices - 2;
    out.U32(3);
    out.Header(12, int32_t(vertices), 0);
    out.Header(12, int32_t(faces), 1);
    out.Header(12, int32_t(faces), 6);
    const float shift = float(rng() % 100);
    for (uint32_t i = 0; i < vertices; ++i) {
        out.F32(shift + float(i));
        out.F32(float(i % 7));
        out.F32(float(i % 3));
    }
    for (uint32_t i = 1; i + 1 < vertices; ++i) {
        out.U32(0);
        out.U32(i);
        out.U32(i + 1);
    }
    for (uint32_t i = 0; i < faces; ++i) {
        out.U32(1);
        out.U32(7);
        out.U32(rng() % 4);
    }
    for (int i = 0; i < 3; ++i) out.U32(0);  // checksums: the reader does not look at them
}

// `count` blocks, each a vertex channel whose data runs to the end of all of them, so every
// block's data holds the blocks after it: distinct starts that overlap.
inline std::vector<uint64_t> NestedBlocks(Bytes& out, uint32_t count, uint32_t tailVertices) {
    const uint64_t start = 12 + out.bytes.size();
    const uint64_t total = uint64_t(count) * 20 + uint64_t(tailVertices) * 12 + 4;
    std::vector<uint64_t> starts;
    for (uint32_t k = 0; k < count; ++k) {
        starts.push_back(start + uint64_t(k) * 20);
        const uint64_t dataBytes = total - uint64_t(k) * 20 - 20 - 4;
        out.U32(1);
        out.Header(12, int32_t(dataBytes / 12), 0);
    }
    for (uint32_t i = 0; i < tailVertices; ++i) {
        out.F32(float(i));
        out.F32(0);
        out.F32(1);
    }
    out.U32(0);
    return starts;
}

// Rewrites data[prefix, ...) as a mesh file (or leaves it to LLVMFuzzerMutate); the first
// `prefix` bytes belong to the target (a mode byte) and are kept. Returns the new size.
inline size_t MutateMeshFile(uint8_t* data, size_t size, size_t maxSize, unsigned seed, size_t prefix = 0) {
    std::minstd_rand rng(seed);
    if (rng() % 4 == 0 || maxSize < prefix + 200) return LLVMFuzzerMutate(data, size, maxSize);
    const size_t room = maxSize - prefix;
    const uint8_t* in = data + std::min(size, prefix);
    const size_t inSize = size - std::min(size, prefix);

    Bytes blocks;
    std::vector<uint64_t> starts;  // where blocks start
    switch (rng() % 4) {
    case 0: {  // the input's own blocks, byte-mutated
        size_t from = 0, to = inSize;
        if (inSize >= 12 && std::memcmp(in, "vray", 4) == 0) {
            uint64_t table;
            std::memcpy(&table, in + 4, 8);
            from = 12;
            to = size_t(std::clamp<uint64_t>(table, 12, inSize));
        }
        std::vector<uint8_t> own(in + from, in + to);
        own.resize(std::min(own.size() + 64, room / 2));
        own.resize(LLVMFuzzerMutate(own.data(), std::min(to - from, own.size()), own.size()));
        blocks.Raw(own.data(), own.size());
        starts.push_back(12);
        for (int i = 0; i < 3 && !own.empty(); ++i) starts.push_back(12 + rng() % own.size());
        break;
    }
    case 1:
    case 2: {  // sound geometry, from tiny to as large as half the room allows
        const int kinds = 1 + int(rng() % 4);
        for (int i = 0; i < kinds; ++i) {
            const uint32_t wanted = 3 + (rng() % 2 ? rng() % 20 : rng() % 20000);
            const size_t left = room / 2 > blocks.bytes.size() ? room / 2 - blocks.bytes.size() : 0;
            const uint32_t fits = uint32_t(std::min<size_t>(left / 40, size_t(1) << 20));
            if (fits < 3) break;
            starts.push_back(12 + blocks.bytes.size());
            GeometryBlock(blocks, rng, std::min(wanted, fits));
        }
        break;
    }
    default: {  // blocks inside each other's data
        const uint32_t count = 2 + rng() % uint32_t(std::max<size_t>(room / 60, 1));
        starts = NestedBlocks(blocks, count, 3 + rng() % 64);
        break;
    }
    }
    if (starts.empty()) starts.push_back(12);
    const uint64_t tableOffset = 12 + blocks.bytes.size();

    // The table: a few entries, or as many as the room holds.
    const size_t used = 12 + blocks.bytes.size() + 4;
    const size_t most = room > used ? (room - used) / 36 : 0;
    size_t entries = most == 0 ? 0 : (rng() % 2 ? 1 + rng() % std::min<size_t>(most, 16) : 1 + rng() % most);
    std::vector<uint64_t> offsets;
    const unsigned layout = rng() % 5;
    const size_t few = 1 + rng() % std::min<size_t>(starts.size(), 3);
    for (size_t i = 0; i < entries; ++i) {
        uint64_t offset = 0;
        switch (layout) {
        case 0: offset = starts[rng() % few]; break;                             // repeats of a few blocks
        case 1: offset = starts[i % starts.size()]; break;                       // each block in turn
        case 2: offset = starts[starts.size() - 1 - i % starts.size()]; break;   // backwards
        case 3: offset = starts[rng() % starts.size()] + rng() % 64; break;      // inside blocks
        default: offset = rng() % (tableOffset + 4 + 36 * entries + 64); break;  // anywhere, past the end too
        }
        offsets.push_back(offset);
    }
    uint32_t count = uint32_t(entries);
    switch (rng() % 12) {
    case 0: count = 0xFFFFFFFFu; break;  // far more than the file holds
    case 1: count = uint32_t(entries + 1 + rng() % 1000); break;
    case 2: count = uint32_t(rng()); break;
    default: break;
    }

    Bytes file;
    file.Raw("vray", 4);
    file.U64(rng() % 16 == 0 ? tableOffset + rng() % 8 : tableOffset);
    file.Raw(blocks.bytes.data(), blocks.bytes.size());
    file.U32(count);
    for (size_t i = 0; i < offsets.size(); ++i) {
        file.U64(offsets[i]);
        for (int k = 0; k < 3; ++k) file.F32(0);
        for (int k = 0; k < 3; ++k) file.F32(1);
        const uint32_t flagChoices[] = {1, 1, 3, 2, 0, 5};
        file.U32(flagChoices[rng() % 6]);
    }
    const size_t n = std::min(file.bytes.size(), room);
    std::memcpy(data + prefix, file.bytes.data(), n);
    return prefix + n;
}

}  // namespace meshfuzz
