/*
 * Draws paths, gradients, shadings, images and transparency layers through a cairo context onto a
 * bitmap or a PDF stream. Path, matrix, line style and plain clips live in the cairo context,
 * while colours, alpha, blend mode, shadow and mask live in Impl's state; saveGState and
 * restoreGState keep the two in step. Painting methods hand a closure to Impl::render, which runs
 * it straight on the target or, when a shadow or mask is set, on a scratch image that composite
 * lays down. endPDFPage ends a page, and close ends a PDF, after which render does nothing.
 */
#include "platform/graphics/CGContext.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/detail/Arcs.h"
#include "platform/graphics/detail/Blur.h"
#include "platform/graphics/detail/ContextImpl.h"
#include "platform/graphics/detail/ImageSurface.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

// cairo's limit, as for images: any picture that decodes can be drawn into one.
constexpr int kMaxDimension = 32767;

// Both matrix types list their six numbers in the same order (a, b, c, d, tx, ty are xx, yx, xy,
// yy, x0, y0), so the braces copy them one to one.
cairo_matrix_t toCairo(const CGAffineTransform& t) { return {t.a, t.b, t.c, t.d, t.tx, t.ty}; }
CGAffineTransform fromCairo(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

// A quality without a case of its own gets CAIRO_FILTER_GOOD.
cairo_filter_t filterFor(CGInterpolationQuality q) {
    switch (q) {
    case CGInterpolationQuality::None: return CAIRO_FILTER_NEAREST;
    case CGInterpolationQuality::Low: return CAIRO_FILTER_FAST;
    case CGInterpolationQuality::High: return CAIRO_FILTER_BEST;
    default: return CAIRO_FILTER_GOOD;
    }
}

// Copies the line style, tolerance and antialiasing of one cairo context to another.
void copyStrokeSettings(cairo_t* from, cairo_t* to) {
    // A new cairo context starts with cairo's own defaults, so a setting left out here would make
    // a shape drawn through a scratch image differ from the same shape drawn directly.
    cairo_set_line_width(to, cairo_get_line_width(from));
    cairo_set_line_cap(to, cairo_get_line_cap(from));
    cairo_set_line_join(to, cairo_get_line_join(from));
    cairo_set_miter_limit(to, cairo_get_miter_limit(from));
    cairo_set_antialias(to, cairo_get_antialias(from));
    cairo_set_fill_rule(to, cairo_get_fill_rule(from));
    int count = cairo_get_dash_count(from);
    std::vector<double> dashes(static_cast<size_t>(count));
    double offset = 0;
    if (count > 0) cairo_get_dash(from, dashes.data(), &offset);
    cairo_set_dash(to, dashes.data(), count, offset);
}

// Replaces the target's path with a copy. cairo_copy_path gives user-space points, so the target
// must already have the same matrix; scratchFor sets it before render calls this.
void copyCairoPath(cairo_t* from, cairo_t* to) {
    cairo_path_t* path = cairo_copy_path(from);
    cairo_new_path(to);
    // A failed copy comes back as an object with an error status. Appending it would put the
    // target context into an error state, so the target keeps an empty path instead.
    if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(to, path);
    cairo_path_destroy(path);
}

// The user-space area worth painting for an unbounded paint: the clip's box.
CGRect clipBox(cairo_t* cr) {
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

void addStops(cairo_pattern_t* pattern, const std::vector<CGGradient::Stop>& stops) {
    for (const auto& s : stops)
        cairo_pattern_add_color_stop_rgba(pattern, s.location, s.rgba[0], s.rgba[1], s.rgba[2], s.rgba[3]);
}

// The colour of the stops at t, interpolated.
std::array<CGFloat, 4> colorAt(const std::vector<CGGradient::Stop>& stops, CGFloat t) {
    // The stops must be in rising order of location. Before the first and after the last, the end
    // colours hold. Between two stops each channel is mixed linearly: with grey 0 at 0.2 and grey
    // 1 at 0.6, t = 0.3 gives f = 0.1 / 0.4 = 0.25.
    if (stops.empty()) return {0, 0, 0, 0};
    if (t <= stops.front().location) return stops.front().rgba;
    for (size_t i = 1; i < stops.size(); ++i) {
        // Of two stops at one location the first answers for exactly that t, and the second starts
        // the next ramp, which keeps the step hard.
        if (t <= stops[i].location) {
            const auto& a = stops[i - 1];
            const auto& b = stops[i];
            CGFloat span = b.location - a.location;
            CGFloat f = span > 0 ? (t - a.location) / span : 1;
            std::array<CGFloat, 4> c;
            for (int k = 0; k < 4; ++k) c[k] = a.rgba[k] + (b.rgba[k] - a.rgba[k]) * f;
            return c;
        }
    }
    return stops.back().rgba;
}

// Paints a gradient pattern over the clip, leaving out the side(s) that
// are not to be extended. For a linear gradient the left-out side is a half
// plane; for a radial one the inside of the start circle or the outside of
// the end circle (exact when one circle holds the other, as drawings use them).
struct GradientGeometry {
    // r0 and r1 are read only when this is set.
    bool radial;
    CGPoint start, end;
    CGFloat r0, r1;
};

// Builds the pattern, narrows the clip when just one end is extended, then paints inside a save
// and restore so that the clip does not outlive the call. The stops come by value because a
// negative start radius rewrites them. alpha multiplies the gradient's own alpha.
void paintGradient(cairo_t* cr, double alpha, std::vector<CGGradient::Stop> stops, GradientGeometry g,
                   bool extendStart, bool extendEnd) {
    if (stops.empty()) return;
    cairo_pattern_t* pattern;
    if (g.radial) {
        if (g.r0 < 0 && g.r1 > 0) {
            // Cairo wants radii of at least 0: start at radius 0 and move the
            // stops to where they fall on the shorter ramp.
            auto first = colorAt(stops, -g.r0 / (g.r1 - g.r0));
            std::vector<CGGradient::Stop> moved{{first, 0}};
            // Example: r0 = -10 and r1 = 30. Radius 0 falls at 10 / 40 = 0.25 of the ramp, so the
            // colour there became the first stop. A stop at 0.1 moves to (4 - 10) / 30, below 0,
            // and is dropped; one at 0.5 moves to (20 - 10) / 30 = 1/3; one at 1 stays at 1.
            for (const auto& s : stops) {
                CGFloat t = (s.location * (g.r1 - g.r0) + g.r0) / g.r1;
                if (t > 0) moved.push_back({s.rgba, t});
            }
            stops = std::move(moved);
            g.r0 = 0;
            extendStart = true;  // nothing lies before radius 0
        }
        pattern = cairo_pattern_create_radial(g.start.x, g.start.y, std::max(g.r0, 0.0), g.end.x, g.end.y,
                                              std::max(g.r1, 0.0));
    } else {
        // A linear gradient of no length has no direction: nothing is painted, and the division by
        // len further down does not meet a zero.
        if (g.start == g.end) return;
        pattern = cairo_pattern_create_linear(g.start.x, g.start.y, g.end.x, g.end.y);
    }
    addStops(pattern, stops);
    // A cairo pattern extends on both sides or on neither. When one side is asked for, both are
    // padded here and the clip below cuts the other away.
    cairo_pattern_set_extend(pattern, (extendStart || extendEnd) ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_save(cr);
    if (extendStart != extendEnd) {
        if (g.radial) {
            // Only the start is extended, so what lies outside the end circle is cut off.
            if (!extendEnd) {
                cairo_new_path(cr);
                cairo_arc(cr, g.end.x, g.end.y, std::max(g.r1, 0.0), 0, 2 * M_PI);
                cairo_clip(cr);
            } else {
                // Only the end is extended: a box around the clip and the start circle, taken
                // even-odd, leave the box without the circle's inside. The box is one unit larger
                // on each side so that its own edges stay clear of the clip's.
                CGRect box = clipBox(cr);
                cairo_new_path(cr);
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                cairo_rectangle(cr, box.origin.x - 1, box.origin.y - 1, box.size.width + 2, box.size.height + 2);
                // Without a new sub-path cairo would join the rectangle's corner to the start of
                // the arc with a line.
                cairo_new_sub_path(cr);
                cairo_arc(cr, g.start.x, g.start.y, std::max(g.r0, 0.0), 0, 2 * M_PI);
                cairo_clip(cr);
            }
        } else {
            // Keep the half plane on the extended side of the missing end.
            CGRect box = clipBox(cr);
            // (dx, dy) becomes the unit vector from start to end. edge is the end of the gradient
            // where painting stops, and dir points from it to the side that is kept.
            CGFloat dx = g.end.x - g.start.x, dy = g.end.y - g.start.y, len = std::hypot(dx, dy);
            dx /= len;
            dy /= len;
            CGPoint edge = extendEnd ? g.start : g.end;
            CGFloat dir = extendEnd ? 1 : -1;
            // Far enough to pass the whole clip box from edge: the box's diagonal, plus the
            // distance from edge to the box's middle, plus 1 to spare. For a 100 by 50 box with
            // edge at its middle that is about 111.8 + 0 + 1 = 112.8.
            CGFloat reach = std::hypot(box.size.width, box.size.height) +
                            std::hypot(edge.x - CGRectGetMidX(box), edge.y - CGRectGetMidY(box)) + 1;
            // The normal of the gradient's axis. The four corners lie reach to either side of edge
            // along it, and the same two points moved by reach into the kept side.
            CGFloat nx = -dy, ny = dx;
            cairo_new_path(cr);
            cairo_move_to(cr, edge.x + nx * reach, edge.y + ny * reach);
            cairo_line_to(cr, edge.x + nx * reach + dir * dx * reach, edge.y + ny * reach + dir * dy * reach);
            cairo_line_to(cr, edge.x - nx * reach + dir * dx * reach, edge.y - ny * reach + dir * dy * reach);
            cairo_line_to(cr, edge.x - nx * reach, edge.y - ny * reach);
            cairo_close_path(cr);
            cairo_clip(cr);
        }
    }
    cairo_set_source(cr, pattern);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
}

// An A8 surface of the image's coverage: its alpha, or its brightness when opaque.
cairo_surface_t* coverageOf(const CGImage& image) {
    // Pixels are read as 32-bit words with alpha in the top byte, which is how cairo keeps ARGB32.
    // The caller owns the surface returned.
    cairo_surface_t* src = image.surface().surface;
    cairo_surface_flush(src);
    const int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    const int srcStride = cairo_image_surface_get_stride(src);
    const unsigned char* srcData = cairo_image_surface_get_data(src);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    const int stride = cairo_image_surface_get_stride(out);
    unsigned char* data = cairo_image_surface_get_data(out);
    const bool useAlpha = image.alphaInfo() != CGImageAlphaInfo::None;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(srcData + y * srcStride);
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            uint32_t a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            // The weights are thousandths that add up to 1000, so the result fits a byte without a
            // clamp: white gives 255 * 1000 / 1000 = 255 and pure green 255 * 587 / 1000 = 149.
            data[y * stride + x] = static_cast<unsigned char>(useAlpha ? a : (r * 299 + g * 587 + b * 114) / 1000);
        }
    }
    // The bytes were written without cairo's knowledge, so it has to be told that whatever it
    // cached of them is out of date.
    cairo_surface_mark_dirty(out);
    return out;
}

// Draws a unit circle under a matrix that stretches it to the rectangle. The path is not part of
// what cairo_save keeps, so the restore brings back the matrix, and with it a pen of even width,
// while the ellipse stays in the path. A rectangle with no area adds nothing.
void traceEllipse(cairo_t* cr, CGRect rect) {
    rect = CGRectStandardize(rect);
    if (rect.size.width <= 0 || rect.size.height <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, CGRectGetMidX(rect), CGRectGetMidY(rect));
    cairo_scale(cr, rect.size.width / 2, rect.size.height / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
}

} // namespace

namespace detail {

// Gives the cairo operator that render and composite set before painting. With no default case, a
// compiler can warn about a mode that has no line here; a value outside the enumeration falls
// through to OVER.
cairo_operator_t cairoOperator(CGBlendMode mode) {
    switch (mode) {
    case CGBlendMode::Normal: return CAIRO_OPERATOR_OVER;
    case CGBlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case CGBlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case CGBlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case CGBlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
    case CGBlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case CGBlendMode::ColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case CGBlendMode::ColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case CGBlendMode::SoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case CGBlendMode::HardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case CGBlendMode::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case CGBlendMode::Exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case CGBlendMode::Hue: return CAIRO_OPERATOR_HSL_HUE;
    case CGBlendMode::Saturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case CGBlendMode::Color: return CAIRO_OPERATOR_HSL_COLOR;
    case CGBlendMode::Luminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case CGBlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
    case CGBlendMode::Copy: return CAIRO_OPERATOR_SOURCE;
    // Cairo applies IN, OUT, DEST_IN and DEST_ATOP to the whole clip, also where the shape has no
    // coverage, so these modes clear what lies around the shape.
    case CGBlendMode::SourceIn: return CAIRO_OPERATOR_IN;
    case CGBlendMode::SourceOut: return CAIRO_OPERATOR_OUT;
    case CGBlendMode::SourceAtop: return CAIRO_OPERATOR_ATOP;
    case CGBlendMode::DestinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case CGBlendMode::DestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case CGBlendMode::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case CGBlendMode::DestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case CGBlendMode::XOR: return CAIRO_OPERATOR_XOR;
    // FIXME: Cairo has no plus-darker; darken is the nearest it offers.
    case CGBlendMode::PlusDarker: return CAIRO_OPERATOR_DARKEN;
    case CGBlendMode::PlusLighter: return CAIRO_OPERATOR_ADD;
    }
    return CAIRO_OPERATOR_OVER;
}

} // namespace detail

// ---- Impl -----------------------------------------------------------------

CGContext::Impl::Impl(Kind k, cairo_surface_t* s, int w, int h, CGFloat sc, const CGAffineTransform& b)
    : kind(k), surface(s), cr(cairo_create(s)), width(w), height(h), scale(sc), base(b) {
    // The base matrix maps user space to device pixels, and the context starts with it as its
    // whole matrix. Of the settings below, two differ from cairo's defaults: a line width of 1
    // instead of 2, and a tolerance of 0.05 instead of 0.1, which flattens curves more finely.
    cairo_matrix_t m = toCairo(base);
    cairo_set_matrix(cr, &m);
    cairo_set_line_width(cr, 1);
    cairo_set_miter_limit(cr, 10);
    cairo_set_tolerance(cr, 0.05);
}

// The context goes before the surface it draws on. Members are destroyed after this body, so
// pdfOut still holds the stream's target if finishing writes to it.
CGContext::Impl::~Impl() {
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

// Does nothing without a log, so the path methods can call it unconditionally. A record carries
// the matrix in force at the call, because the arguments are in user space.
void CGContext::Impl::record(const char* op, std::initializer_list<CGFloat> args) {
    if (!log) return;
    CGDrawingRecord r;
    r.op = op;
    r.args.assign(args);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    r.ctm = fromCairo(m);
    log->push_back(std::move(r));
}

// Needs a log: without one, record adds nothing and log->back() has no element to give, so callers
// check recording() first. The reference holds until the next record, which may move the vector's
// storage.
CGDrawingRecord& CGContext::Impl::recordPaint(const char* op, const CGColor& color, CGRect deviceBounds,
                                              std::initializer_list<CGFloat> args) {
    record(op, args);
    CGDrawingRecord& r = log->back();
    r.color = color;
    r.lineWidth = cairo_get_line_width(cr);
    r.deviceBounds = deviceBounds;
    return r;
}

// Only the colour's alpha is scaled, because cairo takes straight colours: an alpha of 0.5 under a
// state alpha of 0.4 gives 0.2.
void CGContext::Impl::setSource(cairo_t* c, const CGColor& color, double alpha) const {
    auto rgba = color.rgba();
    cairo_set_source_rgba(c, rgba[0], rgba[1], rgba[2], rgba[3] * alpha);
}

// Makes a context on target with the matrix and line style of the main one, so that user-space
// drawing lands on the same pixels. The clip is not carried over; composite applies it, since it
// paints through the main context. The caller destroys the result.
cairo_t* CGContext::Impl::scratchFor(cairo_surface_t* target) const {
    cairo_t* c = cairo_create(target);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_set_matrix(c, &m);
    copyStrokeSettings(cr, c);
    cairo_set_tolerance(c, cairo_get_tolerance(cr));
    return c;
}

// Runs op, which must paint through the context it is given and multiply by the alpha it is
// handed. Without shadow and mask it goes straight to the target; otherwise it draws on a scratch
// image that composite lays down. Either way the path is gone afterwards. Once the context is
// closed, nothing happens at all.
void CGContext::Impl::render(const detail::PaintOp& op) {
    if (closed) return;
    const bool shadow = state.shadow && state.shadowColor.alpha() > 0;
    if (!shadow && !state.mask) {
        cairo_set_operator(cr, detail::cairoOperator(state.blend));
        op(cr, state.alpha);
        cairo_new_path(cr);
        return;
    }
    // Draw unclipped into a scratch image with room around the target, so
    // that shapes just outside the clip still cast their shadows into it.
    int margin = 0;
    if (shadow) {
        CGSize off = CGSizeApplyAffineTransform(state.shadowOffset, CGAffineTransformMakeScale(scale, scale));
        // Example: blur 4 and offset (0, 3) at scale 2 give 4 * 2 * 1.5 + 6 = 18, and so a margin
        // of 20 pixels on each side. The limit keeps the margin at 512 or less, so a huge offset
        // or blur cannot ask for a huge image.
        const double wanted = std::ceil(state.shadowBlur * scale * 1.5 + std::max(std::fabs(off.width), std::fabs(off.height)));
        margin = static_cast<int>(std::min(wanted, 510.0)) + 2;
    }
    cairo_surface_t* content =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width + 2 * margin, height + 2 * margin);
    // With this offset, drawing at device (0, 0) lands on pixel (margin, margin), so op needs to
    // know nothing of the margin.
    cairo_surface_set_device_offset(content, margin, margin);
    cairo_t* scratch = scratchFor(content);
    copyCairoPath(cr, scratch);
    // Painted at full alpha, because composite applies the state's alpha to the finished picture
    // and to its shadow; using it here as well would count it twice.
    op(scratch, 1.0);
    cairo_destroy(scratch);
    cairo_new_path(cr);
    composite(content);
    cairo_surface_destroy(content);
}

// `content` carries its margin as a device offset, which Cairo honours when
// the surface is used as a source or mask.
void CGContext::Impl::composite(cairo_surface_t* content) {
    cairo_surface_flush(content);
    cairo_save(cr);
    // content is already in device space, so from here on one unit is one device pixel. The clip
    // stays in force, since changing the matrix does not move it.
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, detail::cairoOperator(state.blend));
    const bool shadow = state.shadow && state.shadowColor.alpha() > 0;
    // Runs paint directly or, under a mask, into a group that is then laid down through the mask's
    // coverage. The group uses plain OVER inside; ending it brings back the blend operator, so
    // blending with the target happens once, in cairo_mask_surface.
    auto throughMask = [&](const std::function<void()>& paint) {
        if (!state.mask) return paint();
        cairo_push_group(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        paint();
        cairo_pop_group_to_source(cr);
        cairo_mask_surface(cr, state.mask->surface, 0, 0);
    };
    // The shadow goes down first so that the picture covers it. Example for its offset: (0, 3)
    // becomes (0, 6) in an image context at scale 2, down the image, but (0, -3) in a bitmap,
    // whose base turns y over, and so up the image.
    if (shadow) {
        cairo_rectangle_int_t reach;
        cairo_surface_t* blurred = detail::blurredAlpha(content, state.shadowBlur * scale / 2, &reach);
        // The offset is in the base space, whose orientation it follows.
        CGSize off = CGSizeApplyAffineTransform(state.shadowOffset, CGAffineTransformMake(base.a, base.b, base.c, base.d, 0, 0));
        double ox = 0, oy = 0;
        // reach counts in content's pixels, margin included; taking off ox and oy, which are the
        // margin, turns it into the target's pixels.
        cairo_surface_get_device_offset(content, &ox, &oy);
        // Only the blurred picture and its shadow need compositing; the rest is clear.
        cairo_save(cr);
        cairo_rectangle(cr, reach.x - ox, reach.y - oy, reach.width, reach.height);
        cairo_rectangle(cr, reach.x - ox + off.width, reach.y - oy + off.height, reach.width, reach.height);
        cairo_clip(cr);
        throughMask([&] {
            setSource(cr, state.shadowColor, state.alpha);
            cairo_mask_surface(cr, blurred, off.width, off.height);
        });
        cairo_restore(cr);
        cairo_surface_destroy(blurred);
        cairo_rectangle(cr, reach.x - ox, reach.y - oy, reach.width, reach.height);
        cairo_clip(cr);
    }
    throughMask([&] {
        cairo_set_source_surface(cr, content, 0, 0);
        cairo_paint_with_alpha(cr, state.alpha);
    });
    cairo_restore(cr);
}

// Narrows the state's mask by what draw paints. draw fills a clear mask of the target's size,
// working in user space, and the old mask then multiplies the result, so a clip can only shrink: a
// coverage of 0.5 over an old 0.5 leaves 0.25.
void CGContext::Impl::intersectMask(const std::function<void(cairo_t*)>& draw) {
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* c = scratchFor(mask);
    draw(c);
    if (state.mask) {
        // The old mask is in device pixels already, so it is laid on without the user matrix.
        cairo_identity_matrix(c);
        cairo_set_operator(c, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_surface(c, state.mask->surface, 0, 0);
        cairo_paint(c);
    }
    cairo_destroy(c);
    cairo_surface_flush(mask);
    // This is a new Mask, not a change to the old one: states pushed by saveGState share the old
    // one by pointer and must get it back unchanged.
    state.mask = std::make_shared<detail::Mask>(mask);
}

// ---- creation -------------------------------------------------------------

CGContext::CGContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// A PDF that was not closed by its user is finished here, so that the document gets its closing
// bytes.
CGContext::~CGContext() {
    if (impl_->kind == Impl::Kind::PDF && !impl_->closed) close();
}

// The origin is at the lower left with y upwards. The base matrix turns y over: in a bitmap 100
// high, user y 0 is device y 100 and user y 100 is device y 0. A size of 0, a size over the limit
// or a surface that cairo cannot create gives null.
Ref<CGContext> CGContext::createBitmap(size_t width, size_t height) {
    if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
    // Cairo reports failure through an error object rather than null, and that object has to be
    // destroyed like any other.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(Impl::Kind::Bitmap, s, int(width), int(height), 1.0,
                                       CGAffineTransformMake(1, 0, 0, -1, 0, CGFloat(height)));
    return make<CGContext>(std::move(impl));
}

// The origin is at the upper left with y downwards, and the size is in points: 10.2 by 5 at scale
// 2 gives 20.4 by 10, rounded up to 21 by 10 pixels so that a part of a pixel is not lost.
Ref<CGContext> CGContext::createImageContext(CGSize size, bool opaque, CGFloat scale) {
    // The comparisons are negated so that a value that is not a number is refused too.
    if (!(scale > 0) || !(size.width > 0) || !(size.height > 0)) return nullptr;
    const double w = std::ceil(size.width * scale), h = std::ceil(size.height * scale);
    if (w > kMaxDimension || h > kMaxDimension) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(Impl::Kind::Bitmap, s, int(w), int(h), scale,
                                       CGAffineTransformMakeScale(scale, scale));
    // opaque decides only what the surface starts with, black instead of clear; the pixel format
    // has an alpha channel either way.
    if (opaque) {
        cairo_set_source_rgb(impl->cr, 0, 0, 0);
        cairo_paint(impl->cr);
    }
    return make<CGContext>(std::move(impl));
}

// An ordinary image context with a log attached, so drawing still makes pixels while the calls are
// noted.
Ref<CGContext> CGContext::createRecording(CGSize size, CGFloat scale) {
    Ref<CGContext> context = createImageContext(size, false, scale);
    if (context) context->impl_->log = std::make_unique<std::vector<CGDrawingRecord>>();
    return context;
}

const std::vector<CGDrawingRecord>* CGContext::recordedCalls() const { return impl_->log.get(); }

void CGContext::clearRecordedCalls() {
    if (impl_->log) impl_->log->clear();
}

// The base matrix turns y over and moves the media box's lower left corner to the page's: for a
// box at (10, 20) that is 300 high, user (10, 20) goes to (0, -20 + 300 + 20) = (0, 300), the
// bottom of cairo's page.
Ref<CGContext> CGContext::createPDF(std::shared_ptr<Data> out, CGRect mediaBox) {
    mediaBox = CGRectStandardize(mediaBox);
    if (!out || !(mediaBox.size.width > 0) || !(mediaBox.size.height > 0)) return nullptr;
    // Cairo calls this with each run of finished bytes. It gets a bare pointer to the Data, which
    // is why pdfOut has to share ownership of it until the surface is finished.
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        auto* sink = static_cast<Data*>(closure);
        sink->insert(sink->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* s =
        cairo_pdf_surface_create_for_stream(write, out.get(), mediaBox.size.width, mediaBox.size.height);
    const int w = int(std::ceil(mediaBox.size.width)), h = int(std::ceil(mediaBox.size.height));
    auto impl = std::make_unique<Impl>(Impl::Kind::PDF, s, w, h, 1.0,
                                       CGAffineTransformMake(1, 0, 0, -1, -mediaBox.origin.x,
                                                             mediaBox.size.height + mediaBox.origin.y));
    impl->pdfOut = std::move(out);
    return make<CGContext>(std::move(impl));
}

// ---- state and transform --------------------------------------------------

void CGContext::saveGState() {
    // The push here and cairo's own save must stay paired, as each holds a part of the graphics
    // state. The path belongs to neither, so it survives a save and restore.
    impl_->stack.push_back(impl_->state);
    cairo_save(impl_->cr);
}

void CGContext::restoreGState() {
    Impl& d = *impl_;
    // Inside a layer, the save made by beginTransparencyLayer is out of reach: with two saves
    // outside, layers.back() is 3 and a restore needs a stack of at least 4. Going past it would
    // break the pairing with cairo's group.
    if (d.stack.empty() || (!d.layers.empty() && d.stack.size() <= d.layers.back())) {
        zlog("CGContext: restoreGState without a matching save");
        return;
    }
    d.state = d.stack.back();
    d.stack.pop_back();
    cairo_restore(d.cr);
}

void CGContext::scaleCTM(CGFloat sx, CGFloat sy) {
    if (sx == 0 || sy == 0) return;  // a singular transform would poison the cairo context
    cairo_scale(impl_->cr, sx, sy);
}
// A new transform applies before those already there: after a scale of 2, a translation by 10
// moves drawing by 20 device pixels.
void CGContext::translateCTM(CGFloat tx, CGFloat ty) { cairo_translate(impl_->cr, tx, ty); }
void CGContext::rotateCTM(CGFloat angle) { cairo_rotate(impl_->cr, angle); }
void CGContext::concatCTM(const CGAffineTransform& t) {
    // A matrix without an inverse is ignored for the same reason as in scaleCTM.
    if (t.a * t.d - t.b * t.c == 0) return;
    cairo_matrix_t m = toCairo(t);
    cairo_transform(impl_->cr, &m);
}

// The base matrix is included, so an image context at scale 2 starts with a scale of 2 here, not
// with the identity.
CGAffineTransform CGContext::getCTM() const {
    cairo_matrix_t m;
    cairo_get_matrix(impl_->cr, &m);
    return fromCairo(m);
}

CGPoint CGContext::convertPointToDeviceSpace(CGPoint p) const {
    cairo_user_to_device(impl_->cr, &p.x, &p.y);
    return p;
}
CGPoint CGContext::convertPointToUserSpace(CGPoint p) const {
    cairo_device_to_user(impl_->cr, &p.x, &p.y);
    return p;
}
// A size is a distance, so the translation plays no part. In a new bitmap, whose y is turned over,
// a height of 5 comes back as -5.
CGSize CGContext::convertSizeToDeviceSpace(CGSize s) const {
    cairo_user_to_device_distance(impl_->cr, &s.width, &s.height);
    return s;
}
CGSize CGContext::convertSizeToUserSpace(CGSize s) const {
    cairo_device_to_user_distance(impl_->cr, &s.width, &s.height);
    return s;
}
CGRect CGContext::convertRectToDeviceSpace(CGRect r) const { return CGRectApplyAffineTransform(r, getCTM()); }
// The inverse is there to be had because scaleCTM and concatCTM turn singular matrices away.
CGRect CGContext::convertRectToUserSpace(CGRect r) const {
    return CGRectApplyAffineTransform(r, CGAffineTransformInvert(getCTM()));
}

// ---- path -----------------------------------------------------------------

void CGContext::beginPath() {
    impl_->record("beginPath", {});
    cairo_new_path(impl_->cr);
    // The mark describes the old path and must not carry over to the next one.
    impl_->strokedPath = false;
}
void CGContext::moveToPoint(CGFloat x, CGFloat y) {
    impl_->record("moveToPoint", {x, y});
    cairo_move_to(impl_->cr, x, y);
}
void CGContext::addLineToPoint(CGFloat x, CGFloat y) {
    impl_->record("addLineToPoint", {x, y});
    if (!cairo_has_current_point(impl_->cr)) return;  // the platform ignores a line with no start
    cairo_line_to(impl_->cr, x, y);
}
void CGContext::addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y) {
    impl_->record("addCurveToPoint", {cp1x, cp1y, cp2x, cp2y, x, y});
    if (!cairo_has_current_point(impl_->cr)) return;
    cairo_curve_to(impl_->cr, cp1x, cp1y, cp2x, cp2y, x, y);
}
void CGContext::addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y) {
    impl_->record("addQuadCurveToPoint", {cpx, cpy, x, y});
    if (!cairo_has_current_point(impl_->cr)) return;
    // Cairo has cubic curves only. Each cubic control point lies two thirds of the way from an end
    // to the quadratic one: from (0, 0) by way of (3, 3) to (6, 0) they are (2, 2) and (4, 2), and
    // the curve is the same.
    double x0, y0;
    cairo_get_current_point(impl_->cr, &x0, &y0);
    cairo_curve_to(impl_->cr, x0 + 2.0 / 3 * (cpx - x0), y0 + 2.0 / 3 * (cpy - y0), x + 2.0 / 3 * (cpx - x),
                   y + 2.0 / 3 * (cpy - y), x, y);
}
void CGContext::closePath() {
    impl_->record("closePath", {});
    if (cairo_has_current_point(impl_->cr)) cairo_close_path(impl_->cr);
}
void CGContext::addRect(CGRect r) {
    // With width and height made positive, rectangles run in the same direction, so overlapping
    // ones add up under the nonzero winding rule instead of cancelling.
    r = CGRectStandardize(r);
    impl_->record("addRect", {r.origin.x, r.origin.y, r.size.width, r.size.height});
    cairo_rectangle(impl_->cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
}
void CGContext::addRects(std::span<const CGRect> rects) {
    for (const CGRect& r : rects) addRect(r);
}
void CGContext::addLines(std::span<const CGPoint> points) {
    if (points.empty()) return;
    if (impl_->recording()) {
        impl_->record("addLines", {});
        // The number of points varies, so they are appended once the record exists: x, y, x, y and
        // so on.
        for (CGPoint p : points) impl_->log->back().args.insert(impl_->log->back().args.end(), {p.x, p.y});
    }
    cairo_move_to(impl_->cr, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) cairo_line_to(impl_->cr, points[i].x, points[i].y);
}
void CGContext::addEllipseInRect(CGRect rect) {
    impl_->record("addEllipseInRect", {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height});
    traceEllipse(impl_->cr, rect);
}

void CGContext::addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, int clockwise) {
    impl_->record("addArc", {x, y, radius, startAngle, endAngle, CGFloat(clockwise)});
    cairo_t* cr = impl_->cr;
    const CGFloat sweep = detail::arcSweep(startAngle, endAngle, clockwise != 0);
    const CGFloat sx = x + radius * std::cos(startAngle), sy = y + radius * std::sin(startAngle);
    // An arc continues an open sub-path with a line to its start point and begins a sub-path when
    // there is none. With no sweep or no radius, that point is all it adds.
    if (cairo_has_current_point(cr))
        cairo_line_to(cr, sx, sy);
    else
        cairo_move_to(cr, sx, sy);
    if (sweep == 0 || radius == 0) return;
    // Each call gives two control points and an end point. The curves go on from the current
    // point, which is why the start point had to be reached first.
    detail::arcToCurves({x, y}, radius, startAngle, sweep,
                        [&](CGPoint a, CGPoint b, CGPoint p) { cairo_curve_to(cr, a.x, a.y, b.x, b.y, p.x, p.y); });
}

