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

    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (determinant)
        *determinant = det;
    if (det == 0.0f)
        return nullptr;
    const float inv = 1.0f / det;

    Matrix t;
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
    const float xScale = yScale / aspect;
    *out = Matrix{};
    out->m[0][0] = xScale;
    out->m[1][1] = yScale;
    out->m[2][2] = zf / (zf - zn);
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
    const float along = p->a * d.x + p->b * d.y + p->c * d.z;
    if (along == 0.0f)
        return nullptr;
    const float t = (p->d + (p->a * v1->x + p->b * v1->y + p->c * v1->z)) / along;
    *out = Vector3{v1->x - t * d.x, v1->y - t * d.y, v1->z - t * d.z};
    return out;
}

}  // namespace plat
