// CGContext: the drawing context, over Cairo.
//
// Every view, style, cell and chart paints through one of these. The
// platform's C functions become methods without the prefix:
// CGContextFillRect(c, r) is c->fillRect(r), CGContextAddArcToPoint(c, ...)
// is c->addArcToPoint(...). The graphics state (transform, clip, colours,
// line style, alpha, blend mode, shadow) is saved and restored as a stack;
// the current path is not part of it and is consumed by each fill, stroke
// and clip.
//
// Device space is the target's pixels with the origin at the top left.
// Contexts made for screens and image contexts (createImageContext, the
// UIGraphics helpers) start with a user space in points, origin top left and
// y downwards, scaled by their scale factor; bitmap contexts made with
// createBitmap start with the platform's own convention, one unit per pixel
// and y upwards from the bottom left. drawImage keeps the platform's rule
// that an image's first row lands at the rectangle's maximum y, so in a
// top-left user space it appears upside down: UIImage's drawing does the
// flip, as it does on the phone. Shadow offsets are in points of the base
// space, unaffected by the transform; a positive height moves the shadow
// down the screen.
//
// Drawing belongs to one thread at a time (the main thread for screens).
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGGradient.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/CGPath.h"
#include "platform/graphics/Geometry.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zd {

struct CGDrawingRecord;

enum class CGLineCap { Butt = 0, Round = 1, Square = 2 };
enum class CGLineJoin { Miter = 0, Round = 1, Bevel = 2 };
enum class CGPathDrawingMode { Fill = 0, EOFill = 1, Stroke = 2, FillStroke = 3, EOFillStroke = 4 };
enum class CGInterpolationQuality { Default = 0, None = 1, Low = 2, High = 3, Medium = 4 };

// The platform's blend modes by number (3 overlay and 17 copy are the ones
// the screens name).
enum class CGBlendMode {
    Normal = 0, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn, SoftLight, HardLight,
    Difference, Exclusion, Hue, Saturation, Color, Luminosity,
    Clear = 16, Copy, SourceIn, SourceOut, SourceAtop, DestinationOver, DestinationIn, DestinationOut,
    DestinationAtop, XOR, PlusDarker, PlusLighter
};

class CGContext : public Object {
public:
    // The platform's bitmap context: width × height pixels, transparent,
    // y upwards, one unit per pixel. nullptr for a zero or absurd size.
    static Ref<CGContext> createBitmap(size_t width, size_t height);
    // A top-left context of `size` points at `scale` pixels per point, as
    // windows and image contexts use; an `opaque` one starts opaque black
    // rather than transparent. nullptr for a zero or absurd size.
    static Ref<CGContext> createImageContext(CGSize size, bool opaque, CGFloat scale);
    // A PDF document written into *out when the context is closed or
    // destroyed; the user space starts y upwards in points of mediaBox.
    static Ref<CGContext> createPDF(std::shared_ptr<Data> out, CGRect mediaBox);
    // An image context (top left, transparent) that also logs every path
    // and paint call made on it; see CGDrawingRecord.
    static Ref<CGContext> createRecording(CGSize size, CGFloat scale = 1);

    struct Impl;
    explicit CGContext(std::unique_ptr<Impl> impl);
    ~CGContext() override;

    // Graphics state.
    void saveGState();
    void restoreGState();

    // Transform.
    void scaleCTM(CGFloat sx, CGFloat sy);
    void translateCTM(CGFloat tx, CGFloat ty);
    void rotateCTM(CGFloat angle);
    void concatCTM(const CGAffineTransform& transform);
    // User space to device space.
    CGAffineTransform getCTM() const;
    CGPoint convertPointToDeviceSpace(CGPoint point) const;
    CGPoint convertPointToUserSpace(CGPoint point) const;
    CGSize convertSizeToDeviceSpace(CGSize size) const;
    CGSize convertSizeToUserSpace(CGSize size) const;
    CGRect convertRectToDeviceSpace(CGRect rect) const;
    CGRect convertRectToUserSpace(CGRect rect) const;

