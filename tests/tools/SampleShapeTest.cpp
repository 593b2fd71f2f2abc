// The torus generator: exact face counts, sound indices, a closed outward-facing surface,
// every material used, and option checks that name the option at fault.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "sample/SampleShape.h"

namespace {

using sample::SampleLayout;
using sample::SampleOptions;
using sample::SampleVoxel;

float F32(const std::vector<unsigned char>& bytes, std::size_t at) {
    uint32_t bits = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                    uint32_t(bytes[at + 3]) << 24;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

uint32_t U32(const std::vector<unsigned char>& bytes, std::size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

const sample::SampleChannel* Find(const SampleVoxel& v, uint16_t id) {
    for (const auto& c : v.channels)
        if (c.id == id) return &c;
    return nullptr;
}

struct ShapeCase {
    int voxels, faces, materials;
};

class SampleShapeTest : public ::testing::TestWithParam<ShapeCase> {};

// Every geometry voxel: exactly the faces asked for, indices inside its own vertices, faces
// wound outwards, vertices on the torus, a box that is the vertices' box.
TEST_P(SampleShapeTest, GeometryVoxelsAreSoundPiecesOfOneTorus) {
    const ShapeCase& p = GetParam();
    SampleOptions options;
    options.voxels = p.voxels;
    options.facesPerVoxel = p.faces;
    options.materials = p.materials;
    ASSERT_TRUE(sample::ValidateSampleOptions(options, nullptr));
    SampleLayout layout = sample::ComputeSampleLayout(options);
    ASSERT_EQ(layout.totalVoxels(), p.voxels + 1);

    std::set<uint32_t> materialIds;
    for (int i = 0; i < p.voxels; ++i) {
        SampleVoxel v;
        sample::MakeSampleVoxel(layout, i, &v);
        SCOPED_TRACE("voxel " + std::to_string(i));
        EXPECT_EQ(v.flags, sample::kGeometryFlag);
        ASSERT_EQ(v.channels.size(), 4u);
        for (std::size_t k = 1; k < v.channels.size(); ++k) EXPECT_LT(v.channels[k - 1].id, v.channels[k].id);
        for (const auto& c : v.channels)
            EXPECT_EQ(c.bytes.size(), static_cast<std::size_t>(c.elementSize) * c.numElements) << "channel " << c.id;

        const auto* verts = Find(v, sample::kVertexChannel);
        const auto* faces = Find(v, sample::kFaceChannel);
        const auto* info = Find(v, sample::kFaceInfoChannel);
        const auto* names = Find(v, sample::kMaterialNameChannel);
        ASSERT_TRUE(verts && faces && info && names);
        ASSERT_EQ(verts->elementSize, 12);
        ASSERT_EQ(faces->elementSize, 12);
        ASSERT_EQ(info->elementSize, 12);
        ASSERT_EQ(names->elementSize, 260);
        EXPECT_EQ(faces->numElements, p.faces);
        EXPECT_EQ(info->numElements, p.faces);
        EXPECT_EQ(names->numElements, p.materials);
        EXPECT_EQ(verts->numElements, layout.verticesPerVoxel);

        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (int k = 0; k < verts->numElements; ++k) {
            float x = F32(verts->bytes, 12 * k), y = F32(verts->bytes, 12 * k + 4), z = F32(verts->bytes, 12 * k + 8);
            double ring = std::hypot(x, y) - 10.0;
            EXPECT_NEAR(std::hypot(ring, double(z)), 3.5, 1e-4) << "vertex " << k << " is off the torus";
            float xyz[3] = {x, y, z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], xyz[a]);
                hi[a] = std::max(hi[a], xyz[a]);
            }
        }
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(v.bbox[a], lo[a]);
            EXPECT_EQ(v.bbox[a + 3], hi[a]);
        }

        for (int f = 0; f < faces->numElements; ++f) {
            uint32_t idx[3];
            double pt[3][3];
            for (int c = 0; c < 3; ++c) {
                idx[c] = U32(faces->bytes, 12 * f + 4 * c);
                ASSERT_LT(idx[c], static_cast<uint32_t>(verts->numElements)) << "face " << f;
                for (int a = 0; a < 3; ++a) pt[c][a] = F32(verts->bytes, 12 * idx[c] + 4 * a);
            }
            ASSERT_NE(idx[0], idx[1]);
            ASSERT_NE(idx[1], idx[2]);
            ASSERT_NE(idx[0], idx[2]);
            // Outward: the normal points away from the tube's centre line, taken at each corner's
            // own ring so that coarse rings (whose faces cut chords across the circle) count too.
            double e1[3], e2[3], n[3], out[3] = {0, 0, 0};
            for (int a = 0; a < 3; ++a) {
                e1[a] = pt[1][a] - pt[0][a];
                e2[a] = pt[2][a] - pt[0][a];
            }
            n[0] = e1[1] * e2[2] - e1[2] * e2[1];
            n[1] = e1[2] * e2[0] - e1[0] * e2[2];
            n[2] = e1[0] * e2[1] - e1[1] * e2[0];
            for (int c = 0; c < 3; ++c) {
                double r = std::hypot(pt[c][0], pt[c][1]);
                out[0] += pt[c][0] - pt[c][0] / r * 10.0;
                out[1] += pt[c][1] - pt[c][1] / r * 10.0;
                out[2] += pt[c][2];
            }
            EXPECT_GT(n[0] * out[0] + n[1] * out[1] + n[2] * out[2], 0.0) << "face " << f << " faces inwards";

            EXPECT_EQ(U32(info->bytes, 12 * f), 1u) << "smoothing group of face " << f;
            EXPECT_EQ(U32(info->bytes, 12 * f + 4), 7u) << "edge visibility of face " << f;
            uint32_t id = U32(info->bytes, 12 * f + 8);
            EXPECT_LT(id, static_cast<uint32_t>(p.materials));
            materialIds.insert(id);
        }
        for (int m = 0; m < p.materials; ++m) {
            const char* name = reinterpret_cast<const char*>(names->bytes.data()) + 260 * m;
            EXPECT_EQ(std::string(name, strnlen(name, 260)), sample::SampleMaterialName(m));
        }
    }
    // Bands around the ring: every material is used once the ring has as many quads as materials.
    EXPECT_EQ(materialIds.size(), static_cast<std::size_t>(p.materials));
}

