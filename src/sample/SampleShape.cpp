// Torus generator: a ring of tube segments, one segment per geometry voxel.
#include "sample/SampleShape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace sample {
namespace {

// Computes a torus as little-endian channel bytes, one voxel at a time and without shared state,
// so a voxel depends on nothing but the layout and its index. ValidateSampleOptions comes first,
// ComputeSampleLayout then fixes one grid size for the geometry voxels, and MakeSampleVoxel cuts a
// Grid out of the ring and passes it to the vertex, face and face-info builders, which must agree
// on the vertex and face order. SampleFileSize repeats the same channel list as plain arithmetic,
// so a change to the channels has to be made in both places.
constexpr double kPi = 3.14159265358979323846;
// Ring length 2*pi*10 = 62.8 over girth 2*pi*3.5 = 22.0 is about 2.9, which ChooseSegmentsAround
// rounds to 3.
constexpr double kMajorRadius = 10.0;
constexpr double kMinorRadius = 3.5;
constexpr int kPreviewRings = 24;
constexpr int kPreviewSegments = 8;
// Fewer rings than this would fold the tube onto itself; such samples become an open arc.
constexpr int kMinRingDivisions = 3;

void PutU32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

void PutF32(unsigned char* p, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutU32(p, bits);
}

// Segments around the tube: the divisor of the quad count that keeps quads closest to square
// (ring length is about three times the tube's girth), so every voxel is a whole grid.
int ChooseSegmentsAround(int quads, int voxels) {
    if (quads < 3) return 3;
    // With S segments and 3*S rings the whole torus has 3*S*S quads, hence the root of a third of
    // them. For 1000 quads in each of 8 voxels that is sqrt(8000 / 3) = 51.6; of the divisors of
    // 1000, 50 lies nearest and is chosen.
    double ideal = std::sqrt(static_cast<double>(quads) * std::max(voxels, 1) / 3.0);
    ideal = std::clamp(ideal, 3.0, static_cast<double>(quads));
    int best = quads;
    double bestDistance = std::numeric_limits<double>::max();
    for (int d = 1; static_cast<long long>(d) * d <= quads; ++d) {
        if (quads % d != 0) continue;
        for (int candidate : {d, quads / d}) {
            // A tube needs at least three sides. The candidate `quads` itself passes here, since
            // it is 3 or more by now, so a divisor is found even for a prime.
            if (candidate < 3) continue;
            double distance = std::abs(candidate - ideal);
            if (distance < bestDistance || (distance == bestDistance && candidate < best)) {
                best = candidate;
                bestDistance = distance;
            }
        }
    }
    return best;
}

// firstRing and totalRings count over the whole sample, while rings and faces belong to one voxel;
// divisions sets the angle of a step, totalRings the material bands.
struct Grid {
    int firstRing;   // global ring index of the grid's first ring
    int totalRings;  // rings of the whole sample
    int divisions;   // equal steps of the full circle (totalRings, or more for an open arc)
    int rings;       // quads along the ring in this grid
    int segments;    // quads around the tube
    int faces;       // triangles emitted (may stop one short of the full grid)
};

void PointOnTorus(int ring, int totalRings, int segment, int segments, float out[3]) {
    double u = 2.0 * kPi * ring / totalRings;
    double v = 2.0 * kPi * segment / segments;
    double w = kMajorRadius + kMinorRadius * std::cos(v);
    out[0] = static_cast<float>(w * std::cos(u));
    out[1] = static_cast<float>(w * std::sin(u));
    out[2] = static_cast<float>(kMinorRadius * std::sin(v));
}

// The zero fill matters to MaterialNames, which writes just the characters of a name. Both factors
// are widened before the product, so it is not formed in int.
SampleChannel MakeChannel(std::uint16_t id, int elementSize, int numElements) {
    SampleChannel c;
    c.id = id;
    c.elementSize = elementSize;
    c.numElements = numElements;
    c.bytes.assign(static_cast<std::size_t>(elementSize) * static_cast<std::size_t>(numElements), 0);
    return c;
}

// Vertices ring by ring; the last ring of a grid repeats the first of the next, so voxels are
// self-contained and the torus closes.
SampleChannel GridVertices(const Grid& g, float bbox[6]) {
    int count = (g.rings + 1) * g.segments;
    SampleChannel c = MakeChannel(kVertexChannel, meshfile::format::kVertexElementSize, count);
    for (int i = 0; i < 3; ++i) {
        bbox[i] = 1e20f;
        bbox[i + 3] = -1e20f;
    }
    unsigned char* p = c.bytes.data();
    for (int j = 0; j <= g.rings; ++j) {
        for (int k = 0; k < g.segments; ++k) {
            float xyz[3];
            // One voxel with one ring has divisions 3, so its quads span a third of the circle
            // instead of closing on themselves.
            PointOnTorus(g.firstRing + j, g.divisions, k, g.segments, xyz);
            for (int i = 0; i < 3; ++i) {
                PutF32(p + 4 * i, xyz[i]);
                bbox[i] = std::min(bbox[i], xyz[i]);
                bbox[i + 3] = std::max(bbox[i + 3], xyz[i]);
            }
            p += 12;
        }
    }
    return c;
}

// Two triangles per quad, wound so their normals point out of the tube.
SampleChannel GridFaces(const Grid& g) {
    SampleChannel c = MakeChannel(kFaceChannel, meshfile::format::kFaceElementSize, g.faces);
    unsigned char* p = c.bytes.data();
    int emitted = 0;
    for (int j = 0; j < g.rings && emitted < g.faces; ++j) {
        for (int k = 0; k < g.segments && emitted < g.faces; ++k) {
            // The last segment joins the first: with 50 segments, quad 49 of row 0 has corners a =
            // 49, b = 0, cc = 50 and d = 99.
            int kn = (k + 1) % g.segments;
            std::uint32_t a = j * g.segments + k, b = j * g.segments + kn;
            std::uint32_t cc = (j + 1) * g.segments + kn, d = (j + 1) * g.segments + k;
            const std::uint32_t tris[2][3] = {{a, d, cc}, {a, cc, b}};
            for (const auto& t : tris) {
                if (emitted == g.faces) break;
                PutU32(p, t[0]);
                PutU32(p + 4, t[1]);
                PutU32(p + 8, t[2]);
                p += 12;
                ++emitted;
            }
        }
    }
    return c;
}

// Smoothing group 1, all three edges visible, material id by band of the ring.
SampleChannel GridFaceInfo(const Grid& g, int materials) {
    SampleChannel c = MakeChannel(kFaceInfoChannel, meshfile::format::kFaceInfoElementSize, g.faces);
    unsigned char* p = c.bytes.data();
    for (int f = 0; f < g.faces; ++f) {
        // Two triangles per segment make a row of faces. With 50 segments, 20 rings per voxel, 160
        // rings in all and 3 materials, face 1300 of voxel 2 lies in ring 40 + 13 = 53 and gets id
        // 53 * 3 / 160 = 0; ring 54 is the first with id 1.
        int ring = g.firstRing + f / (2 * g.segments);
        std::uint32_t id = static_cast<std::uint32_t>(static_cast<long long>(ring) * materials / g.totalRings);
        PutU32(p, 1);
        PutU32(p + 4, 7);
        PutU32(p + 8, id);
        p += 12;
    }
    return c;
}

SampleChannel MaterialNames(int materials) {
    SampleChannel c = MakeChannel(kMaterialNameChannel, kMaterialNameSize, materials);
    for (int id = 0; id < materials; ++id) {
        std::string name = SampleMaterialName(id);
        // No terminator is copied: the zeros behind the name end it. The longest name in range,
        // Torus_Band_999, has 14 characters and must fit the element.
        std::memcpy(c.bytes.data() + static_cast<std::size_t>(id) * kMaterialNameSize, name.data(), name.size());
    }
    return c;
}

bool CheckRange(const char* what, int value, int low, int high, std::string* error) {
    if (value >= low && value <= high) return true;
    if (error)
        *error = std::string(what) + " must be between " + std::to_string(low) + " and " + std::to_string(high) +
                 ", got " + std::to_string(value);
    return false;
}

std::uint64_t BlockSize(const std::vector<std::uint64_t>& channelBytes) {
    std::uint64_t size = 4;
    for (std::uint64_t bytes : channelBytes)
        size += meshfile::format::kChannelHeaderBytes + bytes + meshfile::format::kChecksumBytes;
    return size;
}

}  // namespace

