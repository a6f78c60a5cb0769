#pragma once

#include "platform/geometry/Geometry.h"
#include "platform/geometry/ProjectiveTransform.h"

#include <array>
#include <optional>

namespace anim {

// A 4×4 homogeneous transform in the row-vector convention of the phone's layers: a point
// [x y z 1] is multiplied on the left, p' = p · M, so the translation sits in the fourth row
// (m41, m42, m43) and the perspective terms in the fourth column (m14, m24, m34). Layers apply it
// about their anchor point.
class Transform3D {
public:
    // Identity.
    constexpr Transform3D() = default;
    // Sixteen values row by row, m11 m12 m13 m14 m21 ... m44.
    explicit constexpr Transform3D(const std::array<double, 16>& values) : m(values) {}

    static Transform3D identity() { return {}; }
    static Transform3D makeTranslation(double tx, double ty, double tz);
    static Transform3D makeScale(double sx, double sy, double sz);
    // Turns `angle` radians about the axis (x, y, z); a zero axis gives the identity. About +z, a
    // positive angle turns +x towards +y: clockwise on a y-down screen.
    static Transform3D makeRotation(double angle, double x, double y, double z);
    // The 2-D transform acting in the z = 0 plane. Markup gives a layer's "transform" either as
    // sixteen values or as an affine transform of six; the latter comes in through this.
    static Transform3D makeAffine(const gfx::AffineTransform& t);

    // first applied, then second.
    static Transform3D concat(const Transform3D& first, const Transform3D& second);
    // These prepend the operation, as the phone's helpers do: the result maps a point by the new
    // operation first, then by this transform.
    Transform3D translated(double tx, double ty, double tz) const;
    Transform3D scaled(double sx, double sy, double sz) const;
    Transform3D rotated(double angle, double x, double y, double z) const;

    // Nothing when the matrix is singular.
    std::optional<Transform3D> inverted() const;
    double determinant() const;
    bool isIdentity() const { return *this == Transform3D(); }
    // Maps the z = 0 plane onto itself without perspective, so a 2-D transform says it all.
    bool isAffine() const;
    // The 2-D part (m11 m12 m21 m22 m41 m42); exact when isAffine().
    gfx::AffineTransform toAffine() const;

    // How the z = 0 plane (where a layer's content lies) is mapped onto the screen: x, y and the
    // depth w of each point, perspective included. Affine unless m14, m24 or m44 say otherwise.
    gfx::ProjectiveTransform planeMap() const {
        return gfx::ProjectiveTransform({m11(), m12(), m14(), m21(), m22(), m24(), m41(), m42(), m44()});
    }

    // Maps a point of the z = 0 plane, dividing by w for perspective.
    gfx::Point apply(gfx::Point p) const;

    // The parts a transform is taken apart into for animation: applied to a point in the order
    // scale, skew, rotation (a unit quaternion x y z w), translation, perspective.
    struct Decomposition {
        std::array<double, 3> scale{1, 1, 1};
        std::array<double, 3> skew{0, 0, 0}; // xy, xz, yz
        std::array<double, 4> quaternion{0, 0, 0, 1};
        std::array<double, 3> translation{0, 0, 0};
        std::array<double, 4> perspective{0, 0, 0, 1};
    };
    // Nothing for a degenerate matrix (no area, or m44 of 0).
    std::optional<Decomposition> decompose() const;
    static Transform3D recompose(const Decomposition& d);
    // The transform a fraction t of the way from `from` to `to`: translation, scale, skew and
    // perspective linearly, the rotation along the shorter arc. When either cannot be taken apart
    // (a scale of 0), the sixteen values are blended one by one instead.
    static Transform3D interpolate(const Transform3D& from, const Transform3D& to, double t);

    double at(int row, int column) const { return m[row * 4 + column]; }
    double& at(int row, int column) { return m[row * 4 + column]; }
    const std::array<double, 16>& values() const { return m; }

    double m11() const { return m[0]; }
    double m12() const { return m[1]; }
    double m13() const { return m[2]; }
    double m14() const { return m[3]; }
    double m21() const { return m[4]; }
    double m22() const { return m[5]; }
    double m23() const { return m[6]; }
    double m24() const { return m[7]; }
    double m31() const { return m[8]; }
    double m32() const { return m[9]; }
    double m33() const { return m[10]; }
    double m34() const { return m[11]; }
    double m41() const { return m[12]; }
    double m42() const { return m[13]; }
    double m43() const { return m[14]; }
    double m44() const { return m[15]; }

    friend bool operator==(const Transform3D&, const Transform3D&) = default;

private:
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

} // namespace anim