    // Current path, kept in device space as it is built (later transform
    // changes do not move it).
    void beginPath();
    void moveToPoint(CGFloat x, CGFloat y);
    void addLineToPoint(CGFloat x, CGFloat y);
    void addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y);
    void addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
    void closePath();
    void addRect(CGRect rect);
    void addRects(std::span<const CGRect> rects);
    void addLines(std::span<const CGPoint> points);
    void addEllipseInRect(CGRect rect);
    // See CGPath::addArc for the clockwise flag; `clockwise` is 0 or 1 as on the platform.
    void addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, int clockwise);
    void addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius);
    void addPath(const CGPath& path);
    // The path becomes the outline of its stroke with the current line
    // settings: a following fill paints the stroke, a clip clips to it.
    void replacePathWithStrokedPath();
    bool isPathEmpty() const;
    CGPoint getPathCurrentPoint() const;
    CGRect getPathBoundingBox() const;
    bool pathContainsPoint(CGPoint point, CGPathDrawingMode mode) const;
    // The current path in user space.
    CGPath copyPath() const;

    // Painting; each consumes the current path.
    void drawPath(CGPathDrawingMode mode);
    void fillPath();
    void eoFillPath();
    void strokePath();
    void fillRect(CGRect rect);
    void fillRects(std::span<const CGRect> rects);
    void strokeRect(CGRect rect);
    void strokeRectWithWidth(CGRect rect, CGFloat width);
    void fillEllipseInRect(CGRect rect);
    void strokeEllipseInRect(CGRect rect);
    // Pairs of points, each pair one segment.
    void strokeLineSegments(std::span<const CGPoint> points);
    // Makes the rectangle transparent, whatever the blend mode.
    void clearRect(CGRect rect);

    // Clipping; the clip only ever shrinks until the state is restored.
    void clip();
    void eoClip();
    void clipToRect(CGRect rect);
    void clipToRects(std::span<const CGRect> rects);
    // Clips to the image's coverage stretched over rect: its alpha when it
    // has alpha, else its brightness. Outside rect everything is clipped.
    void clipToMask(CGRect rect, const CGImage& mask);
    CGRect getClipBoundingBox() const;

    // Line style.
    void setLineWidth(CGFloat width);
    void setLineCap(CGLineCap cap);
    void setLineJoin(CGLineJoin join);
    void setMiterLimit(CGFloat limit);
    // An empty `lengths` draws solid lines.
    void setLineDash(CGFloat phase, std::span<const CGFloat> lengths);

    // Colours and compositing.
    void setFillColorWithColor(const CGColor& color);
    void setStrokeColorWithColor(const CGColor& color);
    void setRGBFillColor(CGFloat r, CGFloat g, CGFloat b, CGFloat a);
    void setRGBStrokeColor(CGFloat r, CGFloat g, CGFloat b, CGFloat a);
    void setGrayFillColor(CGFloat gray, CGFloat alpha);
    void setGrayStrokeColor(CGFloat gray, CGFloat alpha);
    CGColor fillColor() const;
    CGColor strokeColor() const;
    void setAlpha(CGFloat alpha);
    void setBlendMode(CGBlendMode mode);
    void setShouldAntialias(bool antialias);
    void setInterpolationQuality(CGInterpolationQuality quality);

    // Shadows: every later drawing casts one. No colour (or a clear one)
    // turns shadows off; setShadow uses black at a third opacity.
    void setShadow(CGSize offset, CGFloat blur);
    void setShadowWithColor(CGSize offset, CGFloat blur, std::optional<CGColor> color);

    // Gradients and shadings fill the clip area (or the span the options allow).
    void drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end, unsigned options);
    void drawRadialGradient(const CGGradient& gradient, CGPoint startCenter, CGFloat startRadius, CGPoint endCenter,
                            CGFloat endRadius, unsigned options);
    void drawShading(const CGShading& shading);

    // Everything drawn between begin and end is composited as one image,
    // with the alpha, blend mode and shadow in force at begin.
    void beginTransparencyLayer();
    void endTransparencyLayer();

    // Images (see the note above on their orientation).
    void drawImage(CGRect rect, const CGImage& image);
    // Repeats the image in tiles of rect's size, anchored at rect's origin,
    // over the whole clip area.
    void drawTiledImage(CGRect rect, const CGImage& image);

    // PDF contexts.
    void beginPDFPage();
    void endPDFPage();
    // Finishes the document (PDF) or flushes drawing; further drawing is ignored.
    void close();

    // Bitmap and image contexts.
    size_t pixelWidth() const;
    size_t pixelHeight() const;
    // Pixels per point of the base space (1 for createBitmap and PDF).
    CGFloat scaleFactor() const;
    // A snapshot of the pixels; nullptr for a PDF context.
    Ref<CGImage> makeImage() const;
    // Straight pixel at device (x, y), transparent outside.
    RGBA8 pixelAt(size_t x, size_t y) const;
    // The pixels as stored, premultiplied native 32-bit ARGB words in rows
    // bytesPerRow() apart, for copying to the screen; empty for a PDF context.
    std::span<const std::uint8_t> pixelData() const;
    size_t bytesPerRow() const;

    // The calls logged so far by a recording context; null for others.
    const std::vector<CGDrawingRecord>* recordedCalls() const;
    void clearRecordedCalls();

    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace zd
