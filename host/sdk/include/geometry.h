// Point3, Color, Box3 and Matrix3 (4x3 affine, row vectors: a point is carried as p * M).
#pragma once

#include <cmath>

class Point3 {
public:
    float x = 0, y = 0, z = 0;
    Point3() = default;
    Point3(float X, float Y, float Z) : x(X), y(Y), z(Z) {}
    Point3 operator+(const Point3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Point3 operator-(const Point3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Point3 operator*(float f) const { return {x * f, y * f, z * f}; }
    Point3 operator-() const { return {-x, -y, -z}; }
    Point3& operator+=(const Point3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    bool operator==(const Point3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Point3& o) const { return !(*this == o); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

class Color {
public:
    float r = 0, g = 0, b = 0;
    Color() = default;
    Color(float R, float G, float B) : r(R), g(G), b(B) {}
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Color& o) const { return !(*this == o); }
};

// Axis-aligned box; empty until a point is added.
class Box3 {
public:
    Point3 pmin{1e30f, 1e30f, 1e30f};
    Point3 pmax{-1e30f, -1e30f, -1e30f};
    bool IsEmpty() const { return pmin.x > pmax.x; }
    void Init() { *this = Box3(); }
    Box3& operator+=(const Point3& p);
    Point3 Min() const { return pmin; }
    Point3 Max() const { return pmax; }
};

class Matrix3 {
public:
    Matrix3() { IdentityMatrix(); }  // identity
    explicit Matrix3(int init) {
        if (init) IdentityMatrix();
        else Zero();
    }
    Matrix3(const Point3& r0, const Point3& r1, const Point3& r2, const Point3& r3);

    void IdentityMatrix();
    void Zero();
    Point3 GetRow(int i) const;  // 0..2 the axes, 3 the translation
    void SetRow(int i, const Point3& p);
    Point3 GetTrans() const { return GetRow(3); }
    void SetTrans(const Point3& p) { SetRow(3, p); }
    void Translate(const Point3& p);  // then move by p
    void RotateX(float radians);      // then rotate about the world X axis
    bool IsIdentity() const;
    bool Equals(const Matrix3& o, float epsilon = 1e-5f) const;

    Matrix3& operator*=(const Matrix3& b);  // this = this * b: this first, then b
    Matrix3 operator*(const Matrix3& b) const;
    bool operator==(const Matrix3& o) const;

    float m[4][3];
};

Point3 operator*(const Point3& p, const Matrix3& m);  // p carried by m
Matrix3 Inverse(const Matrix3& m);                    // of the affine map; identity when singular
Matrix3 TransMatrix(const Point3& p);
Matrix3 RotateXMatrix(float radians);
Matrix3 RotateYMatrix(float radians);
Matrix3 RotateZMatrix(float radians);
