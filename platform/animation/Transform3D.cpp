/*
 * Builds and combines 4×4 row-vector transforms, inverts them through shared 2×2 minors, and takes
 * them apart into scale, skew, rotation, translation and perspective. decompose() and recompose()
 * are inverse steps of the same order. interpolate() decomposes both ends, blends each part (slerp
 * for the quaternion, lerp for the rest), and then recomposes. When either end cannot be
 * decomposed, it falls back to blending the sixteen values one by one.
 */
#include "platform/animation/Transform3D.h"

#include <cmath>

namespace anim {

namespace {

using Vec3 = std::array<double, 3>;

double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double length(const Vec3& a) {
    return std::sqrt(dot(a, a));
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// a + f·b
Vec3 combine(const Vec3& a, const Vec3& b, double f) {
    return {a[0] + f * b[0], a[1] + f * b[1], a[2] + f * b[2]};
}
Vec3 scaledBy(const Vec3& a, double f) {
    return {a[0] * f, a[1] * f, a[2] * f};
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// Spherical interpolation of unit quaternions along the shorter arc.
std::array<double, 4> slerp(std::array<double, 4> a, std::array<double, 4> b, double t) {
    // q and −q are the same rotation. A negative dot product means the arc is longer than half a
    // turn, so b is negated to take the shorter one.
    double cosine = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    if (cosine < 0) {
        for (double& v : b)
            v = -v;
        cosine = -cosine;
    }
    double wa, wb;
    if (cosine > 0.9995) {
        // Nearly the same orientation: sin θ is too small to divide by, and a straight blend
        // is indistinguishable.
        wa = 1 - t;
        wb = t;
    } else {
        const double theta = std::acos(cosine);
        const double sine = std::sin(theta);
        wa = std::sin((1 - t) * theta) / sine;
        wb = std::sin(t * theta) / sine;
    }
    // The result is renormalised, because the straight blend in the near case shortens the
    // quaternion. The norm > 0 check guards the division.
    std::array<double, 4> q;
    double norm = 0;
    for (int i = 0; i < 4; ++i) {
        q[i] = wa * a[i] + wb * b[i];
        norm += q[i] * q[i];
    }
    norm = std::sqrt(norm);
    if (norm > 0)
        for (double& v : q)
            v /= norm;
    return q;
}

} // namespace

// In the row-vector convention the translation lives in the fourth row.
Transform3D Transform3D::makeTranslation(double tx, double ty, double tz) {
    Transform3D t;
    t.m[12] = tx;
    t.m[13] = ty;
    t.m[14] = tz;
    return t;
}

Transform3D Transform3D::makeScale(double sx, double sy, double sz) {
    Transform3D t;
    t.m[0] = sx;
    t.m[5] = sy;
    t.m[10] = sz;
    return t;
}

Transform3D Transform3D::makeRotation(double angle, double x, double y, double z) {
    const double len = std::sqrt(x * x + y * y + z * z);
    // !(len > 0) rejects both a zero axis and a NaN length; an infinite length is rejected
    // separately.
    if (!(len > 0) || !std::isfinite(len))
        return {};
    x /= len;
    y /= len;
    z /= len;
    const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    // The transpose of the usual column-vector rotation matrix, for row vectors.
    return Transform3D({k * x * x + c, k * x * y + s * z, k * x * z - s * y, 0, //
                        k * x * y - s * z, k * y * y + c, k * y * z + s * x, 0, //
                        k * x * z + s * y, k * y * z - s * x, k * z * z + c, 0, //
                        0, 0, 0, 1});
}

Transform3D Transform3D::makeAffine(const gfx::AffineTransform& t) {
    return Transform3D({t.a, t.b, 0, 0, t.c, t.d, 0, 0, 0, 0, 1, 0, t.tx, t.ty, 0, 1});
}

// r = first · second. With p' = p · r, the point is mapped by first and then by second.
Transform3D Transform3D::concat(const Transform3D& first, const Transform3D& second) {
    Transform3D r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += first.at(i, k) * second.at(k, j);
            r.at(i, j) = sum;
        }
    return r;
}

Transform3D Transform3D::translated(double tx, double ty, double tz) const {
    // For example, identity().scaled(2, 2, 2).translated(10, 0, 0) maps x = 1 first to 11 and then
    // to 22.
    return concat(makeTranslation(tx, ty, tz), *this);
}

Transform3D Transform3D::scaled(double sx, double sy, double sz) const {
    return concat(makeScale(sx, sy, sz), *this);
}

Transform3D Transform3D::rotated(double angle, double x, double y, double z) const {
    return concat(makeRotation(angle, x, y, z), *this);
}

namespace {

// The 2×2 minors of the top two and bottom two rows, shared by the determinant and the inverse.
struct Minors {
    // s holds the minors of rows 0 and 1, c those of rows 2 and 3. The determinant is the Laplace
    // expansion pairing each s with its complementary c.
    double s[6], c[6];
    explicit Minors(const Transform3D& t) {
        auto a = [&](int r, int col) { return t.at(r, col); };
        s[0] = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
        s[1] = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
        s[2] = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
        s[3] = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
        s[4] = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
        s[5] = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
        c[5] = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
        c[4] = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
        c[3] = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
        c[2] = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
        c[1] = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
        c[0] = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    }
    double determinant() const {
        return s[0] * c[5] - s[1] * c[4] + s[2] * c[3] + s[3] * c[2] - s[4] * c[1] + s[5] * c[0];
    }
};

} // namespace

double Transform3D::determinant() const {
    return Minors(*this).determinant();
}

// The inverse is the adjugate divided by the determinant, with every cofactor built from the same
// twelve minors. A zero or non-finite determinant gives nothing.
std::optional<Transform3D> Transform3D::inverted() const {
    const Minors mi(*this);
    const double det = mi.determinant();
    if (det == 0 || !std::isfinite(det))
        return std::nullopt;
    const double* s = mi.s;
    const double* c = mi.c;
    auto a = [&](int r, int col) { return at(r, col); };
    const double inv = 1 / det;
    return Transform3D({(a(1, 1) * c[5] - a(1, 2) * c[4] + a(1, 3) * c[3]) * inv,
                        (-a(0, 1) * c[5] + a(0, 2) * c[4] - a(0, 3) * c[3]) * inv,
                        (a(3, 1) * s[5] - a(3, 2) * s[4] + a(3, 3) * s[3]) * inv,
                        (-a(2, 1) * s[5] + a(2, 2) * s[4] - a(2, 3) * s[3]) * inv,
                        (-a(1, 0) * c[5] + a(1, 2) * c[2] - a(1, 3) * c[1]) * inv,
                        (a(0, 0) * c[5] - a(0, 2) * c[2] + a(0, 3) * c[1]) * inv,
                        (-a(3, 0) * s[5] + a(3, 2) * s[2] - a(3, 3) * s[1]) * inv,
                        (a(2, 0) * s[5] - a(2, 2) * s[2] + a(2, 3) * s[1]) * inv,
                        (a(1, 0) * c[4] - a(1, 1) * c[2] + a(1, 3) * c[0]) * inv,
                        (-a(0, 0) * c[4] + a(0, 1) * c[2] - a(0, 3) * c[0]) * inv,
                        (a(3, 0) * s[4] - a(3, 1) * s[2] + a(3, 3) * s[0]) * inv,
                        (-a(2, 0) * s[4] + a(2, 1) * s[2] - a(2, 3) * s[0]) * inv,
                        (-a(1, 0) * c[3] + a(1, 1) * c[1] - a(1, 2) * c[0]) * inv,
                        (a(0, 0) * c[3] - a(0, 1) * c[1] + a(0, 2) * c[0]) * inv,
                        (-a(3, 0) * s[3] + a(3, 1) * s[1] - a(3, 2) * s[0]) * inv,
                        (a(2, 0) * s[3] - a(2, 1) * s[1] + a(2, 2) * s[0]) * inv});
}

bool Transform3D::isAffine() const {
    return m13() == 0 && m14() == 0 && m23() == 0 && m24() == 0 && m31() == 0 && m32() == 0 && m33() == 1 &&
           m34() == 0 && m43() == 0 && m44() == 1;
}

// This uses the same field mapping as makeAffine (a=m11, b=m12, c=m21, d=m22, tx=m41, ty=m42), so
// for affine matrices the two round-trip.
gfx::AffineTransform Transform3D::toAffine() const {
    return {m11(), m12(), m21(), m22(), m41(), m42()};
}

gfx::Point Transform3D::apply(gfx::Point p) const {
    const double x = p.x * m11() + p.y * m21() + m41();
    const double y = p.x * m12() + p.y * m22() + m42();
    const double w = p.x * m14() + p.y * m24() + m44();
    // When w is 1, the division is skipped as a no-op. When w is 0, the undivided x and y are
    // returned rather than dividing by zero.
    if (w == 1 || w == 0)
        return {x, y};
    return {x / w, y / w};
}

std::optional<Transform3D::Decomposition> Transform3D::decompose() const {
    if (m44() == 0 || !std::isfinite(m44()))
        return std::nullopt;
    // Dividing every value by m44 normalises the matrix so that m44 is 1. This is why a zero or
    // non-finite m44 is rejected just above.
    Transform3D local = *this;
    for (double& v : local.m)
        v /= m44();

    // The perspective part: the matrix without its fourth column must be invertible, and the
    // fourth column is that matrix times the perspective vector.
    Transform3D withoutPerspective = local;
    withoutPerspective.at(0, 3) = withoutPerspective.at(1, 3) = withoutPerspective.at(2, 3) = 0;
    withoutPerspective.at(3, 3) = 1;
    const auto inverse = withoutPerspective.inverted();
    if (!inverse)
        return std::nullopt;
    Decomposition d;
    // When all three perspective terms are zero, the default perspective {0, 0, 0, 1} is kept.
    if (local.m14() != 0 || local.m24() != 0 || local.m34() != 0) {
        const double rhs[4] = {local.m14(), local.m24(), local.m34(), local.m44()};
        for (int i = 0; i < 4; ++i) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += inverse->at(i, k) * rhs[k];
            d.perspective[i] = sum;
        }
    }
    d.translation = {local.m41(), local.m42(), local.m43()};

