/*
 * Builds, combines and inverts 4 × 4 transforms, and carries the planar part to and from
 * CGAffineTransform. Products and inverses work on an indexable copy of the sixteen fields and are
 * written back at the end. The functions that add a step to a transform build it as a matrix of
 * its own and put it in front of the product.
 */
#include "platform/ui/CATransform3D.h"

#include <array>
#include <cmath>

namespace zd {

namespace {

using Matrix = std::array<std::array<CGFloat, 4>, 4>;

Matrix rows(const CATransform3D& t) {
    return {{{t.m11, t.m12, t.m13, t.m14}, {t.m21, t.m22, t.m23, t.m24}, {t.m31, t.m32, t.m33, t.m34}, {t.m41, t.m42, t.m43, t.m44}}};
}

CATransform3D fromRows(const Matrix& m) {
    return {m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3],
            m[2][0], m[2][1], m[2][2], m[2][3], m[3][0], m[3][1], m[3][2], m[3][3]};
}

} // namespace

CATransform3D CATransform3DMakeTranslation(CGFloat tx, CGFloat ty, CGFloat tz) {
    CATransform3D t;
    t.m41 = tx;
    t.m42 = ty;
    t.m43 = tz;
    return t;
}

CATransform3D CATransform3DMakeScale(CGFloat sx, CGFloat sy, CGFloat sz) {
    CATransform3D t;
    t.m11 = sx;
    t.m22 = sy;
    t.m33 = sz;
    return t;
}

// The axis is scaled to unit length first, so (0, 0, 2) turns the same as (0, 0, 1). A quarter
// turn about z has c = 0, s = 1, k = 1, which gives m12 = 1 and m21 = -1: the point (1, 0) goes to
// (0, 1).
CATransform3D CATransform3DMakeRotation(CGFloat angle, CGFloat x, CGFloat y, CGFloat z) {
    CGFloat length = std::sqrt(x * x + y * y + z * z);
    if (length == 0) return CATransform3DIdentity;
    x /= length;
    y /= length;
    z /= length;
    CGFloat c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    // Rows chosen so that a rotation about z matches CGAffineTransformMakeRotation.
    return {x * x * k + c,     x * y * k + z * s, x * z * k - y * s, 0,
            y * x * k - z * s, y * y * k + c,     y * z * k + x * s, 0,
            z * x * k + y * s, z * y * k - x * s, z * z * k + c,     0,
            0,                 0,                 0,                 1};
}

CATransform3D CATransform3DConcat(const CATransform3D& a, const CATransform3D& b) {
    // r must start at zero because the loop adds into it.
    Matrix x = rows(a), y = rows(b), r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[i][j] += x[i][k] * y[k][j];
    return fromRows(r);
}

// The new step comes before t, so t acts on it too: translating a scale of 2 by 10 gives m41 = 10
// * 2 = 20, and x = 1 lands on 22.
CATransform3D CATransform3DTranslate(const CATransform3D& t, CGFloat tx, CGFloat ty, CGFloat tz) {
    return CATransform3DConcat(CATransform3DMakeTranslation(tx, ty, tz), t);
}

CATransform3D CATransform3DScale(const CATransform3D& t, CGFloat sx, CGFloat sy, CGFloat sz) {
    return CATransform3DConcat(CATransform3DMakeScale(sx, sy, sz), t);
}

CATransform3D CATransform3DRotate(const CATransform3D& t, CGFloat angle, CGFloat x, CGFloat y, CGFloat z) {
    return CATransform3DConcat(CATransform3DMakeRotation(angle, x, y, z), t);
}

// Row operations that turn a into the identity turn inv, which starts as the identity, into the
// inverse.
CATransform3D CATransform3DInvert(const CATransform3D& t) {
    // Gauss-Jordan with partial pivoting.
    Matrix a = rows(t), inv{};
    for (int i = 0; i < 4; ++i) inv[i][i] = 1;
    for (int col = 0; col < 4; ++col) {
        // A quarter turn about z leaves almost nothing in m11, so the row holding -1 is moved up
        // to divide by.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (std::fabs(a[pivot][col]) < 1e-12) return t;
        std::swap(a[col], a[pivot]);
        std::swap(inv[col], inv[pivot]);
        // Copied first, because the loop overwrites a[col][col] with 1 while later columns still
        // need the divisor.
        CGFloat p = a[col][col];
        for (int j = 0; j < 4; ++j) {
            a[col][j] /= p;
            inv[col][j] /= p;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0) continue;
            // Also a copy: a[r][col] becomes 0 partway through the row.
            CGFloat f = a[r][col];
            for (int j = 0; j < 4; ++j) {
                a[r][j] -= f * a[col][j];
                inv[r][j] -= f * inv[col][j];
            }
        }
    }
    return fromRows(inv);
}

// The comparison is exact, with no tolerance. A scale with sz = 2 is not affine, even though it
// looks flat.
bool CATransform3DIsAffine(const CATransform3D& t) {
    return t.m13 == 0 && t.m14 == 0 && t.m23 == 0 && t.m24 == 0 && t.m31 == 0 && t.m32 == 0 && t.m33 == 1 &&
           t.m34 == 0 && t.m43 == 0 && t.m44 == 1;
}

CATransform3D CATransform3DMakeAffineTransform(const CGAffineTransform& t) {
    CATransform3D r;
    r.m11 = t.a;
    r.m12 = t.b;
    r.m21 = t.c;
    r.m22 = t.d;
    r.m41 = t.tx;
    r.m42 = t.ty;
    return r;
}

// Whatever lies outside these six entries is dropped without notice; CATransform3DIsAffine tells
// whether that loses anything.
CGAffineTransform CATransform3DGetAffineTransform(const CATransform3D& t) {
    return CGAffineTransformMake(t.m11, t.m12, t.m21, t.m22, t.m41, t.m42);
}

} // namespace zd
