#pragma once

#include "platform/geometry/Color.h"
#include "platform/geometry/Geometry.h"
#include "platform/geometry/ProjectiveTransform.h"
#include "platform/graphics/Gradient.h"

#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

class Image;

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

// A drawing context over Cairo, with the phone's drawing model: y grows downwards, a path is
// built and then filled, stroked or made the clip (each of which consumes it), and the fill
// colour, stroke colour, line width, alpha, clip and transform are part of the saved state.
//
// Angles are radians in user space: 0 points along +x and increasing angles turn towards +y,
// that is clockwise on a y-down screen.
//
// Main thread only (like all drawing). Not copyable.
class Context {
public:
    // Draws into the image's pixels; user space is in points (scaled by the image's scale).
    explicit Context(Image& image);
    // Draws onto any Cairo surface; user space starts as the surface's device space.
    explicit Context(cairo_surface_t* surface);
    // Draws through an existing cairo_t (a reference is taken; its state is left as found).
    explicit Context(cairo_t* cr);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    cairo_t* cairo() const { return m_cr; }

    // State.
    void saveState();
    void restoreState();
    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    Color fillColor() const { return m_state.fill; }
    Color strokeColor() const { return m_state.stroke; }
    void setLineWidth(double width);
    double lineWidth() const;
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    // Multiplies everything drawn afterwards (fills, strokes, gradients, images, text).
    void setAlpha(double alpha);
    double alpha() const { return m_state.alpha; }
    void setShouldAntialias(bool antialias);

    // Current transformation matrix.
    void translate(double tx, double ty);
    void scale(double sx, double sy);
    void rotate(double angle);
    void concat(const AffineTransform& transform);
    // User space to device space.
    AffineTransform ctm() const;

    // Path building.
    void beginPath();
    void moveTo(double x, double y);
    void moveTo(Point p) { moveTo(p.x, p.y); }
    void addLineTo(double x, double y);
    void addLineTo(Point p) { addLineTo(p.x, p.y); }
    // An arc about center from startAngle to endAngle. clockwise = true runs through increasing
    // angles (clockwise on a y-down screen), false through decreasing ones; the end angle is
    // reached going round as far as needed in that direction. With a current point, a straight
    // line joins it to the arc's start.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    // The arc of the given radius tangent to the line from the current point to (x1, y1) and
    // to the line from (x1, y1) to (x2, y2), preceded by a straight line from the current point
    // to the first tangent point (PostScript's arct). Degenerate corners (collinear points,
    // radius 0) add a straight line to (x1, y1); without a current point it starts at (x1, y1).
    void addArcToPoint(double x1, double y1, double x2, double y2, double radius);
    void addRect(const Rect& rect);
    // A closed rectangle with circular corners; the radius is limited to half the shorter side.
    void addRoundedRect(const Rect& rect, double radius);
    void closePath();
    bool hasCurrentPoint() const;
    Point currentPoint() const;
    bool isPathEmpty() const;

    // Painting. Each consumes the current path.
    void fillPath();
    void strokePath();
    // Intersects the clip with the current path (nonzero winding).
    void clip();
    // These leave the current path alone.
    void clipToRect(const Rect& rect);
    void fillRect(const Rect& rect);
    void strokeRect(const Rect& rect);
    // Makes the rectangle fully transparent (ignores alpha and colours).
    void clearRect(const Rect& rect);

    // A linear gradient between two user-space points; see GradientOptions for what happens
    // beyond them. Painted within the current clip; the current path is left alone.
    void drawLinearGradient(const Gradient& gradient, Point start, Point end, GradientOptions options = {});

    // The image upright in user space, scaled to fill rect.
    void drawImage(const Image& image, const Rect& rect);
    // The image upright at its own size in points, with its top-left corner at point.
    void drawImage(const Image& image, Point point);
    // The image as the phone's low-level image drawing places it: its first row along rect's
    // maximum y and its last along the minimum y, i.e. upright in a y-up space. Drawing steps
    // that flip the context first (translate by (0, y + h), scale by (1, -1), translate by
    // (0, -y)) therefore show it upright on screen; in an unflipped context it is upside down.
    void drawImageBottomUp(const Image& image, const Rect& rect);
    // The image scaled to fill rect, then carried through a perspective map (user space to user
    // space); what lies at or behind the viewer is left out. Sampled bilinearly, pixel by pixel,
    // so neighbouring parts join without seams.
    void drawImage(const Image& image, const Rect& rect, const ProjectiveTransform& map);

private:
    friend class Font;
    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        double alpha = 1;
        // The transform no longer maps onto the device (a zero scale): nothing shows.
        bool singular = false;
    };

    void init();
    void setSource(const Color& color);
    void paintImage(const Image& image, const AffineTransform& imageToUser);

    cairo_t* m_cr;
    State m_state;
    std::vector<State> m_saved;
};

} // namespace gfx