void CGContext::addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius) {
    impl_->record("addArcToPoint", {x1, y1, x2, y2, radius});
    cairo_t* cr = impl_->cr;
    if (!cairo_has_current_point(cr)) return;
    double x0, y0;
    cairo_get_current_point(cr, &x0, &y0);
    // Rounds the corner at (x1, y1) between the line from the current point and the line on to
    // (x2, y2). When tangentArc gives no arc, the path runs straight to the corner.
    auto arc = detail::tangentArc({x0, y0}, {x1, y1}, {x2, y2}, radius);
    if (!arc) return cairo_line_to(cr, x1, y1);
    cairo_line_to(cr, arc->start.x, arc->start.y);
    detail::arcToCurves(arc->center, radius, arc->startAngle, arc->sweep,
                        [&](CGPoint a, CGPoint b, CGPoint p) { cairo_curve_to(cr, a.x, a.y, b.x, b.y, p.x, p.y); });
}

void CGContext::addPath(const CGPath& path) {
    if (impl_->recording()) {
        // The record holds the box around the whole path, not its elements.
        CGRect box = path.boundingBox();
        impl_->record("addPath", {box.origin.x, box.origin.y, box.size.width, box.size.height});
    }
    cairo_t* cr = impl_->cr;
    // Follows the end of the last element, which a quadratic curve needs as its start. The
    // conversion to a cubic is the one in addQuadCurveToPoint.
    CGPoint current{};
    for (const CGPathElement& e : path.elements()) {
        switch (e.type) {
        case CGPathElementType::MoveToPoint: cairo_move_to(cr, e.points[0].x, e.points[0].y); current = e.points[0]; break;
        case CGPathElementType::AddLineToPoint: cairo_line_to(cr, e.points[0].x, e.points[0].y); current = e.points[0]; break;
        case CGPathElementType::AddQuadCurveToPoint: {
            CGPoint c = e.points[0], p = e.points[1];
            cairo_curve_to(cr, current.x + 2.0 / 3 * (c.x - current.x), current.y + 2.0 / 3 * (c.y - current.y),
                           p.x + 2.0 / 3 * (c.x - p.x), p.y + 2.0 / 3 * (c.y - p.y), p.x, p.y);
            current = p;
            break;
        }
        case CGPathElementType::AddCurveToPoint:
            cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
            current = e.points[2];
            break;
        case CGPathElementType::CloseSubpath:
            cairo_close_path(cr);
            double x, y;
            // Closing takes the current point back to the start of the sub-path, a point that
            // current does not remember, so cairo is asked for it.
            cairo_get_current_point(cr, &x, &y);
            current = {x, y};
            break;
        }
    }
}

