/*
 * Float arithmetic for matrices, vectors, planes and quaternions, plus the bounds of point sets.
 * Vectors are rows multiplied from the left: translation sits in the fourth matrix row, and in a
 * product a x b the effect of a comes first. Nothing is kept between calls. Results computed from
 * an input of the same type are finished in a local or temporary before they reach the output,
 * which lets both be one object. Float addition is not associative, so regrouping the terms of a
 * sum can change its last bits.
 */
#include "platform/PlatMath.h"

#include <cmath>

namespace plat {

Matrix* MatrixIdentity(Matrix* out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out->m[r][c] = (r == c) ? 1.0f : 0.0f;
    return out;
}

Matrix* MatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b)
{
    // Each result row needs the whole matching row of a and all of b. Written straight into out,
    // the first element stored would spoil later sums whenever out is one of the inputs.
    Matrix t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[r][c] = a->m[r][0] * b->m[0][c] + a->m[r][1] * b->m[1][c] + a->m[r][2] * b->m[2][c] +
                        a->m[r][3] * b->m[3][c];
    *out = t;
    return out;
}

// Inverse by cofactors: the 2 x 2 determinants of the upper two rows (s) and
// of the lower two rows (c) give every 3 x 3 minor in three products.
Matrix* MatrixInverse(Matrix* out, float* determinant, const Matrix* m)
{
    // The s values come from rows 0 and 1, the c values from rows 2 and 3, both over the column
    // pairs 01, 02, 03, 12, 13, 23 in that order.
    const float(*a)[4] = m->m;
    const float s0 = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    const float s1 = a[0][0] * a[1][2] - a[0][2] * a[1][0];
    const float s2 = a[0][0] * a[1][3] - a[0][3] * a[1][0];
    const float s3 = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    const float s4 = a[0][1] * a[1][3] - a[0][3] * a[1][1];
    const float s5 = a[0][2] * a[1][3] - a[0][3] * a[1][2];
    const float c0 = a[2][0] * a[3][1] - a[2][1] * a[3][0];
    const float c1 = a[2][0] * a[3][2] - a[2][2] * a[3][0];
    const float c2 = a[2][0] * a[3][3] - a[2][3] * a[3][0];
    const float c3 = a[2][1] * a[3][2] - a[2][2] * a[3][1];
    const float c4 = a[2][1] * a[3][3] - a[2][3] * a[3][1];
    const float c5 = a[2][2] * a[3][3] - a[2][3] * a[3][2];

    // Each upper determinant is paired with the lower one over the two remaining columns. For a
    // diagonal of 2, 4, 5, 1 only s0 = 8 and c5 = 5 are nonzero, so det is 40.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Stored before the singular test, so a caller that gets null still receives the 0.
    if (determinant)
        *determinant = det;
    // Only an exact zero is refused; a nearly singular matrix still yields an inverse, with very
    // large elements.
    if (det == 0.0f)
        return nullptr;
    const float inv = 1.0f / det;

    Matrix t;
    // These are the cofactors already transposed, divided by det. The first two columns use the c
    // values, the last two the s values. With the diagonal 2, 4, 5, 1 this element is 4 * 5 / 40 =
    // 0.5, the reciprocal of 2.
    t.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * inv;
    t.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * inv;
    t.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * inv;
    t.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * inv;
    t.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * inv;
    t.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * inv;
    t.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * inv;
    t.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * inv;
    t.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * inv;
    t.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * inv;
    t.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * inv;
    t.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * inv;
    t.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * inv;
    t.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * inv;
    t.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * inv;
    t.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * inv;
    *out = t;
    return out;
}

Matrix* MatrixTranspose(Matrix* out, const Matrix* m)
{
    // In place, element [0][1] would be overwritten before [1][0] could read it.
    Matrix t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[r][c] = m->m[c][r];
    *out = t;
    return out;
}

Matrix* MatrixScaling(Matrix* out, float sx, float sy, float sz)
{
    MatrixIdentity(out);
    out->m[0][0] = sx;
    out->m[1][1] = sy;
    out->m[2][2] = sz;
    return out;
}

Matrix* MatrixPerspectiveFovLH(Matrix* out, float fovy, float aspect, float zn, float zf)
{
    // The tangent is taken in double and rounded once to float: that is the
    // correctly rounded float tangent, whatever the C library's tanf gives.
    const float tangent = static_cast<float>(std::tan(static_cast<double>(fovy / 2.0f)));
    const float yScale = 1.0f / tangent;
    // Dividing by aspect narrows x for a wide view: a 90 degree fovy gives yScale 1, and aspect 2
    // then gives xScale 0.5. Neither aspect nor the tangent may be zero.
    const float xScale = yScale / aspect;
    *out = Matrix{};
    out->m[0][0] = xScale;
    out->m[1][1] = yScale;
    // The depth terms need zf different from zn. With zn = 1 and zf = 5 they are 1.25 and -1.25: z
    // = 1 gives 0 / 1 = 0, and z = 5 gives (6.25 - 1.25) / 5 = 1.
    out->m[2][2] = zf / (zf - zn);
    // Copies the view-space z into w, so the later division by w shrinks distant things.
    out->m[2][3] = 1.0f;
    out->m[3][2] = -zn * zf / (zf - zn);
    return out;
}