INSTANTIATE_TEST_SUITE_P(Shapes, SampleShapeTest,
                         ::testing::Values(ShapeCase{1, 6, 1}, ShapeCase{4, 200, 3}, ShapeCase{3, 7, 2},
                                           ShapeCase{2, 1, 1}, ShapeCase{5, 94, 4},  // 47 quads: a prime
                                           ShapeCase{8, 2000, 8}));

// Neighbouring voxels meet: the last ring of one is the first ring of the next, and the last
// voxel closes the ring onto the first.
TEST(SampleShape, VoxelsJoinIntoAClosedRing) {
    SampleOptions options;
    options.voxels = 5;
    options.facesPerVoxel = 120;
    SampleLayout layout = sample::ComputeSampleLayout(options);
    const int seg = layout.segmentsAround;
    std::vector<SampleVoxel> voxels(5);
    for (int i = 0; i < 5; ++i) sample::MakeSampleVoxel(layout, i, &voxels[i]);
    for (int i = 0; i < 5; ++i) {
        const auto& a = Find(voxels[i], 0)->bytes;
        const auto& b = Find(voxels[(i + 1) % 5], 0)->bytes;
        for (int k = 0; k < seg; ++k) {
            std::size_t last = 12 * (layout.ringsPerVoxel * seg + k), first = 12 * k;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(F32(a, last + 4 * c), F32(b, first + 4 * c), 1e-5) << "seam after voxel " << i;
        }
    }
}

TEST(SampleShape, PreviewIsOneCoarseWholeTorusAfterTheGeometry) {
    SampleOptions options;
    options.voxels = 3;
    SampleLayout layout = sample::ComputeSampleLayout(options);
    SampleVoxel preview;
    sample::MakeSampleVoxel(layout, 3, &preview);
    EXPECT_EQ(preview.flags, sample::kPreviewFlag);
    ASSERT_EQ(preview.channels.size(), 2u);
    EXPECT_EQ(preview.channels[0].id, 0);
    EXPECT_EQ(preview.channels[1].id, 1);
    EXPECT_LT(preview.channels[1].numElements, 3 * options.facesPerVoxel);
    // The whole torus: -13.5 .. 13.5 across, -3.5 .. 3.5 high.
    EXPECT_NEAR(preview.bbox[0], -13.5, 1e-3);
    EXPECT_NEAR(preview.bbox[3], 13.5, 1e-3);
    EXPECT_NEAR(preview.bbox[2], -3.5, 0.2);
    EXPECT_NEAR(preview.bbox[5], 3.5, 0.2);

    options.preview = false;
    EXPECT_EQ(sample::ComputeSampleLayout(options).totalVoxels(), 3);
}

TEST(SampleShape, SameOptionsGiveTheSameBytes) {
    SampleOptions options;
    options.voxels = 2;
    options.facesPerVoxel = 50;
    SampleLayout layout = sample::ComputeSampleLayout(options);
    SampleVoxel a, b;
    sample::MakeSampleVoxel(layout, 1, &a);
    sample::MakeSampleVoxel(layout, 1, &b);
    ASSERT_EQ(a.channels.size(), b.channels.size());
    for (std::size_t i = 0; i < a.channels.size(); ++i) EXPECT_EQ(a.channels[i].bytes, b.channels[i].bytes);
}

struct BadOptions {
    SampleOptions options;
    const char* named;  // the option the error must name
};

TEST(SampleShape, OutOfRangeOptionsAreRefusedByName) {
    auto with = [](int voxels, int faces, int materials) {
        SampleOptions o;
        o.voxels = voxels;
        o.facesPerVoxel = faces;
        o.materials = materials;
        return o;
    };
    const BadOptions cases[] = {
        {with(-1, 10, 1), "--voxels"},
        {with(sample::kMaxSampleVoxels + 1, 10, 1), "--voxels"},
        {with(1, 0, 1), "--faces-per-voxel"},
        {with(1, sample::kMaxFacesPerVoxel + 1, 1), "--faces-per-voxel"},
        {with(1, 10, 0), "--materials"},
        {with(1, 10, 1001), "--materials"},
        {with(sample::kMaxSampleVoxels, sample::kMaxFacesPerVoxel, 1), "faces"},
    };
    for (const BadOptions& c : cases) {
        std::string error;
        EXPECT_FALSE(sample::ValidateSampleOptions(c.options, &error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
    std::string error;
    EXPECT_TRUE(sample::ValidateSampleOptions(with(0, 1, 1000), &error)) << error;
}

}  // namespace