// Nothing is converted here. While the mark is set, drawPath paints the path's stroke, clip
// narrows to that stroke and getPathBoundingBox measures it.
void CGContext::replacePathWithStrokedPath() { impl_->strokedPath = true; }

bool CGContext::isPathEmpty() const { return !cairo_has_current_point(impl_->cr); }

CGPoint CGContext::getPathCurrentPoint() const {
    double x = 0, y = 0;
    if (cairo_has_current_point(impl_->cr)) cairo_get_current_point(impl_->cr, &x, &y);
    return {x, y};
}

// The box is in user space under the current matrix. With no path it is the null rectangle, not
// one of zero size at the origin.
CGRect CGContext::getPathBoundingBox() const {
    if (isPathEmpty()) return CGRectNull;
    double x1, y1, x2, y2;
    if (impl_->strokedPath)
        cairo_stroke_extents(impl_->cr, &x1, &y1, &x2, &y2);
    else
        cairo_path_extents(impl_->cr, &x1, &y1, &x2, &y2);
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

bool CGContext::pathContainsPoint(CGPoint p, CGPathDrawingMode mode) const {
    cairo_t* cr = impl_->cr;
    // Cairo tests against the fill rule set on the context, so the rule is changed for the
    // question and put back before returning. The point is in user space.
    cairo_fill_rule_t rule = cairo_get_fill_rule(cr);
    const bool eo = mode == CGPathDrawingMode::EOFill || mode == CGPathDrawingMode::EOFillStroke;
    cairo_set_fill_rule(cr, eo ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    bool inside = false;
    if (mode != CGPathDrawingMode::Stroke) inside = cairo_in_fill(cr, p.x, p.y);
    // The modes that both fill and stroke accept a point in either, so the stroke is tested only
    // when the fill has said no.
    if (!inside && (mode == CGPathDrawingMode::Stroke || mode == CGPathDrawingMode::FillStroke ||
                    mode == CGPathDrawingMode::EOFillStroke))
        inside = cairo_in_stroke(cr, p.x, p.y);
    cairo_set_fill_rule(cr, rule);
    return inside;
}

// Points come back in user space under the current matrix, so a matrix changed since they were
// added changes their numbers. A quadratic curve comes back as the cubic it was stored as.
CGPath CGContext::copyPath() const {
    CGPath result;
    cairo_path_t* path = cairo_copy_path(impl_->cr);
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        // A header is followed by its points, so d[1] is the first of them. header.length counts
        // the header too and leads to the next element.
        const cairo_path_data_t* d = &path->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO: result.moveToPoint(d[1].point.x, d[1].point.y); break;
        case CAIRO_PATH_LINE_TO: result.addLineToPoint(d[1].point.x, d[1].point.y); break;
        case CAIRO_PATH_CURVE_TO:
            result.addCurveToPoint(d[1].point.x, d[1].point.y, d[2].point.x, d[2].point.y, d[3].point.x, d[3].point.y);
            break;
        case CAIRO_PATH_CLOSE_PATH: result.closeSubpath(); break;
        }
    }
    cairo_path_destroy(path);
    return result;
}

