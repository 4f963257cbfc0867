// The state behind a CGContext (private to the graphics library).
//
// Cairo keeps the transform, the path clip and the line style; this keeps
// what Cairo has no notion of: separate fill and stroke colours, the global
// alpha and blend mode, the shadow, clips to masks and transparency layers.
// Every painting operation goes through render(), which draws straight onto
// the target when nothing of that is in force, and otherwise draws into an
// unclipped scratch image first so the shadow can be cast from it and the
// mask and alpha applied when it is composited.
#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"

#include <cairo.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace zd::detail {

// An A8 surface of the target's pixel size: the coverage of clips to masks.
struct Mask {
    explicit Mask(cairo_surface_t* s) : surface(s) {}
    ~Mask() { cairo_surface_destroy(surface); }
    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;
    cairo_surface_t* surface;
};

struct GState {
    CGColor fill;
    CGColor stroke;
    CGFloat alpha = 1;
    CGBlendMode blend = CGBlendMode::Normal;
    bool shadow = false;
    CGSize shadowOffset{};
    CGFloat shadowBlur = 0;
    CGColor shadowColor;
    std::shared_ptr<const Mask> mask;
    CGInterpolationQuality interpolation = CGInterpolationQuality::Default;
};

// Draws with the cairo context given (the target or a scratch one), which
// carries the current transform, path and line style; `alpha` is the
// global alpha to fold into the paint.
using PaintOp = std::function<void(cairo_t* cr, double alpha)>;

cairo_operator_t cairoOperator(CGBlendMode mode);

} // namespace zd::detail

namespace zd {

struct CGContext::Impl {
    enum class Kind { Bitmap, PDF };

    Impl(Kind kind, cairo_surface_t* surface, int width, int height, CGFloat scale, const CGAffineTransform& base);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Paints with everything in force (alpha, blend, shadow, mask); the
    // current path is consumed.
    void render(const detail::PaintOp& op);
    // Clips further to a coverage mask drawn by `draw` (user space, current transform).
    void intersectMask(const std::function<void(cairo_t*)>& draw);

    void setSource(cairo_t* c, const CGColor& color, double alpha) const;

    // Recording contexts log their calls; these do nothing on others.
    bool recording() const { return log != nullptr; }
    void record(const char* op, std::initializer_list<CGFloat> args);
    // A paint call with its colour and the device box it covers.
    CGDrawingRecord& recordPaint(const char* op, const CGColor& color, CGRect deviceBounds,
                                 std::initializer_list<CGFloat> args = {});

    Kind kind;
    cairo_surface_t* surface;
    cairo_t* cr;
    int width, height;  // device pixels (points for PDF)
    CGFloat scale;
    CGAffineTransform base;
    detail::GState state;
    std::vector<detail::GState> stack;
    // Stack depths at which transparency layers began.
    std::vector<size_t> layers;
    // Set by replacePathWithStrokedPath: the path stands for its stroke.
    bool strokedPath = false;
    bool closed = false;
    std::shared_ptr<Data> pdfOut;
    std::unique_ptr<std::vector<CGDrawingRecord>> log;

private:
    cairo_t* scratchFor(cairo_surface_t* target) const;
    void composite(cairo_surface_t* content);
};

} // namespace zd
