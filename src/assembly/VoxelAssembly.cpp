// VoxelAssembly: the host-free join of geometry voxels into one mesh through a sink.
#include "assembly/VoxelAssembly.h"

using meshfile::MeshChannel;
using meshfile::MeshVoxel;

namespace KRV {

namespace {

const char* ChannelRole(int id) {
    switch (id) {
    case kVertexChannel: return "vertices";
    case kFaceChannel: return "faces";
    case kFaceInfoChannel: return "face info";
    case kMaterialNameChannel: return "material names";
    }
    return nullptr;
}

// Borrows the channel's buffer, so the result must not outlive it. The values follow the field
// order of ChannelBytes; swapping the last two would still compile.
ChannelBytes BytesOf(const MeshChannel& channel) {
    return {static_cast<const std::uint8_t*>(channel.GetData()), channel.GetDataSize(), channel.elementSize,
            channel.numElements};
}

}  // namespace

std::string ChannelPlace(std::int32_t voxel, int channelId) {
    const char* role = ChannelRole(channelId);
    return "voxel " + std::to_string(voxel) + ", channel " + std::to_string(channelId) +
           (role ? std::string(" (") + role + ")" : std::string()) + ": ";
}

std::string ChannelLayoutFault(std::int32_t voxel, const MeshChannel& channel, std::int32_t elementSize) {
    const ChannelBytes bytes = BytesOf(channel);
    const ChannelFault fault = CheckChannel(bytes, elementSize);
    if (fault == ChannelFault::None) return {};
    return ChannelPlace(voxel, channel.channelId) + DescribeChannelFault(fault, bytes, elementSize);
}

bool AssemblyTally::Fail(std::int32_t voxel, int channelId, const std::string& what) {
    error_ = ChannelPlace(voxel, channelId) + what;
    return false;
}

bool AssemblyTally::FindChannels(std::int32_t voxel, const MeshVoxel& source, AssemblyChannels& out) {
    out.vertices = source.GetChannel(kVertexChannel);
    out.faces = source.GetChannel(kFaceChannel);
    out.faceInfo = source.GetChannel(kFaceInfoChannel);
    // Left null when names are not wanted, so the loop below passes over it and a damaged name
    // channel cannot refuse the mesh.
    out.materialNames = wantNames_ ? source.GetChannel(kMaterialNameChannel) : nullptr;
    const struct {
        const MeshChannel* channel;
        std::int32_t elementSize;
    } layouts[] = {{out.vertices, kVertexElementSize},
                   {out.faces, kFaceElementSize},
                   {out.faceInfo, kFaceInfoElementSize},
                   {out.materialNames, kMaterialNameElementSize}};
    for (const auto& layout : layouts) {
        if (!layout.channel) continue;
        // Overwritten on each pass, so a sound layout leaves it empty and the first misfit is the
        // one reported. AddVoxel runs this before it touches the sink.
        error_ = ChannelLayoutFault(voxel, *layout.channel, layout.elementSize);
        if (!error_.empty()) return false;
    }
    return true;
}

// Reached when count > INT_MAX - base, a test that cannot itself overflow: at base 2147483000
// there is room for 647 more.
bool AssemblyTally::PastIntCount(std::int32_t voxel, int channelId) {
    return Fail(
        voxel, channelId,
        "the mesh would pass " + std::to_string(INT_MAX) + (channelId == kVertexChannel ? " vertices" : " faces"));
}

// total is base + count, the size of the whole mesh so far and not of this voxel alone; the
// PastIntCount test comes first, so the sum fits an int.
bool AssemblyTally::OutOfMemory(std::int32_t voxel, int channelId, int total) {
    return Fail(voxel, channelId,
                "out of memory for " + std::to_string(total) + (channelId == kVertexChannel ? " vertices" : " faces"));
}

// Face and corner are numbered as the voxel stores them, before vertexBase is added. With 8
// vertices the last valid corner is 7, so 8 gives "vertex 8 of 8".
bool AssemblyTally::CornerOutside(std::int32_t voxel, int face, std::uint32_t corner, std::uint32_t range) {
    return Fail(voxel, kFaceChannel,
                "face " + std::to_string(face) + " refers to vertex " + std::to_string(corner) + " of " +
                    std::to_string(range));
}

// AddVoxel calls this after AddFaceInfo, so the ids of the same voxel already count.
void AssemblyTally::TakeNames(const MeshChannel& channel) {
    assert(CheckChannel(BytesOf(channel), kMaterialNameElementSize) == ChannelFault::None);
    // The number of distinct ids, not the highest one: ids 0 and 5 ask for two names, taken from
    // elements 0 and 1.
    const std::size_t wanted = usedIds.count();
    const std::size_t held = std::size_t(channel.numElements);
    const auto* data = static_cast<const std::uint8_t*>(channel.GetData());
    names_.clear();
    for (std::size_t k = 0; k < wanted && k < held; ++k)
        names_.push_back(ReadMaterialName(data + k * kMaterialNameElementSize));
    // Set even when no name was taken, so an empty name channel still replaces the caller's list
    // with an empty one.
    namesSeen_ = true;
}

}  // namespace KRV
