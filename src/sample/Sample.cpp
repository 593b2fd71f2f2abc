// SampleMesh and WriteSampleMesh: the torus through the library's writer.
#include "sample/Sample.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "meshfile/PlatformRawFile.h"

using meshfile::MeshBox;
using meshfile::MeshChannel;
using meshfile::MeshVoxel;
using meshfile::PlatformRawFile;
using meshfile::SystemErrorText;

namespace sample {

namespace {

// Feeds the generated torus to the library's writer as a voxel source and saves it to a path.
// MakeVoxel copies one generated sample into a MeshVoxel and hands back its box; GetVoxel runs it
// on the first hold of an index, and ReleaseVoxel drops the voxel with the last hold. The boxes
// found on the way stay in Held, so a later GetVoxelBBox needs no second generation.
// WriteSampleMesh checks the options before it builds a SampleMesh, since the layout expects valid
// ones, and removes the file if saving or closing fails.
std::string DescribeCreateError(int32_t code) {
#ifndef _WIN32
    // The POSIX backend's lock refusal reads as EWOULDBLOCK, whose own text says nothing useful.
    if (code == EWOULDBLOCK) return "the file is open in another program";
#endif
    return SystemErrorText(code);
}

}  // namespace

// A voxel stays in the map while its hold count is above zero; the boxes last as long as the mesh
// and outlive the voxels they came from.
struct SampleMesh::Held {
    struct Entry {
        std::unique_ptr<MeshVoxel> voxel;
        int holds = 0;
    };
    std::map<int32_t, Entry> voxels;
    std::vector<MeshBox> boxes;  // remembered boxes of voxels taken so far
    std::vector<bool> boxKnown;
};

namespace {

MeshBox ToMeshBox(const float bbox[6]) {
    MeshBox box;
    box.minX = bbox[0];
    box.minY = bbox[1];
    box.minZ = bbox[2];
    box.maxX = bbox[3];
    box.maxY = bbox[4];
    box.maxZ = bbox[5];
    return box;
}

// Builds the voxel and reports its box.
bool MakeVoxel(const SampleLayout& layout, int index, MeshVoxel* out, MeshBox* box) {
    SampleVoxel sample;
    MakeSampleVoxel(layout, index, &sample);
    *box = ToMeshBox(sample.bbox);
    // An `out` that was filled before is emptied first; the index is set because ReleaseVoxel
    // finds the entry through it.
    out->FreeChannels();
    out->index = index;
    if (!out->AllocChannels(static_cast<int32_t>(sample.channels.size()))) return false;
    for (std::size_t i = 0; i < sample.channels.size(); ++i) {
        const SampleChannel& c = sample.channels[i];
        MeshChannel& m = out->channels[i];
        m.channelId = c.id;
        m.elementSize = c.elementSize;
        m.numElements = c.numElements;
        if (!m.SetData(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()))) {
            // Channels filled so far are dropped too, so a failure leaves no half-built voxel.
            out->FreeChannels();
            return false;
        }
    }
    out->SortChannels();
    return true;
}

}  // namespace

bool MakeSampleMeshVoxel(const SampleLayout& layout, int index, MeshVoxel* out) {
    MeshBox box;
    return MakeVoxel(layout, index, out, &box);
}

SampleMesh::SampleMesh(const SampleOptions& options) : layout(ComputeSampleLayout(options)), held(new Held) {
    held->boxes.resize(static_cast<std::size_t>(layout.totalVoxels()));
    held->boxKnown.resize(static_cast<std::size_t>(layout.totalVoxels()), false);
}

// Held is only declared in the header, so the delete has to stand here, where the type is
// complete.
SampleMesh::~SampleMesh() { delete held; }

int32_t SampleMesh::GetNumVoxels() const { return layout.totalVoxels(); }

MeshBox& SampleMesh::GetVoxelBBox(MeshBox& out, int32_t index) const {
    out = MeshBox::Empty();
    if (index < 0 || index >= GetNumVoxels()) return out;
    // Boxes come from the vertices; the writer asks for them after taking every voxel, so they
    // are remembered then instead of generating each voxel twice.
    if (held->boxKnown[static_cast<std::size_t>(index)]) return out = held->boxes[static_cast<std::size_t>(index)];
    SampleVoxel sample;
    MakeSampleVoxel(layout, index, &sample);
    return out = ToMeshBox(sample.bbox);
}

uint32_t SampleMesh::GetVoxelFlags(int32_t index) const {
    if (index < 0 || index >= GetNumVoxels()) return 0;
    return index < layout.geometryVoxels ? kGeometryFlag : kPreviewFlag;
}

MeshVoxel* SampleMesh::GetVoxel(int32_t index, uint64_t* loadedBytes) {
    if (loadedBytes) *loadedBytes = 0;
    if (index < 0 || index >= GetNumVoxels()) return nullptr;
    // operator[] adds an entry with zero holds for a new index, which is why a failed build has to
    // erase it again.
    Held::Entry& entry = held->voxels[index];
    if (entry.holds == 0) {
        entry.voxel = std::make_unique<MeshVoxel>();
        MeshBox box;
        if (!MakeVoxel(layout, index, entry.voxel.get(), &box)) {
            held->voxels.erase(index);
            return nullptr;
        }
        held->boxes[static_cast<std::size_t>(index)] = box;
        held->boxKnown[static_cast<std::size_t>(index)] = true;
        // Bytes are reported just for the call that generated the voxel; a second hold of the same
        // index reports 0.
        if (loadedBytes) *loadedBytes = entry.voxel->GetMemUsage();
    }
    ++entry.holds;
    return entry.voxel.get();
}

void SampleMesh::ReleaseVoxel(MeshVoxel* voxel, uint64_t* freedBytes) {
    if (freedBytes) *freedBytes = 0;
    if (!voxel) return;
    auto found = held->voxels.find(voxel->index);
    // The pointer is compared as well as the index, so a voxel made elsewhere with the same index
    // releases nothing here.
    if (found == held->voxels.end() || found->second.voxel.get() != voxel) return;
    if (--found->second.holds > 0) return;
    // Read before the erase, which destroys the voxel.
    if (freedBytes) *freedBytes = voxel->GetMemUsage();
    held->voxels.erase(found);
}

bool WriteSampleMesh(const char* path, const SampleOptions& options, std::string* error) {
    std::string reason;
    if (!ValidateSampleOptions(options, &reason)) {
        if (error) *error = reason;
        return false;
    }
    // The save of SaveToFile, opened here so that a refusal carries the system's reason.
    PlatformRawFile out;
    int32_t code = out.OpenForWriting(path, 0);
    // Returns before the remove below, so a file that could not be opened stays in place.
    if (code != 0) {
        if (error) *error = "cannot create: " + DescribeCreateError(code);
        return false;
    }
    SampleMesh mesh(options);
    int32_t saved = mesh.SaveToStream(out);
    // Closed after a failed save too, so that the remove below acts on a file no longer open here.
    int32_t closed = out.Close();
    if (saved && closed == 0) return true;
    std::remove(path);  // ours, cut short: leave no broken file behind
    if (error) *error = saved ? "cannot close: " + SystemErrorText(closed) : std::string("write failed");
    return false;
}

}  // namespace sample
