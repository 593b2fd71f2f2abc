// Face-varying pairs: the fit check shared by every reader of normals and texture coordinates.
#include "meshfile/FaceVarying.h"

#include <cstring>

#include "meshfile/MeshVoxel.h"

namespace meshfile {

namespace {

using namespace format;

std::string ChannelText(int id) { return "channel " + std::to_string(id) + ": "; }

}  // namespace

const uint8_t* FaceVaryingView::ValueBytes() const {
    return values ? static_cast<const uint8_t*>(values->GetData()) : nullptr;
}

void FaceVaryingView::Corners(uint32_t f, uint32_t out[3]) const {
    std::memcpy(out, static_cast<const uint8_t*>(corners->GetData()) + std::size_t(f) * kCornerElementSize,
                kCornerElementSize);
}

FaceVaryingView CheckFaceVarying(const MeshVoxel& voxel, const FaceVaryingPair& pair) {
    FaceVaryingView view;
    view.values = voxel.GetChannel(pair.valueChannel);
    view.corners = voxel.GetChannel(pair.cornerChannel);
    if (!view.Present()) return view;
    const MeshChannel* faces = voxel.GetChannel(kFaceChannel);
    const int64_t faceCount = faces ? faces->numElements : 0;
    if (!view.values) {
        view.problem = ChannelText(pair.cornerChannel) + "corners without their values (channel " +
                       std::to_string(pair.valueChannel) + ")";
    } else if (!view.corners) {
        view.problem = ChannelText(pair.valueChannel) + "values without their corners (channel " +
                       std::to_string(pair.cornerChannel) + ")";
    } else if (view.values->elementSize != pair.valueSize) {
        view.problem = ChannelText(pair.valueChannel) + "element size " + std::to_string(view.values->elementSize) +
                       ", expected " + std::to_string(pair.valueSize);
    } else if (view.corners->elementSize != kCornerElementSize) {
        view.problem = ChannelText(pair.cornerChannel) + "element size " + std::to_string(view.corners->elementSize) +
                       ", expected " + std::to_string(kCornerElementSize);
    } else if (view.values->numElements < 0) {
        view.problem =
            ChannelText(pair.valueChannel) + "negative value count " + std::to_string(view.values->numElements);
    } else if (view.corners->numElements != faceCount) {
        view.problem = ChannelText(pair.cornerChannel) + std::to_string(view.corners->numElements) +
                       " faces, channel 1 has " + std::to_string(faceCount);
    } else if (!view.values->IsComplete()) {
        view.problem = ChannelText(pair.valueChannel) + "data incomplete";
    } else if (!view.corners->IsComplete()) {
        view.problem = ChannelText(pair.cornerChannel) + "data incomplete";
    }
    if (!view.problem.empty()) return view;
    view.valueCount = view.values->GetElementCount(static_cast<uint32_t>(pair.valueSize));
    view.faceCount = view.corners->GetElementCount(kCornerElementSize);
    for (uint32_t f = 0; f < view.faceCount; ++f) {
        uint32_t corner[3];
        view.Corners(f, corner);
        for (int c = 0; c < 3; ++c) {
            if (corner[c] < view.valueCount) continue;
            view.problem = ChannelText(pair.cornerChannel) + "face " + std::to_string(f) + " refers to value " +
                           std::to_string(corner[c]) + " of " + std::to_string(view.valueCount) + " (channel " +
                           std::to_string(pair.valueChannel) + ")";
            return view;
        }
    }
    return view;
}

std::string ChannelName(int id) {
    switch (id) {
    case kVertexChannel: return "vertices";
    case kFaceChannel: return "faces";
    case kFaceInfoChannel: return "face info";
    case kMaterialNameChannel: return "material names";
    case kNormalValueChannel: return "normals";
    case kNormalCornerChannel: return "normal corners";
    default: break;
    }
    if (id >= kUvValueChannel && id < UvValueChannel(kMaxUvSets)) {
        const int set = (id - kUvValueChannel) / 2;
        return "uv set " + std::to_string(set) + ((id - kUvValueChannel) % 2 == 0 ? " values" : " corners");
    }
    return {};
}

}  // namespace meshfile
