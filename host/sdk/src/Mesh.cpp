// Mesh arrays with geometric growth, and the Face flag helpers.
#include "mesh.h"

#include <algorithm>
#include <new>
#include <utility>

void Face::setEdgeVisFlags(int va, int vb, int vc) {
    flags = (flags & ~DWORD(EDGE_ALL)) | (va ? EDGE_A : 0) | (vb ? EDGE_B : 0) | (vc ? EDGE_C : 0);
}

Mesh::Mesh() = default;
Mesh::~Mesh() = default;

Mesh::Mesh(const Mesh& o) { *this = o; }

Mesh& Mesh::operator=(const Mesh& o) {
    if (this != &o) {
        if (!vertStore_.assign(o.verts, static_cast<std::size_t>(o.numVerts)) ||
            !faceStore_.assign(o.faces, static_cast<std::size_t>(o.numFaces)))
            throw std::bad_alloc();
        numVerts = o.numVerts;
        numFaces = o.numFaces;
        relink();
    }
    return *this;
}

Mesh::Mesh(Mesh&& o) noexcept { *this = std::move(o); }

Mesh& Mesh::operator=(Mesh&& o) noexcept {
    if (this != &o) {
        vertStore_.swap(o.vertStore_);
        faceStore_.swap(o.faceStore_);
        numVerts = o.numVerts;
        numFaces = o.numFaces;
        relink();
        o.FreeAll();
    }
    return *this;
}

void Mesh::relink() {
    verts = vertStore_.data();
    faces = faceStore_.data();
}

BOOL Mesh::setNumVerts(int count, BOOL keep, BOOL) {
    if (count < 0 || !vertStore_.resize(static_cast<std::size_t>(count), keep != FALSE)) return FALSE;
    numVerts = count;
    relink();
    return TRUE;
}

BOOL Mesh::setNumFaces(int count, BOOL keep, BOOL) {
    if (count < 0 || !faceStore_.resize(static_cast<std::size_t>(count), keep != FALSE)) return FALSE;
    numFaces = count;
    relink();
    return TRUE;
}

void Mesh::FreeAll() {
    vertStore_.release();
    faceStore_.release();
    numVerts = numFaces = 0;
    relink();
}