    // Gram–Schmidt on the first three rows. Each row's length becomes its scale; its projections
    // onto the earlier rows are removed and recorded as skew, relative to the row's own scale. For
    // example, rows (2,0,0) and (1,1,0) give scale 2, then skew 1, then row 1 = (0,1,0) with scale
    // 1.
    Vec3 row[3];
    for (int i = 0; i < 3; ++i)
        row[i] = {local.at(i, 0), local.at(i, 1), local.at(i, 2)};
    d.scale[0] = length(row[0]);
    // A zero-length row means the matrix flattens space, so there is no decomposition.
    if (d.scale[0] == 0)
        return std::nullopt;
    row[0] = scaledBy(row[0], 1 / d.scale[0]);
    d.skew[0] = dot(row[0], row[1]);
    row[1] = combine(row[1], row[0], -d.skew[0]);
    d.scale[1] = length(row[1]);
    if (d.scale[1] == 0)
        return std::nullopt;
    row[1] = scaledBy(row[1], 1 / d.scale[1]);
    d.skew[0] /= d.scale[1];
    d.skew[1] = dot(row[0], row[2]);
    row[2] = combine(row[2], row[0], -d.skew[1]);
    d.skew[2] = dot(row[1], row[2]);
    row[2] = combine(row[2], row[1], -d.skew[2]);
    d.scale[2] = length(row[2]);
    if (d.scale[2] == 0)
        return std::nullopt;
    row[2] = scaledBy(row[2], 1 / d.scale[2]);
    d.skew[1] /= d.scale[2];
    d.skew[2] /= d.scale[2];
    // A mirror image: fold the reflection into the scale so the rest is a proper rotation.
    if (dot(row[0], cross(row[1], row[2])) < 0) {
        for (int i = 0; i < 3; ++i) {
            d.scale[i] = -d.scale[i];
            row[i] = scaledBy(row[i], -1);
        }
    }

