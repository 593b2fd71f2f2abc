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

void Mesh::relink() {
    verts = vertStore_.empty() ? nullptr : vertStore_.data();
    faces = faceStore_.empty() ? nullptr : faceStore_.data();
}

namespace {

// Grows the store to hold count, doubling the capacity so repeated growth is linear overall.
// Elements from `live` on are reset, so the caller sees new elements as zero.
template <typename T>
bool Resize(std::vector<T>& store, int& live, int count, bool keep) {
    if (count < 0) return false;
    const std::size_t want = static_cast<std::size_t>(count);
    try {
        if (want > store.size()) {
            std::size_t cap = store.size() < 16 ? 16 : store.size();
            while (cap < want) cap *= 2;
            std::vector<T> grown(cap);
            if (keep)
                for (int i = 0; i < live; ++i) grown[static_cast<std::size_t>(i)] = store[static_cast<std::size_t>(i)];
            store.swap(grown);
        }
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    const std::size_t from = keep ? std::min(static_cast<std::size_t>(live), want) : 0;
    for (std::size_t i = from; i < want; ++i) store[i] = T();
    live = count;
    return true;
}

}  // namespace

BOOL Mesh::setNumVerts(int count, BOOL keep, BOOL) {
    const bool ok = Resize(vertStore_, numVerts, count, keep != FALSE);
    relink();
    return ok ? TRUE : FALSE;
}

BOOL Mesh::setNumFaces(int count, BOOL keep, BOOL) {
    const bool ok = Resize(faceStore_, numFaces, count, keep != FALSE);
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
