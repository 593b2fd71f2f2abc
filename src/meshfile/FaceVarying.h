// The face-varying channel pairs of a voxel (normals, texture-coordinate sets) and the check that
// a pair fits its voxel before anything reads its indices.
#pragma once

#include <cstdint>
#include <string>

#include "meshfile/FileLayout.h"

namespace meshfile {

class MeshVoxel;
class MeshChannel;

// One pair's ids and the size of one value.
struct FaceVaryingPair {
    int valueChannel;
    int cornerChannel;
    int32_t valueSize;

    static constexpr FaceVaryingPair Normals() {
        return {format::kNormalValueChannel, format::kNormalCornerChannel, format::kNormalValueElementSize};
    }
    static constexpr FaceVaryingPair UvSet(int set) {
        return {format::UvValueChannel(set), format::UvCornerChannel(set), format::kUvValueElementSize};
    }
};

// What a voxel holds of one pair, checked: `values` and `corners` are null when the voxel has
// neither channel. When `problem` is empty the pair may be read as it claims: `valueCount`
// values of the pair's size, and `faceCount` (channel 1's count) faces of three indices, each
// below `valueCount`.
struct FaceVaryingView {
    const MeshChannel* values = nullptr;
    const MeshChannel* corners = nullptr;
    uint32_t valueCount = 0;
    uint32_t faceCount = 0;
    std::string problem;  // "channel 9: ...", empty when sound or absent

    bool Present() const { return values != nullptr || corners != nullptr; }
    bool Usable() const { return problem.empty() && values != nullptr; }
    const uint8_t* ValueBytes() const;
    // The three indices of face f, f below faceCount (unaligned data is read bytewise).
    void Corners(uint32_t f, uint32_t out[3]) const;
};

// Checks `pair` in `voxel`: both channels or neither; the value channel's element size; the
// corner channel's element size and its count equal to the face channel's; all data held; every
// index below the value count. Never reads past a channel's data.
FaceVaryingView CheckFaceVarying(const MeshVoxel& voxel, const FaceVaryingPair& pair);

// A known channel id's name for listings ("vertices", "uv set 1 corners", ...); empty for others.
std::string ChannelName(int channelId);

}  // namespace meshfile
