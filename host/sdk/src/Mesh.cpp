// Mesh arrays with geometric growth, and the Face flag helpers.
#include "mesh.h"

#include <algorithm>
#include <new>
#include <stdexcept>

void Face::setEdgeVisFlags(int va, int vb, int vc) {
    flags = (flags & ~DWORD(EDGE_ALL)) | (va ? EDGE_A : 0) | (vb ? EDGE_B : 0) | (vc ? EDGE_C : 0);
}

void Face::setEdgeVis(int edge, int visible) {
    if (edge < 0 || edge > 2) return;
    if (visible)
        flags |= (1u << edge);
    else
        flags &= ~(1u << edge);
}

Mesh::Mesh() = default;
Mesh::~Mesh() = default;

Mesh::Mesh(const Mesh& o)
    : numVerts(o.numVerts), numFaces(o.numFaces), vertStore_(o.verts, o.verts + o.numVerts),
      faceStore_(o.faces, o.faces + o.numFaces) {
    relink();
}

Mesh& Mesh::operator=(const Mesh& o) {
    if (this != &o) {
        vertStore_.assign(o.verts, o.verts + o.numVerts);
        faceStore_.assign(o.faces, o.faces + o.numFaces);
        numVerts = o.numVerts;
        numFaces = o.numFaces;
        relink();
    }
    return *this;
}

Mesh::Mesh(Mesh&& o) noexcept
    : numVerts(o.numVerts), numFaces(o.numFaces), vertStore_(std::move(o.vertStore_)),
      faceStore_(std::move(o.faceStore_)) {
    relink();
    o.FreeAll();
}

Mesh& Mesh::operator=(Mesh&& o) noexcept {
    if (this != &o) {
        vertStore_ = std::move(o.vertStore_);
        faceStore_ = std::move(o.faceStore_);
        numVerts = o.numVerts;
        numFaces = o.numFaces;
        relink();
        o.FreeAll();
    }
    return *this;
}

void Mesh::relink() {
    verts = vertStore_.capacity() ? vertStore_.data() : nullptr;
    faces = faceStore_.capacity() ? faceStore_.data() : nullptr;
}

namespace {

// Resizes the store to count elements. Capacity doubles, so growing by one voxel at a time
// stays linear overall; new elements are zero. On failure the store is unchanged.
template <typename T>
bool Resize(std::vector<T>& store, int count, bool keep) {
    if (count < 0) return false;
    const std::size_t want = static_cast<std::size_t>(count);
    try {
        if (want > store.capacity()) {
            std::size_t cap = store.capacity() < 16 ? 16 : store.capacity();
            while (cap < want) cap *= 2;
            store.reserve(cap);
        }
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    if (!keep) store.clear();
    store.resize(want);   // within the capacity: cannot throw
    return true;
}

}  // namespace

BOOL Mesh::setNumVerts(int count, BOOL keep, BOOL) {
    const bool ok = Resize(vertStore_, count, keep != FALSE);
    numVerts = static_cast<int>(vertStore_.size());
    relink();
    return ok ? TRUE : FALSE;
}

BOOL Mesh::setNumFaces(int count, BOOL keep, BOOL) {
    const bool ok = Resize(faceStore_, count, keep != FALSE);
    numFaces = static_cast<int>(faceStore_.size());
    relink();
    return ok ? TRUE : FALSE;
}

void Mesh::FreeAll() {
    std::vector<Point3>().swap(vertStore_);
    std::vector<Face>().swap(faceStore_);
    numVerts = numFaces = 0;
    relink();
}

Box3 Mesh::getBoundingBox() const {
    Box3 box;
    for (int i = 0; i < numVerts; ++i) box += verts[i];
    return box;
}
