// Hand-built .vrmesh bytes and file helpers for the tool tests.
#include "MeshBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace testmesh {

void PutU16(std::string* out, uint16_t v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutU64(std::string* out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutF32(std::string* out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(out, bits);
}

uint32_t GetU32(const std::string& bytes, std::size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return v;
}

uint64_t GetU64(const std::string& bytes, std::size_t at) {
    return uint64_t(GetU32(bytes, at)) | uint64_t(GetU32(bytes, at + 4)) << 32;
}

uint32_t Checksum(const Channel& c) {
    uint32_t s = uint32_t(c.elementSize) + uint32_t(c.numElements) + c.id + c.flags + c.extra;
    int32_t bytes = static_cast<int32_t>(uint32_t(c.elementSize) * uint32_t(c.numElements));
    if (bytes <= 0) return s;
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(bytes), c.data.size());
    std::size_t words = n / 4;
    for (std::size_t w = 0; w < words; ++w) s += GetU32(c.data, 4 * w);
    for (std::size_t b = 4 * words; b < n; ++b) s += static_cast<unsigned char>(c.data[b]);
    return s;
}

std::string Block(const std::vector<Channel>& channels) {
    std::string out;
    PutU32(&out, static_cast<uint32_t>(channels.size()));
    for (const Channel& c : channels) {
        PutU32(&out, static_cast<uint32_t>(c.elementSize));
        PutU32(&out, static_cast<uint32_t>(c.numElements));
        PutU16(&out, c.id);
        PutU16(&out, c.flags);
        PutU32(&out, c.extra);
    }
    for (const Channel& c : channels) out += c.data;
    for (const Channel& c : channels) PutU32(&out, c.checksum ? *c.checksum : Checksum(c));
    return out;
}

std::string File(const std::vector<Voxel>& voxels) {
    std::string out;
    PutU32(&out, 0x79617276);
    PutU64(&out, 0);
    std::vector<uint64_t> offsets;
    for (const Voxel& v : voxels) {
        offsets.push_back(v.offset ? *v.offset : out.size());
        out += Block(v.channels);
    }
    uint64_t table = out.size();
    for (int i = 0; i < 8; ++i) out[4 + i] = static_cast<char>((table >> (8 * i)) & 0xFF);
    PutU32(&out, static_cast<uint32_t>(voxels.size()));
    for (std::size_t i = 0; i < voxels.size(); ++i) {
        PutU64(&out, offsets[i]);
        for (float f : voxels[i].bbox) PutF32(&out, f);
        PutU32(&out, voxels[i].flags);
    }
    return out;
}

std::string FileTableFirst(const std::vector<Voxel>& voxels, std::vector<uint64_t>* blockEnds) {
    std::string out;
    PutU32(&out, 0x79617276);
    PutU64(&out, 12);
    PutU32(&out, static_cast<uint32_t>(voxels.size()));
    std::string blocks;
    uint64_t start = 12 + 4 + 36 * voxels.size();
    for (const Voxel& v : voxels) {
        PutU64(&out, v.offset ? *v.offset : start + blocks.size());
        for (float f : v.bbox) PutF32(&out, f);
        PutU32(&out, v.flags);
        blocks += Block(v.channels);
        if (blockEnds) blockEnds->push_back(start + blocks.size());
    }
    return out + blocks;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out) << "cannot write " << path;
}

TempDir::TempDir() {
    static std::atomic<int> serial{0};
    std::random_device seed;
    auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("vrmesh-test-" + std::to_string(seed()) + "-" + std::to_string(serial++));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            root = candidate.string();
            return;
        }
    }
    ADD_FAILURE() << "cannot make a temporary folder in " << base;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!root.empty()) std::filesystem::remove_all(root, ec);
}

std::string TempDir::Path(const std::string& name) const { return (std::filesystem::path(root) / name).string(); }

}  // namespace testmesh
