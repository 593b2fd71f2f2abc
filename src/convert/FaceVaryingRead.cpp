// Face-varying pairs joined over the geometry voxels as they are read, then vertices split by corner.
#include "convert/FaceVaryingRead.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "meshfile/FaceVarying.h"
#include "meshfile/FileLayout.h"

using meshfile::CheckFaceVarying;
using meshfile::FaceVaryingPair;
using meshfile::FaceVaryingView;
using meshfile::MeshChannel;
using meshfile::MeshVoxel;

namespace convert {
namespace {

// Marks a corner without a value, an empty table slot and a vertex not yet numbered. AddVoxel
// refuses a pair whose values would need an index this high.
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// Index 0 is the normals and k is UV set k - 1, so 3 is UvSet(2). pairs_, `present` and setCount
// all use this numbering.
FaceVaryingPair PairAt(int k) { return k == 0 ? FaceVaryingPair::Normals() : FaceVaryingPair::UvSet(k - 1); }

}  // namespace

FaceVaryingJoin::FaceVaryingJoin() {
    // valueSize is in bytes and a float takes four, so a 12-byte value has 3 components.
    for (int k = 0; k < kPairs; ++k) pairs_[k].components = PairAt(k).valueSize / 4;
}

// Voxels must be added in the order their faces are appended to the mesh, since ApplyTo matches
// corners by position alone. The first problem is kept, later voxels are then ignored, and ApplyTo
// reports it.
void FaceVaryingJoin::AddVoxel(int32_t index, const MeshVoxel& voxel) {
    if (!problem_.empty()) return;
    const MeshChannel* faces = voxel.GetChannel(meshfile::format::kFaceChannel);
    const std::size_t faceCount = faces ? faces->GetElementCount(meshfile::format::kFaceElementSize) : 0;
    const std::size_t corner = corners_;
    for (int k = 0; k < kPairs; ++k) {
        const FaceVaryingView view = CheckFaceVarying(voxel, PairAt(k));
        if (!view.problem.empty()) {
            problem_ = "voxel " + std::to_string(index) + " " + view.problem;
            return;
        }
        // Nothing is recorded for the gap here: the resize for a later voxel that has the pair, or
        // the one in ApplyTo, fills it with kNone.
        if (!view.Usable()) continue;
        JoinedPair& pair = pairs_[k];
        pair.present = true;
        // A voxel's indices count from its own first value; with 100 values already joined, its
        // index 2 becomes 102.
        const std::size_t base = pair.values.size() / pair.components;
        if (base + view.valueCount > kNone) {
            problem_ = "too many values in channel " + std::to_string(PairAt(k).valueChannel);
            return;
        }
        const float* values = reinterpret_cast<const float*>(view.ValueBytes());
        if (values)
            pair.values.insert(pair.values.end(), values, values + std::size_t(view.valueCount) * pair.components);
        // Corners before this voxel's that lack the pair keep kNone.
        pair.corners.resize(corner + 3 * std::size_t(view.faceCount), kNone);
        for (uint32_t f = 0; f < view.faceCount; ++f) {
            uint32_t index[3];
            view.Corners(f, index);
            for (int c = 0; c < 3; ++c) pair.corners[corner + 3 * std::size_t(f) + c] = uint32_t(base + index[c]);
        }
    }
    // Advanced after the loop, so every pair of this voxel starts at the same corner, and advanced
    // even when the voxel has no pair, to stay in step with the mesh.
    corners_ += 3 * faceCount;
    // A voxel without faces adds no end, so each range that ApplyTo walks holds at least one face.
    if (faceCount > 0) voxelEnds_.push_back(corners_);
}

// To be called once the last voxel is added. Both failures return before anything is moved out of
// the mesh, which then stays as it was.
bool FaceVaryingJoin::ApplyTo(TriangleMesh* mesh, std::string* error) {
    if (!problem_.empty()) {
        *error = problem_;
        return false;
    }
    const std::size_t corners = mesh->indices.size();
    if (corners != corners_) {
        *error = "the face-varying pairs do not match the faces read";
        return false;
    }
    JoinedPair* const pairs = pairs_;
    std::vector<int> present;
    for (int k = 0; k < kPairs; ++k) {
        JoinedPair& pair = pairs[k];
        if (!pair.present) continue;
        present.push_back(k);
        // Corners of voxels without the pair take one zero value.
        pair.corners.resize(corners, kNone);
        // The zero is appended only if some corner needs it. With 100 UV values it becomes value
        // 100, at floats 200 and 201.
        if (std::find(pair.corners.begin(), pair.corners.end(), kNone) != pair.corners.end()) {
            const uint32_t zero = static_cast<uint32_t>(pair.values.size() / pair.components);
            pair.values.resize(pair.values.size() + pair.components, 0.0f);
            std::replace(pair.corners.begin(), pair.corners.end(), kNone, zero);
        }
    }
    if (present.empty()) return true;

    // A vertex per distinct corner key (position, then each pair's value) within each voxel (keys
    // of different voxels never meet: each has its own positions and values), numbered in order
    // of first appearance.
    TriangleMesh split;
    // Faces keep their number and order, so the material ids carry over unchanged.
    split.materialIds = std::move(mesh->materialIds);
    split.materialNames = std::move(mesh->materialNames);
    split.indices.resize(corners);
    const bool normals = pairs[0].present;
    int setCount = 0;  // a set missing before a later one stays all zeros: the set numbers stay
    // Ends as the highest set present: with only UvSet(1), k is 2, so two sets are made and the
    // first is zeros.
    for (int k = 1; k < kPairs; ++k)
        if (pairs[k].present) setCount = k;
    split.uvSets.resize(std::size_t(setCount));
    const std::size_t width = 1 + present.size();
    std::vector<uint32_t> keys, table, first, vertexOf;
    uint32_t vertices = 0;
    std::size_t begin = 0;
    for (const std::size_t end : voxelEnds_) {
        const std::size_t n = end - begin;
        keys.resize(n * width);
        for (std::size_t c = 0; c < n; ++c) {
            keys[c * width] = mesh->indices[begin + c];
            for (std::size_t p = 0; p < present.size(); ++p)
                keys[c * width + 1 + p] = pairs[present[p]].corners[begin + c];
        }
        // Each corner's first corner of the same key, through an open-addressing table.
        std::size_t slots = 16;
        while (slots < 2 * n) slots <<= 1;
        // The slot count is a power of two, so a mask can wrap the probe, and at least twice the
        // corners, so an empty slot always ends it: 30 corners take 64 slots.
        table.assign(slots, kNone);
        first.resize(n);
        for (std::size_t c = 0; c < n; ++c) {
            const uint32_t* key = &keys[c * width];
            uint64_t h = 0x9E3779B97F4A7C15ull;
            // The hash only picks where to start looking; the memcmp below decides equality, so a
            // collision costs further probes and never merges two corners.
            for (std::size_t w = 0; w < width; ++w) h = (h ^ key[w]) * 0xFF51AFD7ED558CCDull, h ^= h >> 32;
            for (std::size_t slot = h & (slots - 1);; slot = (slot + 1) & (slots - 1)) {
                if (table[slot] == kNone) {
                    table[slot] = uint32_t(c);
                    first[c] = uint32_t(c);
                    break;
                }
                // Keys hold indices, not the floats: equal values stored under two indices still
                // make two vertices.
                if (std::memcmp(&keys[std::size_t(table[slot]) * width], key, width * 4) == 0) {
                    first[c] = table[slot];
                    break;
                }
            }
        }
        vertexOf.assign(n, kNone);
        for (std::size_t local = 0; local < n; ++local) {
            const std::size_t c = begin + local;
            // Corners enter the table in ascending order, so the lead is the lowest corner of its
            // key and is numbered when the loop reaches it.
            const uint32_t lead = first[local];
            if (vertexOf[lead] == kNone) {
                vertexOf[lead] = vertices++;
                // Copied once per new vertex: a position whose corners use two different UV values
                // appears twice, and one that no corner uses is dropped.
                const float* p = &mesh->positions[3 * std::size_t(mesh->indices[c])];
                split.positions.insert(split.positions.end(), p, p + 3);
                if (normals) {
                    const float* v = &pairs[0].values[3 * std::size_t(pairs[0].corners[c])];
                    split.normals.insert(split.normals.end(), v, v + 3);
                }
                // Missing sets are filled as well, so every set keeps two floats per vertex.
                for (int k = 1; k <= setCount; ++k) {
                    MeshBuffer<float>& set = split.uvSets[std::size_t(k - 1)];
                    const float* uv =
                        pairs[k].present ? &pairs[k].values[2 * std::size_t(pairs[k].corners[c])] : nullptr;
                    set.push_back(uv ? uv[0] : 0.0f);
                    set.push_back(uv ? uv[1] : 0.0f);
                }
            }
            split.indices[c] = vertexOf[lead];
        }
        begin = end;
    }
    *mesh = std::move(split);
    return true;
}

}  // namespace convert