bool ValidateSampleOptions(const SampleOptions& options, std::string* error) {
    if (!CheckRange("--voxels", options.voxels, 0, kMaxSampleVoxels, error) ||
        !CheckRange("--faces-per-voxel", options.facesPerVoxel, 1, kMaxFacesPerVoxel, error) ||
        !CheckRange("--materials", options.materials, 1, kMaxSampleMaterials, error))
        return false;
    // The product needs 64 bits: both limits together would give 160,000,000,000,000.
    if (static_cast<long long>(options.voxels) * options.facesPerVoxel > kMaxSampleFaces) {
        if (error)
            *error = "--voxels times --faces-per-voxel must not exceed " + std::to_string(kMaxSampleFaces) + " faces";
        return false;
    }
    return true;
}

SampleLayout ComputeSampleLayout(const SampleOptions& options) {
    SampleLayout layout;
    layout.geometryVoxels = options.voxels;
    layout.facesPerVoxel = options.facesPerVoxel;
    layout.materials = options.materials;
    layout.preview = options.preview;
    // Rounds up without adding first: 2001 faces need 1001 quads, whose 2002 triangles are cut
    // back to 2001 in GridFaces.
    int quads = options.facesPerVoxel / 2 + options.facesPerVoxel % 2;
    layout.segmentsAround = ChooseSegmentsAround(quads, options.voxels);
    // One or two quads are fewer than the three segments, and the division would give 0 rings. The
    // grid then has 6 triangles, of which GridFaces emits just facesPerVoxel.
    layout.ringsPerVoxel = std::max(1, quads / layout.segmentsAround);
    layout.verticesPerVoxel = (layout.ringsPerVoxel + 1) * layout.segmentsAround;
    return layout;
}

