// The assembled mesh as NumPy arrays: the sink the plug-in's mesh assembly (assembly/VoxelAssembly)
// fills for f.mesh().
#pragma once

#include <pybind11/numpy.h>

#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

#include "assembly/ChannelLayout.h"

namespace pyvrmesh {

// Vertices float32 (n, 3); faces uint32 (m, 3), material ids uint16 (m) (the low 16 bits the host
// keeps) and smoothing groups uint32 (m). The arrays own their memory: made uninitialised at their
// first size, then resized in place (realloc), so trimming a generous hint copies nothing; they
// grow geometrically where a hint falls short. The three face arrays always agree in length.
class MeshArrays {
public:
    bool ResizeVertices(std::int64_t count);
    bool ResizeFaces(std::int64_t count);
    bool AddVertices(int base, const std::uint8_t* xyz, int count) {
        assert(base >= 0 && base <= vertices.shape(0) && count > 0 && xyz != nullptr);
        if (!GrowTo(vertices.shape(0), std::int64_t(base) + count, &MeshArrays::ResizeVertices)) return false;
        std::memcpy(verts_ + std::size_t(base) * 3, xyz, std::size_t(count) * KRV::kVertexElementSize);
        return true;
    }
    bool AddFaces(int base, int count);
    void SetCorners(int face, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        assert(HasFace(face) && a < vertices.shape(0) && b < vertices.shape(0) && c < vertices.shape(0));
        std::uint32_t* corners = corners_ + std::size_t(face) * 3;
        corners[0] = a;
        corners[1] = b;
        corners[2] = c;
    }
    void SetFaceInfo(int face, std::uint32_t smoothingGroup, std::uint32_t materialId) {
        assert(HasFace(face));
        groups_[face] = smoothingGroup;
        ids_[face] = std::uint16_t(materialId & 0xFFFF);
    }
    void Clear() {
        ResizeVertices(0);
        ResizeFaces(0);
    }

    pybind11::array_t<float> vertices{std::vector<pybind11::ssize_t>{0, 3}};
    pybind11::array_t<std::uint32_t> faces{std::vector<pybind11::ssize_t>{0, 3}};
    pybind11::array_t<std::uint16_t> materialIds{std::vector<pybind11::ssize_t>{0}};
    pybind11::array_t<std::uint32_t> smoothingGroups{std::vector<pybind11::ssize_t>{0}};

private:
    bool HasFace(int face) const { return face >= 0 && face < faces.shape(0) && corners_ == faces.data(); }
    bool GrowTo(std::int64_t capacity, std::int64_t total, bool (MeshArrays::*resize)(std::int64_t));
    // The arrays' data, read again after every resize.
    void Relink();

    float* verts_ = nullptr;
    std::uint32_t* corners_ = nullptr;
    std::uint16_t* ids_ = nullptr;
    std::uint32_t* groups_ = nullptr;
};

}  // namespace pyvrmesh
