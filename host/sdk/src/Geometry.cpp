// Matrix3 and friends: affine 4x3 matrices for row vectors.
#include "geometry.h"

#include <cmath>

Box3& Box3::operator+=(const Point3& p) {
    if (IsEmpty()) {
        pmin = pmax = p;
        return *this;
    }
    for (int i = 0; i < 3; ++i) {
        if (p[i] < pmin[i]) pmin[i] = p[i];
        if (p[i] > pmax[i]) pmax[i] = p[i];
    }
    return *this;
}

Matrix3::Matrix3(const Point3& r0, const Point3& r1, const Point3& r2, const Point3& r3) {
    SetRow(0, r0);
    SetRow(1, r1);
    SetRow(2, r2);
    SetRow(3, r3);
}

void Matrix3::IdentityMatrix() {
    Zero();
    m[0][0] = m[1][1] = m[2][2] = 1.0f;
}

void Matrix3::Zero() {
    for (auto& row : m)
        for (float& v : row) v = 0.0f;
}

Point3 Matrix3::GetRow(int i) const { return Point3(m[i][0], m[i][1], m[i][2]); }

void Matrix3::SetRow(int i, const Point3& p) {
    m[i][0] = p.x;
    m[i][1] = p.y;
    m[i][2] = p.z;
}

void Matrix3::Translate(const Point3& p) { SetTrans(GetTrans() + p); }
void Matrix3::RotateX(float a) { *this *= RotateXMatrix(a); }

bool Matrix3::IsIdentity() const { return Equals(Matrix3(), 0.0f); }

bool Matrix3::Equals(const Matrix3& o, float epsilon) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(m[i][j] - o.m[i][j]) > epsilon) return false;
    return true;
}

bool Matrix3::operator==(const Matrix3& o) const { return Equals(o, 0.0f); }

Matrix3 Matrix3::operator*(const Matrix3& b) const {
    Matrix3 r(0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k) s += m[i][k] * b.m[k][j];
            r.m[i][j] = s + (i == 3 ? b.m[3][j] : 0.0f);
        }
    return r;
}

Matrix3& Matrix3::operator*=(const Matrix3& b) { return *this = *this * b; }

Point3 operator*(const Point3& p, const Matrix3& m) {
    return Point3(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                  p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                  p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]);
}

Matrix3 Inverse(const Matrix3& a) {
    const auto& m = a.m;
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    if (det == 0.0f || !std::isfinite(det)) return Matrix3();
    const float inv = 1.0f / det;
    Matrix3 r(0);
    r.m[0][0] = c00 * inv;
    r.m[1][0] = c01 * inv;
    r.m[2][0] = c02 * inv;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
    // translation: -t * R^-1
    const Point3 t = a.GetTrans();
    for (int j = 0; j < 3; ++j) r.m[3][j] = -(t.x * r.m[0][j] + t.y * r.m[1][j] + t.z * r.m[2][j]);
    return r;
}

Matrix3 TransMatrix(const Point3& p) {
    Matrix3 r;
    r.SetTrans(p);
    return r;
}

// Rotations as the host gives them: a positive angle turns counter-clockwise seen from the
// positive axis, expressed for row vectors.
Matrix3 RotateXMatrix(float a) {
    Matrix3 r;
    const float c = std::cos(a), s = std::sin(a);
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

Matrix3 RotateYMatrix(float a) {
    Matrix3 r;
    const float c = std::cos(a), s = std::sin(a);
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Matrix3 RotateZMatrix(float a) {
    Matrix3 r;
    const float c = std::cos(a), s = std::sin(a);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}