// ---- painting -------------------------------------------------------------

void CGContext::drawPath(CGPathDrawingMode mode) {
    Impl& d = *impl_;
    if (isPathEmpty()) return;
    const bool stroked = d.strokedPath;
    // Cleared before painting, as render uses up the path that the mark describes.
    d.strokedPath = false;
    const CGColor fill = d.state.fill, stroke = d.state.stroke;
    const bool doFill = mode != CGPathDrawingMode::Stroke;
    const bool doStroke = mode == CGPathDrawingMode::Stroke || mode == CGPathDrawingMode::FillStroke ||
                          mode == CGPathDrawingMode::EOFillStroke;
    const bool eo = mode == CGPathDrawingMode::EOFill || mode == CGPathDrawingMode::EOFillStroke;
    if (d.recording()) {
        // Indexed by the mode's number, so the order must stay that of CGPathDrawingMode.
        static constexpr const char* names[] = {"fillPath", "eoFillPath", "strokePath", "fillStrokePath", "eoFillStrokePath"};
        d.recordPaint(names[int(mode)], doFill || stroked ? fill : stroke, convertRectToDeviceSpace(getPathBoundingBox()));
    }
    // The closure may run on the main context or on a scratch one, so it must draw through cr and
    // not through d.cr.
    d.render([&](cairo_t* cr, double alpha) {
        // A path replaced by its stroke fills as that stroke.
        if (stroked) {
            d.setSource(cr, doFill ? fill : stroke, alpha);
            cairo_stroke(cr);
            return;
        }
        // The inner half of the stroke lies over the fill. At alpha 0.5, painting both at their
        // own strength into a group and then the group at 0.5 gives one even layer. At alpha 1
        // there is nothing to apply to the pair, so the group is skipped.
        if (doFill && doStroke && alpha < 1) {
            // Fill and stroke must not show each other through.
            cairo_push_group(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_set_fill_rule(cr, eo ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            d.setSource(cr, fill, 1);
            cairo_fill_preserve(cr);
            d.setSource(cr, stroke, 1);
            cairo_stroke(cr);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, alpha);
            return;
        }
        if (doFill) {
            cairo_set_fill_rule(cr, eo ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            d.setSource(cr, fill, alpha);
            if (doStroke)
                cairo_fill_preserve(cr);
            else
                cairo_fill(cr);
        }
        if (doStroke) {
            d.setSource(cr, stroke, alpha);
            cairo_stroke(cr);
        }
    });
}

void CGContext::fillPath() { drawPath(CGPathDrawingMode::Fill); }
void CGContext::eoFillPath() { drawPath(CGPathDrawingMode::EOFill); }
void CGContext::strokePath() { drawPath(CGPathDrawingMode::Stroke); }

// Replaces whatever path was being built, as do the other shortcuts below that start with
// beginPath.
void CGContext::fillRect(CGRect rect) {
    beginPath();
    addRect(rect);
    fillPath();
}
// The rectangles form one path, so a translucent colour covers overlapping parts once, not twice.
void CGContext::fillRects(std::span<const CGRect> rects) {
    beginPath();
    addRects(rects);
    fillPath();
}
void CGContext::strokeRect(CGRect rect) {
    beginPath();
    addRect(rect);
    strokePath();
}
void CGContext::strokeRectWithWidth(CGRect rect, CGFloat width) {
    // The save takes in cairo's line width, so the caller's width comes back afterwards.
    saveGState();
    setLineWidth(width);
    strokeRect(rect);
    restoreGState();
}
void CGContext::fillEllipseInRect(CGRect rect) {
    beginPath();
    addEllipseInRect(rect);
    fillPath();
}
void CGContext::strokeEllipseInRect(CGRect rect) {
    beginPath();
    addEllipseInRect(rect);
    strokePath();
}
void CGContext::strokeLineSegments(std::span<const CGPoint> points) {
    beginPath();
    // Points are taken in pairs, each pair a segment of its own, and an odd last point is left
    // out. Comparing i + 1 with the size, not i with size - 1, keeps an empty span from wrapping
    // round.
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        moveToPoint(points[i].x, points[i].y);
        addLineToPoint(points[i + 1].x, points[i + 1].y);
    }
    strokePath();
}

void CGContext::clearRect(CGRect rect) {
    cairo_t* cr = impl_->cr;
    rect = CGRectStandardize(rect);
    if (impl_->recording())
        impl_->recordPaint("clearRect", CGColor(), convertRectToDeviceSpace(rect),
                           {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height});
    // The save takes in the operator, so CLEAR does not reach later drawing. The path is not
    // saved, and one being built is dropped.
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_restore(cr);
}

// ---- clipping -------------------------------------------------------------

void CGContext::clip() {
    Impl& d = *impl_;
    if (d.recording()) d.recordPaint("clip", CGColor(), convertRectToDeviceSpace(getPathBoundingBox()));
    if (d.strokedPath) {
        d.strokedPath = false;
        // Cairo clips only to the inside of a path. To clip to its stroke, the stroke is drawn as
        // coverage into the state's mask, which render then paints through. The path is copied
        // because the mask is drawn by a context of its own.
        cairo_path_t* path = cairo_copy_path(d.cr);
        d.intersectMask([&](cairo_t* c) {
            cairo_append_path(c, path);
            cairo_set_source_rgba(c, 0, 0, 0, 1);
            cairo_stroke(c);
        });
        cairo_path_destroy(path);
        cairo_new_path(d.cr);
        return;
    }
    // An even-odd fill may have left its rule on the context, so the nonzero rule is set again.
    // cairo_clip then uses up the path.
    cairo_set_fill_rule(d.cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(d.cr);
}

void CGContext::eoClip() {
    if (impl_->recording()) impl_->recordPaint("eoClip", CGColor(), convertRectToDeviceSpace(getPathBoundingBox()));
    impl_->strokedPath = false;
    cairo_fill_rule_t rule = cairo_get_fill_rule(impl_->cr);
    cairo_set_fill_rule(impl_->cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(impl_->cr);
    cairo_set_fill_rule(impl_->cr, rule);
}

// The new clip is the part of the rectangle inside the old one, so it takes a restore to widen it
// again.
void CGContext::clipToRect(CGRect rect) {
    beginPath();
    addRect(rect);
    clip();
}

// All rectangles go into one path, so the clip is narrowed to their union; clipping to them one
// after another would leave only their overlap.
void CGContext::clipToRects(std::span<const CGRect> rects) {
    beginPath();
    addRects(rects);
    clip();
}

void CGContext::clipToMask(CGRect rect, const CGImage& mask) {
    rect = CGRectStandardize(rect);
    cairo_surface_t* coverage = coverageOf(mask);
    const double w = double(mask.width()), h = double(mask.height());
    Impl& d = *impl_;
    d.intersectMask([&](cairo_t* c) {
        // Drawing nothing leaves the new mask clear, so a rectangle with no area clips everything
        // away.
        if (rect.size.width <= 0 || rect.size.height <= 0) return;
        // Puts the mask's first row at the rectangle's maximum y. For a 200 by 100 mask in the
        // rectangle (10, 20, 100, 50), the mask's corner (0, 0) goes to (10, 70) and (200, 100) to
        // (110, 20).
        cairo_translate(c, rect.origin.x, rect.origin.y + rect.size.height);
        cairo_scale(c, rect.size.width / w, -rect.size.height / h);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(coverage);
        cairo_pattern_set_filter(p, filterFor(d.state.interpolation));
        // Past the edge the border pixels repeat, so scaling does not mix clear pixels into the
        // rim.
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        cairo_set_source(c, p);
        cairo_rectangle(c, 0, 0, w, h);
        cairo_fill(c);
        cairo_pattern_destroy(p);
    });
    cairo_surface_destroy(coverage);
}

CGRect CGContext::getClipBoundingBox() const { return clipBox(impl_->cr); }

// ---- line style, colours --------------------------------------------------

void CGContext::setLineWidth(CGFloat width) { cairo_set_line_width(impl_->cr, std::max(width, CGFloat(0))); }

void CGContext::setLineCap(CGLineCap cap) {
    cairo_set_line_cap(impl_->cr, cap == CGLineCap::Round    ? CAIRO_LINE_CAP_ROUND
                                  : cap == CGLineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                             : CAIRO_LINE_CAP_BUTT);
}

void CGContext::setLineJoin(CGLineJoin join) {
    cairo_set_line_join(impl_->cr, join == CGLineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                                   : join == CGLineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                               : CAIRO_LINE_JOIN_MITER);
}

void CGContext::setMiterLimit(CGFloat limit) { cairo_set_miter_limit(impl_->cr, limit); }

void CGContext::setLineDash(CGFloat phase, std::span<const CGFloat> lengths) {
    // Cairo rejects negative lengths or an all-zero pattern; so does the platform, by drawing solid.
    bool valid = !lengths.empty();
    double total = 0;
    // The negated comparison also catches a length that is not a number. {3, -1} and {0, 0} fall
    // back to a solid line, while {0, 4} is kept.
    for (CGFloat l : lengths) {
        if (!(l >= 0)) valid = false;
        total += l;
    }
    if (!valid || total <= 0) return cairo_set_dash(impl_->cr, nullptr, 0, 0);
    std::vector<double> dashes(lengths.begin(), lengths.end());
    cairo_set_dash(impl_->cr, dashes.data(), int(dashes.size()), phase);
}

// Colours, alpha, blend mode, interpolation and shadow go into the state alone, not to cairo. They
// take effect when a painting method, render or composite reads them, so a change applies from the
// next painting on.
void CGContext::setFillColorWithColor(const CGColor& color) { impl_->state.fill = color; }
void CGContext::setStrokeColorWithColor(const CGColor& color) { impl_->state.stroke = color; }
void CGContext::setRGBFillColor(CGFloat r, CGFloat g, CGFloat b, CGFloat a) { impl_->state.fill = CGColor::rgb(r, g, b, a); }
void CGContext::setRGBStrokeColor(CGFloat r, CGFloat g, CGFloat b, CGFloat a) { impl_->state.stroke = CGColor::rgb(r, g, b, a); }
void CGContext::setGrayFillColor(CGFloat gray, CGFloat alpha) { impl_->state.fill = CGColor::gray(gray, alpha); }
void CGContext::setGrayStrokeColor(CGFloat gray, CGFloat alpha) { impl_->state.stroke = CGColor::gray(gray, alpha); }
CGColor CGContext::fillColor() const { return impl_->state.fill; }
CGColor CGContext::strokeColor() const { return impl_->state.stroke; }
void CGContext::setAlpha(CGFloat alpha) { impl_->state.alpha = std::clamp(alpha, CGFloat(0), CGFloat(1)); }
void CGContext::setBlendMode(CGBlendMode mode) { impl_->state.blend = mode; }
void CGContext::setShouldAntialias(bool antialias) {
    cairo_set_antialias(impl_->cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}
void CGContext::setInterpolationQuality(CGInterpolationQuality quality) { impl_->state.interpolation = quality; }

// Without a colour from the caller, the shadow is black at one third alpha.
void CGContext::setShadow(CGSize offset, CGFloat blur) {
    setShadowWithColor(offset, blur, CGColor::gray(0, 1.0 / 3));
}

void CGContext::setShadowWithColor(CGSize offset, CGFloat blur, std::optional<CGColor> color) {
    detail::GState& s = impl_->state;
    s.shadow = color.has_value();
    // Beyond these a shadow is off every surface or too diffuse to see; past
    // them (or not a number) the sizes of the scratch image would overflow.
    constexpr CGFloat maxOffset = 100000, maxBlur = 1000;
    // std::clamp would let a value that is not a number through, so that is turned into 0 first.
    auto bounded = [](CGFloat v, CGFloat low, CGFloat high) { return std::isnan(v) ? 0 : std::clamp(v, low, high); };
    s.shadowOffset = CGSizeMake(bounded(offset.width, -maxOffset, maxOffset), bounded(offset.height, -maxOffset, maxOffset));
    s.shadowBlur = bounded(blur, 0, maxBlur);
    s.shadowColor = color.value_or(CGColor::gray(0, 0));
}

// ---- gradients ------------------------------------------------------------

void CGContext::drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end, unsigned options) {
    auto stops = gradient.stops();
    const bool before = options & kCGGradientDrawsBeforeStartLocation, after = options & kCGGradientDrawsAfterEndLocation;
    // A gradient paints the whole clip, so a path in progress has no part in it and is dropped.
    beginPath();
    if (impl_->recording())
        impl_->recordPaint("drawLinearGradient", stops.empty() ? CGColor() : CGColor::rgb(stops.front().rgba[0], stops.front().rgba[1], stops.front().rgba[2], stops.front().rgba[3]),
                           convertRectToDeviceSpace(getClipBoundingBox()),
                           {start.x, start.y, end.x, end.y});
    // The closure captures by reference, which holds because render runs it before returning.
    impl_->render([&](cairo_t* cr, double alpha) {
        paintGradient(cr, alpha, stops, {false, start, end, 0, 0}, before, after);
    });
}

void CGContext::drawRadialGradient(const CGGradient& gradient, CGPoint startCenter, CGFloat startRadius,
                                   CGPoint endCenter, CGFloat endRadius, unsigned options) {
    auto stops = gradient.stops();
    const bool before = options & kCGGradientDrawsBeforeStartLocation, after = options & kCGGradientDrawsAfterEndLocation;
    beginPath();
    if (impl_->recording())
        impl_->recordPaint("drawRadialGradient", stops.empty() ? CGColor() : CGColor::rgb(stops.front().rgba[0], stops.front().rgba[1], stops.front().rgba[2], stops.front().rgba[3]),
                           convertRectToDeviceSpace(getClipBoundingBox()),
                           {startCenter.x, startCenter.y, startRadius, endCenter.x, endCenter.y, endRadius});
    impl_->render([&](cairo_t* cr, double alpha) {
        paintGradient(cr, alpha, stops, {true, startCenter, endCenter, startRadius, endRadius}, before, after);
    });
}

void CGContext::drawShading(const CGShading& shading) {
    if (!shading.function()) return;
    // The ramp is sampled finely enough that a hard step in the function
    // stays a step to the eye.
    constexpr int samples = 256;
    std::vector<CGGradient::Stop> stops;
    stops.reserve(samples + 1);
    // Makes 257 stops at equal steps, both ends included. For a domain from 0 to 2, i = 128 gives
    // t = 0.5 and the function is asked for its value at 1.
    const CGFloat d0 = shading.function()->domainStart(), d1 = shading.function()->domainEnd();
    for (int i = 0; i <= samples; ++i) {
        CGFloat t = CGFloat(i) / samples;
        stops.push_back({shading.function()->evaluate(d0 + (d1 - d0) * t), t});
    }
    const bool radial = shading.kind() == CGShading::Kind::Radial;
    beginPath();
    impl_->render([&](cairo_t* cr, double alpha) {
        paintGradient(cr, alpha, stops,
                      {radial, shading.start(), shading.end(), shading.startRadius(), shading.endRadius()},
                      shading.extendStart(), shading.extendEnd());
    });
}

// ---- transparency layers --------------------------------------------------

void CGContext::beginTransparencyLayer() {
    // Sends the drawing that follows into a group of its own. The outer state is saved first,
    // because its alpha, blend mode, shadow and mask are meant for the layer as a whole, and
    // endTransparencyLayer applies them to it.
    Impl& d = *impl_;
    saveGState();
    // Taken after the save, so the number includes the layer's own one; restoreGState and the
    // clean-up in endTransparencyLayer stop there.
    d.layers.push_back(d.stack.size());
    cairo_push_group(d.cr);
    // Drawing inside the layer starts neutral. Left in place, the outer values would count once
    // for each shape and again for the layer.
    d.state.alpha = 1;
    d.state.blend = CGBlendMode::Normal;
    d.state.shadow = false;
    d.state.mask.reset();
}

void CGContext::endTransparencyLayer() {
    Impl& d = *impl_;
    if (d.layers.empty()) {
        zlog("CGContext: endTransparencyLayer without a layer");
        return;
    }
    // States saved inside the layer and never restored end with it.
    while (d.stack.size() > d.layers.back()) {
        // Cairo wants its saves balanced before a group is popped, so both stacks come down
        // together.
        d.stack.pop_back();
        cairo_restore(d.cr);
    }
    // This must come before the restoreGState at the end, which would otherwise refuse to pop the
    // layer's save.
    d.layers.pop_back();
    cairo_pattern_t* layer = cairo_pop_group(d.cr);
    // Copies the outer state without popping it, so that render lays the layer down with the
    // alpha, blend mode, shadow and mask from before it. restoreGState then takes the save off
    // both stacks.
    d.state = d.stack.back();
    cairo_new_path(d.cr);
    d.render([&](cairo_t* cr, double alpha) {
        cairo_set_source(cr, layer);
        cairo_paint_with_alpha(cr, alpha);
    });
    cairo_pattern_destroy(layer);
    restoreGState();
}

// ---- images ---------------------------------------------------------------

void CGContext::drawImage(CGRect rect, const CGImage& image) {
    rect = CGRectStandardize(rect);
    // A rectangle with no area would give a singular matrix below, so it is left out here, as is
    // one with an infinite x.
    if (rect.size.width <= 0 || rect.size.height <= 0 || std::isinf(rect.origin.x)) return;
    cairo_surface_t* source = image.surface().surface;
    const double w = double(image.width()), h = double(image.height());
    const cairo_filter_t filter = filterFor(impl_->state.interpolation);
    beginPath();
    if (impl_->recording())
        impl_->recordPaint("drawImage", CGColor(), convertRectToDeviceSpace(rect),
                           {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height});
    impl_->render([&](cairo_t* cr, double alpha) {
        cairo_save(cr);
        // The image's first row goes to the rectangle's maximum y. It is upright where y points
        // up, as in a bitmap, and upside down where y points down unless the caller turns the
        // matrix over first. clipToMask has the same mapping, with numbers.
        cairo_translate(cr, rect.origin.x, rect.origin.y + rect.size.height);
        cairo_scale(cr, rect.size.width / w, -rect.size.height / h);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(source);
        cairo_pattern_set_filter(p, filter);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, p);
        cairo_rectangle(cr, 0, 0, w, h);
        // A clip and a paint stand in for a fill, because cairo_fill takes no alpha. The clip also
        // keeps the padded border inside the rectangle, and the restore undoes it together with
        // the matrix.
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
        cairo_pattern_destroy(p);
        cairo_restore(cr);
    });
}

void CGContext::drawTiledImage(CGRect rect, const CGImage& image) {
    rect = CGRectStandardize(rect);
    if (rect.size.width <= 0 || rect.size.height <= 0) return;
    cairo_surface_t* source = image.surface().surface;
    const double w = double(image.width()), h = double(image.height());
    const cairo_filter_t filter = filterFor(impl_->state.interpolation);
    beginPath();
    impl_->render([&](cairo_t* cr, double alpha) {
        cairo_pattern_t* p = cairo_pattern_create_for_surface(source);
        // User space to image pixels: each tile of rect's size holds the
        // image with its first row at the tile's maximum y.
        cairo_matrix_t m;
        // Example: rectangle (10, 20, 100, 50) and a 200 by 100 image give x * 2 - 20 and y * -2 +
        // 140. User point (10, 70) reads pixel (0, 0), and (110, 20) maps to (200, 100), where the
        // next tile begins. A pattern's matrix runs from user space to the source, the inverse of
        // what drawImage sets on its context.
        cairo_matrix_init(&m, w / rect.size.width, 0, 0, -h / rect.size.height, -rect.origin.x * w / rect.size.width,
                          (rect.origin.y + rect.size.height) * h / rect.size.height);
        cairo_pattern_set_matrix(p, &m);
        cairo_pattern_set_filter(p, filter);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_set_source(cr, p);
        cairo_paint_with_alpha(cr, alpha);
        cairo_pattern_destroy(p);
    });
}

// ---- PDF, bitmap access ---------------------------------------------------

void CGContext::beginPDFPage() {}

void CGContext::endPDFPage() {
    // Writes the page out and starts a blank one; matrix, clip and state carry over to it.
    if (impl_->kind == Impl::Kind::PDF && !impl_->closed) cairo_show_page(impl_->cr);
}

void CGContext::close() {
    Impl& d = *impl_;
    if (d.closed) return;
    // A bitmap is only flushed and can be drawn on afterwards. A PDF is finished, which writes the
    // rest of the document into the Data; closed then stops render and endPDFPage, as a finished
    // surface takes no more drawing.
    cairo_surface_flush(d.surface);
    if (d.kind == Impl::Kind::PDF) {
        cairo_surface_finish(d.surface);
        d.closed = true;
    }
}

size_t CGContext::pixelWidth() const { return size_t(impl_->width); }
size_t CGContext::pixelHeight() const { return size_t(impl_->height); }
CGFloat CGContext::scaleFactor() const { return impl_->scale; }

Ref<CGImage> CGContext::makeImage() const {
    if (impl_->kind != Impl::Kind::Bitmap) return nullptr;
    cairo_surface_flush(impl_->surface);
    // The pixels are copied so that later drawing does not change the image. Drawing inside a
    // transparency layer that is still open sits in its group, not yet on the surface, and so is
    // not in the copy.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, impl_->width, impl_->height);
    cairo_t* c = cairo_create(copy);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(c, impl_->surface, 0, 0);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_surface_flush(copy);
    return make<CGImage>(std::make_shared<detail::ImageSurface>(copy));
}

RGBA8 CGContext::pixelAt(size_t x, size_t y) const {
    if (impl_->kind != Impl::Kind::Bitmap) return {};
    return detail::readPixel(impl_->surface, x, y);
}

std::span<const std::uint8_t> CGContext::pixelData() const {
    if (impl_->kind != Impl::Kind::Bitmap) return {};
    // Completes pending drawing before the memory is read. The span looks at the live surface, not
    // at a copy: it holds only while the context lives, and later drawing shows through it.
    cairo_surface_flush(impl_->surface);
    const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
    // Pixel (x, y) starts at y * bytesPerRow() + 4 * x. Cairo's ARGB32 keeps colours multiplied by
    // alpha, in 32-bit words of the machine's byte order.
    return {data, bytesPerRow() * size_t(impl_->height)};
}

size_t CGContext::bytesPerRow() const {
    if (impl_->kind != Impl::Kind::Bitmap) return 0;
    return size_t(cairo_image_surface_get_stride(impl_->surface));
}

} // namespace zd
