// vrmesh thumbnail --geometry shades by the stored normals where a voxel has them, flat
// otherwise, and draws a voxel whose normal pair does not fit it flat with a warning.
#include <gtest/gtest.h>

#include <spng.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "vrmesh/Cli.h"
#include "ConvertFixtures.h"
#include "meshfile/FileLayout.h"
#include "meshfile/VoxelMeshFile.h"
#include "support/MemoryMesh.h"

using meshfile::MeshChannel;
using meshfile::MeshVoxel;
using meshfile::VoxelMeshFile;

namespace {

using namespace convtest;
using namespace meshfile::format;

int Vrmesh(std::vector<std::string> args, std::string* err = nullptr) {
    std::ostringstream out, errors;
    const int status = vrmesh::RunVrmesh(args, out, errors);
    if (err) *err = errors.str();
    return status;
}

std::vector<uint8_t> Pixels(const std::string& path, uint32_t* width) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    spng_ihdr header;
    std::vector<uint8_t> rgba;
    if (!bytes.empty() && spng_get_ihdr(ctx, &header) == 0) {
        rgba.resize(std::size_t(header.width) * header.height * 4);
        if (spng_decode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_RGBA8, 0) != 0) rgba.clear();
        *width = header.width;
    }
    spng_ctx_free(ctx);
    return rgba;
}

// Steps of more than a few levels between opaque neighbours in a row: the facets of flat shading.
std::size_t Steps(const std::vector<uint8_t>& rgba, uint32_t width) {
    std::size_t steps = 0;
    for (std::size_t p = 4; p < rgba.size(); p += 4)
        if ((p / 4) % width != 0 && rgba[p + 3] == 255 && rgba[p - 1] == 255 && std::abs(rgba[p] - rgba[p - 4]) > 6)
            ++steps;
    return steps;
}

// The file's voxels in memory, with `change` applied to each geometry voxel's channels.
void Rewrite(const std::string& from, const std::string& to, void (*change)(std::vector<MemoryChannel>&)) {
    VoxelMeshFile reader;
    ASSERT_EQ(reader.Open(from.c_str()), 1);
    std::vector<MemoryVoxel> voxels;
    for (int32_t i = 0; i < reader.GetNumVoxels(); ++i) {
        MeshVoxel* voxel = reader.GetVoxel(i);
        MemoryVoxel v;
        reader.GetVoxelBBox(v.box, i);
        v.flags = reader.GetVoxelFlags(i);
        for (int32_t c = 0; c < voxel->numChannels; ++c) {
            const MeshChannel& k = voxel->channels[c];
            const auto* bytes = static_cast<const uint8_t*>(k.GetData());
            v.channels.push_back({k.channelId, k.elementSize, std::vector<uint8_t>(bytes, bytes + k.GetDataSize())});
        }
        if (v.flags & 1) change(v.channels);
        voxels.push_back(std::move(v));
        reader.ReleaseVoxel(voxel);
    }
    reader.Close();
    MemoryMesh mesh(std::move(voxels));
    ASSERT_EQ(mesh.SaveToFile(to.c_str()), 1);
}

TEST(SmoothThumbnail, StoredNormalsShadeSmoothAndABrokenPairIsDrawnFlatWithAWarning) {
    TempDir dir;
    WriteText(dir.Path("torus.obj"), ObjText(Torus(40, 16, 1), false));
    // The fixture torus is modelled Z up, the host's way.
    ASSERT_EQ(
        Vrmesh({"convert", dir.Path("torus.obj"), dir.Path("smooth.vrmesh"), "--faces-per-voxel", "500", "--up", "z"}),
        0);
    Rewrite(dir.Path("smooth.vrmesh"), dir.Path("flat.vrmesh"), [](std::vector<MemoryChannel>& channels) {
        std::erase_if(channels, [](const MemoryChannel& c) {
            return c.id == kNormalValueChannel || c.id == kNormalCornerChannel;
        });
    });
    Rewrite(dir.Path("smooth.vrmesh"), dir.Path("broken.vrmesh"), [](std::vector<MemoryChannel>& channels) {
        for (MemoryChannel& c : channels)
            if (c.id == kNormalCornerChannel) c.data.resize(c.data.size() - 12);  // one face short
    });
    std::string err;
    for (const char* name : {"smooth", "flat", "broken"}) {
        ASSERT_EQ(Vrmesh({"thumbnail", dir.Path(std::string(name) + ".vrmesh"), dir.Path(std::string(name) + ".png"),
                          "--geometry", "--size", "128", "--quiet"},
                         &err),
                  0)
            << err;
        if (std::string(name) == "broken") {
            EXPECT_NE(err.find("vrmesh: " + dir.Path("broken.vrmesh") + ": voxel 0 channel 3: "), std::string::npos)
                << err;
            EXPECT_NE(err.find(" faces, channel 1 has "), std::string::npos) << err;
            EXPECT_NE(err.find("(drawn flat)\n"), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
    uint32_t width = 0;
    const std::vector<uint8_t> smooth = Pixels(dir.Path("smooth.png"), &width);
    const std::vector<uint8_t> flat = Pixels(dir.Path("flat.png"), &width);
    ASSERT_FALSE(smooth.empty());
    EXPECT_LT(Steps(smooth, width) * 2, Steps(flat, width));
    // Every voxel of the broken file is drawn flat where its pair does not fit: voxel 0's
    // facets show again, the others stay smooth.
    const std::vector<uint8_t> broken = Pixels(dir.Path("broken.png"), &width);
    EXPECT_GT(Steps(broken, width), Steps(smooth, width));
}

// A geometry voxel that cannot be drawn (its vertices gone) is left out of the picture; the
// voxels beside it in the same window are drawn, on one thread or several.
TEST(SmoothThumbnail, AVoxelThatCannotBeDrawnIsLeftOutAndTheOthersDrawn) {
    TempDir dir;
    WriteText(dir.Path("torus.obj"), ObjText(Torus(40, 16, 1), false));
    ASSERT_EQ(
        Vrmesh({"convert", dir.Path("torus.obj"), dir.Path("torus.vrmesh"), "--faces-per-voxel", "500", "--quiet"}), 0);
    static int seen;
    seen = 0;
    Rewrite(dir.Path("torus.vrmesh"), dir.Path("holed.vrmesh"), [](std::vector<MemoryChannel>& channels) {
        if (seen++ == 0) std::erase_if(channels, [](const MemoryChannel& c) { return c.id == kVertexChannel; });
    });
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        std::string err;
        const std::string picture = dir.Path(std::string("holed") + threads + ".png");
        EXPECT_EQ(Vrmesh({"thumbnail", dir.Path("holed.vrmesh"), picture, "--geometry", "--size", "64", "--threads",
                          threads, "--quiet"},
                         &err),
                  0)
            << err;
        uint32_t width = 0;
        const std::vector<uint8_t> rgba = Pixels(picture, &width);
        ASSERT_FALSE(rgba.empty());
        std::size_t opaque = 0;
        for (std::size_t p = 3; p < rgba.size(); p += 4) opaque += rgba[p] == 255;
        EXPECT_GT(opaque, 0u);
    }
}

}  // namespace
