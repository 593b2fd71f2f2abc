// Smoothing groups to corner normals: faces gathered per vertex, then each corner's sum over the
// faces there that share a group bit with its own.
#include "render/CornerNormals.h"

#include <cmath>

namespace render {

std::vector<float> SmoothingGroupNormals(const float* positions, std::size_t vertexCount, const uint32_t* indices,
                                         const uint32_t* groups, std::size_t triangleCount) {
    // Area-weighted face normals (the cross product's length is twice the area).
    std::vector<float> face(triangleCount * 3);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const float* a = positions + 3 * std::size_t(indices[3 * t]);
        const float* b = positions + 3 * std::size_t(indices[3 * t + 1]);
        const float* c = positions + 3 * std::size_t(indices[3 * t + 2]);
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        face[3 * t] = u[1] * v[2] - u[2] * v[1];
        face[3 * t + 1] = u[2] * v[0] - u[0] * v[2];
        face[3 * t + 2] = u[0] * v[1] - u[1] * v[0];
    }
    // The faces around each vertex, as ranges of one list.
    std::vector<uint32_t> start(vertexCount + 1, 0), around(triangleCount * 3);
    for (std::size_t k = 0; k < triangleCount * 3; ++k) ++start[indices[k] + 1];
    for (std::size_t v = 0; v < vertexCount; ++v) start[v + 1] += start[v];
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t k = 0; k < triangleCount * 3; ++k) around[fill[indices[k]]++] = uint32_t(k / 3);

    std::vector<float> out(triangleCount * 9);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        for (int c = 0; c < 3; ++c) {
            double sum[3] = {face[3 * t], face[3 * t + 1], face[3 * t + 2]};
            if (groups[t] != 0) {
                const uint32_t vertex = indices[3 * t + c];
                for (uint32_t k = start[vertex]; k < start[vertex + 1]; ++k) {
                    const uint32_t other = around[k];
                    if (other == t || (groups[other] & groups[t]) == 0) continue;
                    for (int a = 0; a < 3; ++a) sum[a] += face[3 * std::size_t(other) + a];
                }
            }
            const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
            float* n = &out[9 * t + 3 * std::size_t(c)];
            for (int a = 0; a < 3; ++a) n[a] = length > 0 && std::isfinite(length) ? float(sum[a] / length) : 0.0f;
        }
    }
    return out;
}

}  // namespace render
