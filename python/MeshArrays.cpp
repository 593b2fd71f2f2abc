// MeshArrays: geometry voxels joined into flat arrays, with the plug-in's checks and refusals.
#include "MeshArrays.h"

#include <algorithm>
#include <climits>
#include <new>

namespace py = pybind11;

namespace pyvrmesh {

namespace {

template <typename T>
bool Resize(py::array_t<T>& array, std::int64_t count, std::vector<py::ssize_t> shape) {
    if (count < 0) return false;
    try {
        if (array.shape(0) == 0) array = py::array_t<T>(shape);
        else if (array.shape(0) != count) array.resize(shape, false);
        return true;
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_MemoryError)) throw;
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

bool MeshArrays::ResizeVertices(std::int64_t count) {
    const bool resized = Resize(vertices, count, {count, 3});
    Relink();
    return resized;
}

bool MeshArrays::ResizeFaces(std::int64_t count) {
    // All three or none, so the face arrays never disagree in length.
    const std::int64_t before = faces.shape(0);
    bool resized = Resize(faces, count, {count, 3});
    if (resized && !(Resize(materialIds, count, {count}) && Resize(smoothingGroups, count, {count}))) {
        Resize(faces, before, {before, 3});
        Resize(materialIds, before, {before});
        resized = false;
    }
    Relink();
    return resized;
}

bool MeshArrays::AddFaces(int base, int count) {
    assert(base >= 0 && base <= faces.shape(0) && count > 0);
    if (!GrowTo(faces.shape(0), std::int64_t(base) + count, &MeshArrays::ResizeFaces)) return false;
    // New faces start as the host's do: no material id, no smoothing group.
    std::fill_n(ids_ + base, count, std::uint16_t(0));
    std::fill_n(groups_ + base, count, std::uint32_t(0));
    return true;
}

// Doubling where that fits, so a hint that falls short costs a few copies rather than one per
// voxel, else exactly total.
bool MeshArrays::GrowTo(std::int64_t capacity, std::int64_t total, bool (MeshArrays::*resize)(std::int64_t)) {
    if (total <= capacity) return true;
    const std::int64_t doubled = std::min<std::int64_t>(std::max<std::int64_t>(capacity * 2, 16), INT_MAX);
    return (doubled > total && (this->*resize)(doubled)) || (this->*resize)(total);
}

void MeshArrays::Relink() {
    verts_ = vertices.mutable_data();
    corners_ = faces.mutable_data();
    ids_ = materialIds.mutable_data();
    groups_ = smoothingGroups.mutable_data();
}

}  // namespace pyvrmesh