    // The rows form the transpose of the column-vector rotation matrix r(i, j).
    auto r = [&](int i, int j) { return row[j][i]; };
    // The quaternion is taken from the rotation matrix. The branch follows the largest of the
    // trace and the diagonal, which keeps s away from zero. For the identity, trace = 3 and s =
    // 0.25, giving q = (0, 0, 0, 1).
    const double trace = r(0, 0) + r(1, 1) + r(2, 2);
    auto& q = d.quaternion;
    if (trace > 0) {
        const double s = 0.5 / std::sqrt(trace + 1);
        q = {(r(2, 1) - r(1, 2)) * s, (r(0, 2) - r(2, 0)) * s, (r(1, 0) - r(0, 1)) * s, 0.25 / s};
    } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
        const double s = 2 * std::sqrt(1 + r(0, 0) - r(1, 1) - r(2, 2));
        q = {0.25 * s, (r(0, 1) + r(1, 0)) / s, (r(0, 2) + r(2, 0)) / s, (r(2, 1) - r(1, 2)) / s};
    } else if (r(1, 1) > r(2, 2)) {
        const double s = 2 * std::sqrt(1 + r(1, 1) - r(0, 0) - r(2, 2));
        q = {(r(0, 1) + r(1, 0)) / s, 0.25 * s, (r(1, 2) + r(2, 1)) / s, (r(0, 2) - r(2, 0)) / s};
    } else {
        const double s = 2 * std::sqrt(1 + r(2, 2) - r(0, 0) - r(1, 1));
        q = {(r(0, 2) + r(2, 0)) / s, (r(1, 2) + r(2, 1)) / s, 0.25 * s, (r(1, 0) - r(0, 1)) / s};
    }
    return d;
}

