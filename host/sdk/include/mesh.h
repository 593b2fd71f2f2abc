// Mesh and Face: the triangle mesh of TriObject.
#pragma once

#include "geometry.h"
#include "maxtypes.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#define EDGE_A (1 << 0)  // edge from corner 0 to 1 visible
#define EDGE_B (1 << 1)  // 1 to 2
#define EDGE_C (1 << 2)  // 2 to 0
#define EDGE_ALL (EDGE_A | EDGE_B | EDGE_C)
#define FACE_MATID_SHIFT 16
#define FACE_MATID_MASK 0xFFFF

class Face {
public:
    DWORD v[3] = {0, 0, 0};
    DWORD smGroup = 0;
    DWORD flags = 0;  // bits 0-2 edge visibility, upper 16 bits the material id

    void setVerts(DWORD a, DWORD b, DWORD c) {
        v[0] = a;
        v[1] = b;
        v[2] = c;
    }
    void setSmGroup(DWORD group) { smGroup = group; }
    DWORD getSmGroup() const { return smGroup; }
    void setMatID(MtlID id) {
        flags = (flags & ~(FACE_MATID_MASK << FACE_MATID_SHIFT)) | (DWORD(id) << FACE_MATID_SHIFT);
    }
    MtlID getMatID() const { return MtlID((flags >> FACE_MATID_SHIFT) & FACE_MATID_MASK); }
    void setEdgeVisFlags(int va, int vb, int vc);
    int getEdgeVis(int edge) const { return (edge >= 0 && edge < 3 && (flags & (1u << edge))) ? 1 : 0; }
};

// One mesh array. Capacity doubles, so growing by one voxel at a time stays linear overall.
// With kConstructNew false, new elements are left as the allocator gives them (the SDK promises
// nothing about new vertices, and a writer that sets every one would otherwise write each byte
// twice); with it true they are default-constructed.
template <typename T, bool kConstructNew>
class MeshStore {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    MeshStore() = default;
    MeshStore(const MeshStore&) = delete;
    MeshStore& operator=(const MeshStore&) = delete;
    ~MeshStore() { std::free(items_); }

    T* data() const { return items_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }

    // Makes room for count elements; with keep the first min(size, count) survive. False, and
    // the store unchanged, when memory runs out.
    bool resize(std::size_t count, bool keep) {
        if (count > capacity_) {
            std::size_t cap = capacity_ < 16 ? 16 : capacity_;
            while (cap < count) cap *= 2;
            if (cap > static_cast<std::size_t>(-1) / sizeof(T)) return false;
            T* grown = static_cast<T*>(std::malloc(cap * sizeof(T)));
            if (!grown) return false;
            if (keep && size_) std::memcpy(static_cast<void*>(grown), items_, size_ * sizeof(T));
            std::free(items_);
            items_ = grown;
            capacity_ = cap;
        }
        if constexpr (kConstructNew)
            for (std::size_t i = keep ? size_ : 0; i < count; ++i) new (items_ + i) T();
        size_ = count;
        return true;
    }
    bool assign(const T* from, std::size_t count) {
        if (!resize(count, false)) return false;
        if (count) std::memcpy(static_cast<void*>(items_), from, count * sizeof(T));
        return true;
    }
    void swap(MeshStore& o) noexcept {
        std::swap(items_, o.items_);
        std::swap(size_, o.size_);
        std::swap(capacity_, o.capacity_);
    }
    void release() {
        std::free(items_);
        items_ = nullptr;
        size_ = capacity_ = 0;
    }

private:
    T* items_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// verts and faces point at the arrays; a resize may move them.
class Mesh {
public:
    Mesh();
    Mesh(const Mesh& o);
    Mesh& operator=(const Mesh& o);
    Mesh(Mesh&& o) noexcept;  // o is left empty
    Mesh& operator=(Mesh&& o) noexcept;
    ~Mesh();

    // Resize to count elements; with keep the first min(old, count) survive. New faces are
    // default Faces; new vertices hold no promised value (the SDK documents none): set each.
    // FALSE (and the mesh unchanged) for a negative count or when memory runs out.
    BOOL setNumVerts(int count, BOOL keep = FALSE, BOOL synchronous = FALSE);
    BOOL setNumFaces(int count, BOOL keep = FALSE, BOOL synchronous = FALSE);
    int getNumVerts() const { return numVerts; }
    int getNumFaces() const { return numFaces; }
    void setVert(int i, const Point3& p) { verts[i] = p; }
    void setVert(int i, float x, float y, float z) { verts[i] = Point3(x, y, z); }
    Point3& getVert(int i) { return verts[i]; }
    const Point3& getVert(int i) const { return verts[i]; }
    void FreeAll();  // no vertices, no faces, memory released

    int numVerts = 0;
    int numFaces = 0;
    Point3* verts = nullptr;
    Face* faces = nullptr;

    // ours: how many elements fit before the next reallocation
    int vertCapacity() const { return static_cast<int>(vertStore_.capacity()); }
    int faceCapacity() const { return static_cast<int>(faceStore_.capacity()); }

private:
    void relink();
    MeshStore<Point3, false> vertStore_;
    // A new face is a default Face (no smoothing, no flags): importers OR edge bits into it.
    MeshStore<Face, true> faceStore_;
};