void MakeSampleVoxel(const SampleLayout& layout, int index, SampleVoxel* out) {
    out->channels.clear();
    // The index is not checked here: a value past the geometry voxels gives the preview even when
    // the layout has none, so callers keep to totalVoxels().
    if (index < layout.geometryVoxels) {
        const int totalRings = layout.geometryVoxels * layout.ringsPerVoxel;
        Grid g{index * layout.ringsPerVoxel,
               totalRings,
               std::max(totalRings, kMinRingDivisions),
               layout.ringsPerVoxel,
               layout.segmentsAround,
               layout.facesPerVoxel};
        out->flags = kGeometryFlag;
        out->channels.push_back(GridVertices(g, out->bbox));
        out->channels.push_back(GridFaces(g));
        out->channels.push_back(GridFaceInfo(g, layout.materials));
        out->channels.push_back(MaterialNames(layout.materials));
        return;
    }
    // The preview: the whole torus, coarse, vertices and faces only.
    Grid g{0, kPreviewRings, kPreviewRings, kPreviewRings, kPreviewSegments, 2 * kPreviewRings * kPreviewSegments};
    out->flags = kPreviewFlag;
    out->channels.push_back(GridVertices(g, out->bbox));
    out->channels.push_back(GridFaces(g));
}

std::string SampleMaterialName(int id) {
    char name[32];
    std::snprintf(name, sizeof name, "Torus_Band_%d", id);
    return name;
}

std::uint64_t SampleFileSize(const SampleLayout& layout) {
    // Faces and face info both take 12 bytes per triangle, so one figure serves for two channels.
    const std::uint64_t faces = static_cast<std::uint64_t>(layout.facesPerVoxel) * 12;
    std::uint64_t geometry = BlockSize({static_cast<std::uint64_t>(layout.verticesPerVoxel) * 12, faces, faces,
                                        static_cast<std::uint64_t>(layout.materials) * kMaterialNameSize});
    std::uint64_t size =
        meshfile::format::kFileHeaderBytes + geometry * static_cast<std::uint64_t>(layout.geometryVoxels);
    if (layout.preview) {
        // Must follow the preview grid of MakeSampleVoxel: 25 * 8 vertices and 384 faces, which
        // take 2400 and 4608 bytes.
        size += BlockSize({static_cast<std::uint64_t>(kPreviewRings + 1) * kPreviewSegments * 12,
                           static_cast<std::uint64_t>(2 * kPreviewRings * kPreviewSegments) * 12});
    }
    return size + 4 + meshfile::format::kTableEntryBytes * static_cast<std::uint64_t>(layout.totalVoxels());
}

}  // namespace sample