Vector4* Vec3Transform(Vector4* out, const Vector3* v, const Matrix* m)
{
    const Vector4 t = {
        v->x * m->m[0][0] + v->y * m->m[1][0] + v->z * m->m[2][0] + m->m[3][0],
        v->x * m->m[0][1] + v->y * m->m[1][1] + v->z * m->m[2][1] + m->m[3][1],
        v->x * m->m[0][2] + v->y * m->m[1][2] + v->z * m->m[2][2] + m->m[3][2],
        v->x * m->m[0][3] + v->y * m->m[1][3] + v->z * m->m[2][3] + m->m[3][3],
    };
    *out = t;
    return out;
}

Vector3* Vec3TransformCoord(Vector3* out, const Vector3* v, const Matrix* m)
{
    // The caller must make sure w is not zero. An affine matrix gives w = 1, but under the
    // projection above w is the view z, so a point at z = 0 has no finite result.
    Vector4 t;
    Vec3Transform(&t, v, m);
    *out = Vector3{t.x / t.w, t.y / t.w, t.z / t.w};
    return out;
}

Vector3* Vec3TransformNormal(Vector3* out, const Vector3* v, const Matrix* m)
{
    const Vector3 t = {
        v->x * m->m[0][0] + v->y * m->m[1][0] + v->z * m->m[2][0],
        v->x * m->m[0][1] + v->y * m->m[1][1] + v->z * m->m[2][1],
        v->x * m->m[0][2] + v->y * m->m[1][2] + v->z * m->m[2][2],
    };
    *out = t;
    return out;
}

Vector3* PlaneIntersectLine(Vector3* out, const Plane* p, const Vector3* v1, const Vector3* v2)
{
    const Vector3 d = {v2->x - v1->x, v2->y - v1->y, v2->z - v1->z};
    // Zero when the direction is perpendicular to the plane's normal, and also when v1 and v2
    // coincide; both cases return null.
    const float along = p->a * d.x + p->b * d.y + p->c * d.z;
    if (along == 0.0f)
        return nullptr;
    // The plane is ax + by + cz + d = 0, and its normal need not have unit length because the
    // length cancels here. For the plane y = 0 with v1.y = 4 and v2.y = 2, along is -2 and t is
    // -2, so y becomes 4 - (-2)(-2) = 0. The point found may lie outside the segment.
    const float t = (p->d + (p->a * v1->x + p->b * v1->y + p->c * v1->z)) / along;
    *out = Vector3{v1->x - t * d.x, v1->y - t * d.y, v1->z - t * d.z};
    return out;
}

Quaternion* QuaternionRotationMatrix(Quaternion* out, const Matrix* m)
{
    const float (*a)[4] = m->m;
    const float trace = a[0][0] + a[1][1] + a[2][2];
    Quaternion q;
    // Each branch solves first for a component that is large enough to divide by, then gets the
    // others from sums or differences of mirrored elements. For a pure rotation s is thereby at
    // least 2. A half turn about x has the diagonal 1, -1, -1 and trace -1, so the next branch
    // takes it: s = 4 and x = 1.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;  // 4w
        q = {(a[1][2] - a[2][1]) / s, (a[2][0] - a[0][2]) / s, (a[0][1] - a[1][0]) / s, 0.25f * s};
    } else if (a[0][0] >= a[1][1] && a[0][0] >= a[2][2]) {
        const float s = std::sqrt(1.0f + a[0][0] - a[1][1] - a[2][2]) * 2.0f;  // 4x
        q = {0.25f * s, (a[0][1] + a[1][0]) / s, (a[0][2] + a[2][0]) / s, (a[1][2] - a[2][1]) / s};
    } else if (a[1][1] >= a[2][2]) {
        const float s = std::sqrt(1.0f + a[1][1] - a[0][0] - a[2][2]) * 2.0f;  // 4y
        q = {(a[0][1] + a[1][0]) / s, 0.25f * s, (a[1][2] + a[2][1]) / s, (a[2][0] - a[0][2]) / s};
    } else {
        const float s = std::sqrt(1.0f + a[2][2] - a[0][0] - a[1][1]) * 2.0f;  // 4z
        q = {(a[0][2] + a[2][0]) / s, (a[1][2] + a[2][1]) / s, 0.25f * s, (a[0][1] - a[1][0]) / s};
    }
    *out = q;
    return out;
}

