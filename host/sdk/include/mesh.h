// Mesh and Face: the triangle mesh of TriObject.
#pragma once

#include "geometry.h"
#include "maxtypes.h"

#include <vector>

#define EDGE_A (1 << 0)   // edge from corner 0 to 1 visible
#define EDGE_B (1 << 1)   // 1 to 2
#define EDGE_C (1 << 2)   // 2 to 0
#define EDGE_ALL (EDGE_A | EDGE_B | EDGE_C)
#define FACE_MATID_SHIFT 16
#define FACE_MATID_MASK 0xFFFF

class Face {
public:
    DWORD v[3] = {0, 0, 0};
    DWORD smGroup = 0;
    DWORD flags = 0;   // bits 0-2 edge visibility, upper 16 bits the material id

    void setVerts(DWORD a, DWORD b, DWORD c) { v[0] = a; v[1] = b; v[2] = c; }
    void setSmGroup(DWORD group) { smGroup = group; }
    DWORD getSmGroup() const { return smGroup; }
    void setMatID(MtlID id) { flags = (flags & ~(FACE_MATID_MASK << FACE_MATID_SHIFT)) | (DWORD(id) << FACE_MATID_SHIFT); }
    MtlID getMatID() const { return MtlID((flags >> FACE_MATID_SHIFT) & FACE_MATID_MASK); }
    void setEdgeVisFlags(int va, int vb, int vc);
    void setEdgeVis(int edge, int visible);   // edge 0..2
    int getEdgeVis(int edge) const { return (edge >= 0 && edge < 3 && (flags & (1u << edge))) ? 1 : 0; }
};

// Arrays grow geometrically, so growing by one voxel at a time stays linear overall.
// verts and faces point at the arrays; a resize may move them.
class Mesh {
public:
    Mesh();
    Mesh(const Mesh& o);
    Mesh& operator=(const Mesh& o);
    Mesh(Mesh&& o) noexcept;             // o is left empty
    Mesh& operator=(Mesh&& o) noexcept;
    ~Mesh();

    // Resize to count elements; with keep the first min(old, count) survive, new ones are zero.
    // FALSE (and the mesh unchanged) for a negative count or when memory runs out.
    BOOL setNumVerts(int count, BOOL keep = FALSE, BOOL synchronous = FALSE);
    BOOL setNumFaces(int count, BOOL keep = FALSE, BOOL synchronous = FALSE);
    int getNumVerts() const { return numVerts; }
    int getNumFaces() const { return numFaces; }
    void setVert(int i, const Point3& p) { verts[i] = p; }
    void setVert(int i, float x, float y, float z) { verts[i] = Point3(x, y, z); }
    Point3& getVert(int i) { return verts[i]; }
    const Point3& getVert(int i) const { return verts[i]; }
    void FreeAll();                       // no vertices, no faces, memory released
    Box3 getBoundingBox() const;

    int numVerts = 0;
    int numFaces = 0;
    Point3* verts = nullptr;
    Face* faces = nullptr;

    // ours: how many elements fit before the next reallocation
    int vertCapacity() const { return static_cast<int>(vertStore_.capacity()); }
    int faceCapacity() const { return static_cast<int>(faceStore_.capacity()); }

private:
    void relink();
    std::vector<Point3> vertStore_;
    std::vector<Face> faceStore_;
};