Transform3D Transform3D::recompose(const Decomposition& d) {
    Transform3D perspective;
    for (int i = 0; i < 4; ++i)
        perspective.at(i, 3) = d.perspective[i];
    const auto [x, y, z, w] = d.quaternion;
    // This is the quaternion's rotation matrix, written transposed for row vectors to match how
    // decompose() read it.
    const Transform3D rotation({1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0, //
                                2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0, //
                                2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0, //
                                0, 0, 0, 1});
    Transform3D skew;
    skew.at(1, 0) = d.skew[0];
    skew.at(2, 0) = d.skew[1];
    skew.at(2, 1) = d.skew[2];
    // The parts are chained in the same order decompose() peeled them off: scale, skew, rotation,
    // translation, perspective. A point passes through them in that order.
    Transform3D result = makeScale(d.scale[0], d.scale[1], d.scale[2]);
    result = concat(result, skew);
    result = concat(result, rotation);
    result = concat(result, makeTranslation(d.translation[0], d.translation[1], d.translation[2]));
    return concat(result, perspective);
}

Transform3D Transform3D::interpolate(const Transform3D& from, const Transform3D& to, double t) {
    // The endpoints are returned exactly, avoiding rounding from a decompose/recompose round trip.
    if (t == 0)
        return from;
    if (t == 1)
        return to;
    const auto a = from.decompose();
    const auto b = to.decompose();
    if (!a || !b) {
        // One end has no area (a scale of 0, say): blending the matrices element by element
        // still shrinks or grows it smoothly, which beats a jump.
        Transform3D r;
        for (int i = 0; i < 16; ++i)
            r.m[i] = lerp(from.m[i], to.m[i], t);
        return r;
    }
    Decomposition d;
    // Each component is blended linearly. For example, a scale going from 1 to 3 at t = 0.5 gives
    // 2.
    for (int i = 0; i < 3; ++i) {
        d.scale[i] = lerp(a->scale[i], b->scale[i], t);
        d.skew[i] = lerp(a->skew[i], b->skew[i], t);
        d.translation[i] = lerp(a->translation[i], b->translation[i], t);
    }
    for (int i = 0; i < 4; ++i)
        d.perspective[i] = lerp(a->perspective[i], b->perspective[i], t);
    d.quaternion = slerp(a->quaternion, b->quaternion, t);
    return recompose(d);
}

} // namespace anim