Quaternion* QuaternionSlerp(Quaternion* out, const Quaternion* a, const Quaternion* b, float t)
{
    // Below this angle's cosine distance the sine of the angle is too small
    // to divide by in float.
    constexpr float kLinearAbove = 0.9999f;
    float cosine = a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
    float sign = 1.0f;
    // q and -q are the same rotation. Flipping the sign of b when the dot product is negative
    // selects the shorter arc, so at t = 1 the result can be -b.
    if (cosine < 0.0f) {
        cosine = -cosine;
        sign = -1.0f;
    }
    // The linear weights, kept when the inputs nearly coincide. A dot product rounded to slightly
    // above 1 also stays here and never reaches acos, which would return NaN.
    float wa = 1.0f - t;
    float wb = t;
    if (cosine < kLinearAbove) {
        const float angle = std::acos(cosine);
        const float inverseSine = 1.0f / std::sin(angle);
        // Inputs at right angles with t = 0.5 get both weights as sin 45 degrees, about 0.707,
        // which keeps the result at unit length.
        wa = std::sin((1.0f - t) * angle) * inverseSine;
        wb = std::sin(t * angle) * inverseSine;
    }
    wb *= sign;
    *out = Quaternion{wa * a->x + wb * b->x, wa * a->y + wb * b->y, wa * a->z + wb * b->z, wa * a->w + wb * b->w};
    return out;
}

Quaternion* QuaternionNormalize(Quaternion* out, const Quaternion* q)
{
    const float length = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
    // Without this test a zero quaternion would become 0 / 0, which is NaN in every component.
    if (length == 0.0f) {
        *out = Quaternion{0.0f, 0.0f, 0.0f, 0.0f};
        return out;
    }
    *out = Quaternion{q->x / length, q->y / length, q->z / length, q->w / length};
    return out;
}

Matrix* MatrixRotationQuaternion(Matrix* out, const Quaternion* q)
{
    // The products assume unit length; no scale is divided out. A quarter turn about z has zz = zw
    // = 0.5, so the first row becomes (0, 1, 0) and the x axis turns to y.
    const float xx = q->x * q->x, yy = q->y * q->y, zz = q->z * q->z;
    const float xy = q->x * q->y, xz = q->x * q->z, yz = q->y * q->z;
    const float xw = q->x * q->w, yw = q->y * q->w, zw = q->z * q->w;
    *out = Matrix{{
        {1.0f - 2.0f * (yy + zz), 2.0f * (xy + zw), 2.0f * (xz - yw), 0.0f},
        {2.0f * (xy - zw), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + xw), 0.0f},
        {2.0f * (xz + yw), 2.0f * (yz - xw), 1.0f - 2.0f * (xx + yy), 0.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
    }};
    return out;
}

float Vec3Length(const Vector3* v)
{
    return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}

float Vec3Dot(const Vector3* a, const Vector3* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

// The operand order sets the sign: x cross y gives +z, and swapping a and b negates the result.
Vector3* Vec3Cross(Vector3* out, const Vector3* a, const Vector3* b)
{
    *out = Vector3{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    return out;
}

Vector3* Vec3Normalize(Vector3* out, const Vector3* v)
{
    const float length = Vec3Length(v);
    if (length == 0.0f) {
        *out = Vector3{0.0f, 0.0f, 0.0f};
        return out;
    }
    *out = Vector3{v->x / length, v->y / length, v->z / length};
    return out;
}

namespace {

// The stride counts bytes, so positions can sit inside larger vertex records: index 3 with stride
// 32 reads at byte 96. Widening i first keeps the product from wrapping at 32 bits where size_t is
// larger.
const Vector3& PositionAt(const Vector3* first, uint32_t i, uint32_t stride)
{
    return *reinterpret_cast<const Vector3*>(reinterpret_cast<const uint8_t*>(first) + size_t(i) * stride);
}

}  // namespace

void ComputeBoundingBox(const Vector3* first, uint32_t count, uint32_t stride, Vector3* minimum, Vector3* maximum)
{
    Vector3 lo{0.0f, 0.0f, 0.0f}, hi{0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < count; ++i) {
        const Vector3& p = PositionAt(first, i, stride);
        // The first point seeds both corners. Starting from the zeros instead would pull the
        // origin into a box around (5, 5, 5).
        if (i == 0) {
            lo = hi = p;
            continue;
        }
        lo = Vector3{std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = Vector3{std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    *minimum = lo;
    *maximum = hi;
}

void ComputeBoundingSphere(const Vector3* first, uint32_t count, uint32_t stride, Vector3* centre, float* radius)
{
    // Two passes, since the distances need the finished mean. The sphere is not always the
    // smallest one: x positions 0, 0 and 3 give centre 1 and radius 2, where 1.5 would do.
    Vector3 mean{0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < count; ++i) {
        const Vector3& p = PositionAt(first, i, stride);
        mean = Vector3{mean.x + p.x, mean.y + p.y, mean.z + p.z};
    }
    // With no points the division would be 0 / 0.
    if (count > 0)
        mean = Vector3{mean.x / float(count), mean.y / float(count), mean.z / float(count)};
    float farthest = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const Vector3& p = PositionAt(first, i, stride);
        const Vector3 d{p.x - mean.x, p.y - mean.y, p.z - mean.z};
        farthest = std::fmax(farthest, Vec3Length(&d));
    }
    *centre = mean;
    *radius = farthest;
}

}  // namespace plat
