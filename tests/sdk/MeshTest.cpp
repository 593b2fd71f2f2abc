// Mesh arrays, face flags, and the affine matrices the import places nodes with.
#include "maxsdk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// New vertices hold no promised value (the host documents none), so only kept ones are checked;
// new faces are default faces.
TEST(Mesh, ResizeKeepsTheFirstElementsOnlyWhenAskedAndNewFacesAreDefault) {
    Mesh m;
    ASSERT_TRUE(m.setNumVerts(3));
    m.setVert(0, 1, 2, 3);
    m.setVert(2, 7, 8, 9);
    ASSERT_TRUE(m.setNumVerts(5, TRUE, TRUE));
    EXPECT_EQ(m.getNumVerts(), 5);
    EXPECT_EQ(m.getVert(0), Point3(1, 2, 3));
    EXPECT_EQ(m.getVert(2), Point3(7, 8, 9));
    ASSERT_TRUE(m.setNumVerts(100000, TRUE));  // moves the array: the kept ones go along
    EXPECT_EQ(m.getVert(2), Point3(7, 8, 9));
    m.setVert(99999, 4, 5, 6);
    EXPECT_EQ(m.getVert(99999), Point3(4, 5, 6));
    ASSERT_TRUE(m.setNumVerts(1, TRUE));
    EXPECT_EQ(m.getNumVerts(), 1);
    EXPECT_EQ(m.getVert(0), Point3(1, 2, 3));

    ASSERT_TRUE(m.setNumFaces(2));
    m.faces[1].setVerts(0, 1, 2);
    // Sets the highest and the lowest bit of the mask, so a resize that kept only part of the 32
    // bits would show.
    m.faces[1].setSmGroup(0x80000001u);
    ASSERT_TRUE(m.setNumFaces(4, TRUE));
    EXPECT_EQ(m.faces[1].v[2], 2u);
    EXPECT_EQ(m.faces[1].getSmGroup(), 0x80000001u);
    EXPECT_EQ(m.faces[3].flags, 0u);
    EXPECT_EQ(m.getNumFaces(), 4);
    // Shrinking to 1 and growing back to 3 brings back a slot that held group 0x80000001; growth
    // has to reset such slots even when the array does not move.
    ASSERT_TRUE(m.setNumFaces(1, TRUE));
    ASSERT_TRUE(m.setNumFaces(3, TRUE));
    EXPECT_EQ(m.faces[1].getSmGroup(), 0u);  // shrunk away, not resurrected
    ASSERT_TRUE(m.setNumFaces(3, FALSE));
    EXPECT_EQ(m.faces[0].v[0], 0u);
    EXPECT_EQ(m.getNumFaces(), 3);
}

TEST(Mesh, BadCountsFailAndLeaveTheMeshAsItWas) {
    Mesh m;
    m.setNumVerts(2);
    m.setVert(1, 4, 5, 6);
    EXPECT_FALSE(m.setNumVerts(-1, TRUE));
    EXPECT_FALSE(m.setNumFaces(-5));
    EXPECT_EQ(m.getNumVerts(), 2);
    EXPECT_EQ(m.getVert(1), Point3(4, 5, 6));
    m.FreeAll();
    EXPECT_EQ(m.getNumVerts(), 0);
    EXPECT_EQ(m.getNumFaces(), 0);
    EXPECT_EQ(m.vertCapacity(), 0);
}

TEST(Mesh, GrowingOneVoxelAtATimeReallocatesLogarithmicallyOften) {
    Mesh m;
    int reallocations = 0;
    const Point3* last = nullptr;
    for (int n = 1; n <= 100000; n += 7) {
        ASSERT_TRUE(m.setNumVerts(n, TRUE, TRUE));
        // Counts changes of the array's address, the first allocation included because last starts
        // as null. Doubling from 1 passes 99996 at 131072 after 17 steps, within the limit of 20;
        // growing to the exact count could move the array at each of the 14286 sizes.
        if (m.verts != last) ++reallocations;
        last = m.verts;
        // Index n - 1 gets the value n, so vertex 7, written when n was 8, must outlive every
        // later move to be found in the copy below.
        m.setVert(n - 1, float(n), 0, 0);
    }
    EXPECT_LE(reallocations, 20);
    EXPECT_EQ(m.getVert(99995).x, 99996.0f);  // the last n was 99996
    Mesh copy = m;
    EXPECT_EQ(copy.getNumVerts(), m.getNumVerts());
    EXPECT_NE(copy.verts, m.verts);
    EXPECT_EQ(copy.getVert(7).x, 8.0f);
}

TEST(Face, MaterialIdSitsInTheUpperHalfOfTheFlagsBesideTheEdgeBits) {
    Face f;
    f.setEdgeVisFlags(1, 0, 1);
    EXPECT_EQ(f.flags, DWORD(EDGE_A | EDGE_C));
    f.setMatID(0xFFFF);
    EXPECT_EQ(f.flags, 0xFFFF0000u | EDGE_A | EDGE_C);
    // Setting 3 over 0xFFFF shows that the old ID is cleared first; merging the bits would leave
    // 0xFFFF.
    f.setMatID(3);
    EXPECT_EQ(f.getMatID(), 3);
    EXPECT_EQ(f.flags >> 16, 3u);
    f.flags |= 7;
    EXPECT_EQ(f.getMatID(), 3);
    EXPECT_EQ(f.getEdgeVis(1), 1);
    EXPECT_EQ(f.getEdgeVis(5), 0);
}

TEST(Matrix3, ProductCarriesByTheLeftFirstAndInverseUndoes) {
    // Points are rows, so the left factor acts first: (1,0,0) turns to (0,1,0), then moves to
    // (10,1,0). Swapped factors would give (0,11,0).
    const Matrix3 n = RotateZMatrix(std::numbers::pi_v<float> / 2) * TransMatrix(Point3(10, 0, 0));
    const Point3 p(1, 0, 0);
    const Point3 q = p * n;  // rotated to (0,1,0), then moved
    EXPECT_NEAR(q.x, 10, 1e-5);
    EXPECT_NEAR(q.y, 1, 1e-5);
    Matrix3 v = RotateXMatrix(0.3f);
    v.Translate(Point3(1, 2, 3));
    Matrix3 placed = n;
    // placed is n expressed in v's space, so multiplying by v again must return q. A child's local
    // matrix follows from its world matrix in the same way.
    placed *= Inverse(v);
    const Point3 back = (p * placed) * v;
    EXPECT_NEAR(back.x, q.x, 1e-4);
    EXPECT_NEAR(back.y, q.y, 1e-4);
    EXPECT_NEAR(back.z, q.z, 1e-4);
    EXPECT_TRUE((v * Inverse(v)).Equals(Matrix3(), 1e-5f));
    // No inverse exists here and the identity comes back, so the result alone does not tell a
    // caller that inversion failed.
    Matrix3 singular(0);
    EXPECT_TRUE(Inverse(singular).IsIdentity());
}

}  // namespace
