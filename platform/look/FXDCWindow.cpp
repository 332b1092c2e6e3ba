/*
 * Wraps the toolkit's window drawing context with a movable origin (ox, oy). Every drawing, clip,
 * stipple and tile call adds the origin before passing device coordinates to the base class. A
 * clip region is kept in device coordinates (clipRegion, hasRegion), so it can be restored after
 * base calls that reset the clip. Each context draws with its own X graphics context, copied from
 * the shared one, and hands the shared one back on destruction. Images with alpha are blended in
 * software over what the drawable shows and then dithered for the visual. On palette displays,
 * text goes through a one-bit glyph mask.
 */
#include "platform/look/FXDCWindow.h"

#include "platform/FXString.h"
#include "platform/fxstring_convert.h"
#include "platform/look/image_options.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

namespace {

Display* displayOf(const FX::FXDC* dc) { return static_cast<Display*>(dc->getApp()->getDisplay()); }

// Copies of point lists moved by the origin.  `relative` lists only carry
// the first point as a position; the rest are steps.
std::vector<FX::FXPoint> moved(const FX::FXPoint* points, FXuint n, FXint dx, FXint dy, bool relative = false) {
  std::vector<FX::FXPoint> out(points, points + n);
  for (FXuint i = 0; i < n; ++i) {
    // In relative lists only the first point is moved, since the rest are steps from the point
    // before. Example: {(10,10),(5,0)} with origin (3,4) becomes {(13,14),(5,0)}.
    if (relative && i > 0) break;
    out[i].x = static_cast<FXshort>(out[i].x + dx);
    out[i].y = static_cast<FXshort>(out[i].y + dy);
  }
  return out;
}

std::vector<FX::FXRectangle> moved(const FX::FXRectangle* rects, FXuint n, FXint dx, FXint dy) {
  std::vector<FX::FXRectangle> out(rects, rects + n);
  for (auto& r : out) {
    r.x = static_cast<FXshort>(r.x + dx);
    r.y = static_cast<FXshort>(r.y + dy);
  }
  return out;
}

std::vector<FX::FXArc> moved(const FX::FXArc* arcs, FXuint n, FXint dx, FXint dy) {
  std::vector<FX::FXArc> out(arcs, arcs + n);
  for (auto& a : out) {
    a.x = static_cast<FXshort>(a.x + dx);
    a.y = static_cast<FXshort>(a.y + dy);
  }
  return out;
}

std::vector<FX::FXSegment> moved(const FX::FXSegment* segs, FXuint n, FXint dx, FXint dy) {
  std::vector<FX::FXSegment> out(segs, segs + n);
  for (auto& s : out) {
    s.x1 = static_cast<FXshort>(s.x1 + dx);
    s.y1 = static_cast<FXshort>(s.y1 + dy);
    s.x2 = static_cast<FXshort>(s.x2 + dx);
    s.y2 = static_cast<FXshort>(s.y2 + dy);
  }
  return out;
}

// The number of halvings before levels drops to 1: 256 gives 8, 32 gives 5, 64 gives 6, and 0 or 1
// give 0.
FXint bitsOf(FXuint levels) {
  FXint bits = 0;
  while (levels > 1) {
    levels >>= 1;
    ++bits;
  }
  return bits;
}

FX::FXRectangle intersect(const FX::FXRectangle& a, const FX::FXRectangle& b) {
  const FXint x0 = std::max<FXint>(a.x, b.x), y0 = std::max<FXint>(a.y, b.y);
  const FXint x1 = std::min<FXint>(a.x + a.w, b.x + b.w), y1 = std::min<FXint>(a.y + a.h, b.y + b.h);
  // No overlap yields an empty rectangle; callers test w and h before using it.
  if (x1 <= x0 || y1 <= y0) return FX::FXRectangle(0, 0, 0, 0);
  return FX::FXRectangle(static_cast<FXshort>(x0), static_cast<FXshort>(y0), static_cast<FXshort>(x1 - x0),
                         static_cast<FXshort>(y1 - y0));
}

}  // namespace

FXDCWindow::FXDCWindow(FX::FXDrawable* drawable) : FX::FXDCWindow(drawable) {
  Display* display = displayOf(this);
  // The base's shared graphics context is kept; a new one is created on the surface and every
  // component (all bits up to GCLastBit) is copied into it. From then on ctx names the copy, so
  // changes made through this context stay in it.
  sharedGC = ctx;
  GC own = XCreateGC(display, static_cast<Drawable>(surface->id()), 0, nullptr);
  XCopyGC(display, static_cast<GC>(sharedGC), (1UL << (GCLastBit + 1)) - 1, own);
  ownGC = own;
  ctx = own;
}

FXDCWindow::~FXDCWindow() {
  // The toolkit's end() puts the components this context changed back to
  // their defaults; let it do that on its own shared context, which is where
  // they are expected, and drop ours.
  ctx = sharedGC;
  if (ownGC) XFreeGC(displayOf(this), static_cast<GC>(ownGC));
}

void FXDCWindow::setOrigin(FXint x, FXint y) {
  // Absolute, unlike translateOrigin, which adds to the current origin.
  ox = x;
  oy = y;
}

void FXDCWindow::getOrigin(FXint& x, FXint& y) {
  x = ox;
  y = oy;
}

void FXDCWindow::translateOrigin(FXint dx, FXint dy) {
  ox += dx;
  oy += dy;
}

FX::FXRectangle FXDCWindow::getClipRectangle() const {
  // The clip is returned relative to the origin. Example: origin (10,5) and a device clip at
  // (12,8) give (2,3).
  if (hasRegion) {
    const FX::FXRectangle b = clipRegion.bounds();
    return FX::FXRectangle(static_cast<FXshort>(b.x - ox), static_cast<FXshort>(b.y - oy), b.w, b.h);
  }
  return FX::FXRectangle(static_cast<FXshort>(clip.x - ox), static_cast<FXshort>(clip.y - oy), clip.w, clip.h);
}

void FXDCWindow::getClipRegion(FX::FXRegion& out) {
  out = hasRegion ? clipRegion : FX::FXRegion(clip);
  out.offset(-ox, -oy);
}

void FXDCWindow::setClipRegion(const FX::FXRegion& region) {
  FX::FXRegion device(region);
  device.offset(ox, oy);
  FX::FXDCWindow::setClipRegion(device);
  // Stored after the origin is added, so a later restore of the clip does not depend on the origin
  // at that time.
  clipRegion = device;
  hasRegion = true;
}

void FXDCWindow::setClipRectangle(FXint x, FXint y, FXint w, FXint h) {
  FX::FXDCWindow::setClipRectangle(x + ox, y + oy, w, h);
  // A rectangle replaces any region, so later restores fall back to the base's clip rectangle.
  hasRegion = false;
}

void FXDCWindow::setClipRectangle(const FX::FXRectangle& r) { setClipRectangle(r.x, r.y, r.w, r.h); }

void FXDCWindow::clearClipRectangle() {
  FX::FXDCWindow::clearClipRectangle();
  hasRegion = false;
}

void FXDCWindow::setClipMask(FX::FXBitmap* bitmap, FXint dx, FXint dy) {
  FX::FXDCWindow::setClipMask(bitmap, dx + ox, dy + oy);
}

void FXDCWindow::fillRegion(const FX::FXRegion& region) {
  FX::FXRegion area(region);
  area.offset(ox, oy);
  // The fill is limited to the current clip, so it never reaches pixels that the clip excludes.
  const FX::FXRegion current = hasRegion ? clipRegion : FX::FXRegion(clip);
  area *= current;
  if (area.empty()) return;
  // The clip rectangle is copied before the clip is changed, so it can be put back afterwards.
  const FX::FXRectangle savedClip(clip.x, clip.y, clip.w, clip.h);
  FX::FXDCWindow::setClipRegion(area);
  const FX::FXRectangle b = area.bounds();
  // With the region as clip, filling its bounding box colours only the region's own pixels.
  FX::FXDCWindow::fillRectangle(b.x, b.y, b.w, b.h);
  if (hasRegion)
    FX::FXDCWindow::setClipRegion(clipRegion);
  else
    FX::FXDCWindow::setClipRectangle(savedClip);
}

FXColor FXDCWindow::readPixel(FXint x, FXint y) { return FX::FXDCWindow::readPixel(x + ox, y + oy); }

// Goes through readPixel, so the origin is added here as well.
FXColor FXDCWindow::readPixelRaw(FXint x, FXint y) { return readPixel(x, y); }

namespace {

// The colour map a visual keeps to itself.
struct VisualColormap : FX::FXVisual {
  static Colormap of(FX::FXVisual* visual) {
    // A pointer to member formed in a derived class reaches the visual's protected colormap
    // member.
    constexpr FX::FXID FX::FXVisual::*colormapMember = &VisualColormap::colormap;
    return static_cast<Colormap>(visual->*colormapMember);
  }
};

}  // namespace

void FXDCWindow::readPixels(FXint x, FXint y, FXint w, FXint h, FXColor* out) {
  if (w <= 0 || h <= 0) return;
  // The output is cleared first, so pixels off the surface, or all of them when nothing is
  // connected, read as 0. out must hold w*h colours.
  std::fill(out, out + static_cast<std::size_t>(w) * h, FXColor(0));
  if (!surface || !visual) return;
  const FXint sx = x + ox, sy = y + oy;
  const FXint x0 = std::max(sx, 0), y0 = std::max(sy, 0);
  // Example: x = -3, w = 10 with origin 0 on a surface 100 wide gives x0 = 0 and x1 = 7, so output
  // columns 3 to 9 are filled.
  const FXint x1 = std::min(sx + w, surface->getWidth()), y1 = std::min(sy + h, surface->getHeight());
  if (x0 >= x1 || y0 >= y1) return;
  XImage* xim = XGetImage(displayOf(this), surface->id(), x0, y0, static_cast<unsigned>(x1 - x0),
                          static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
  if (!xim || !xim->data) {
    // The server refused the rectangle as a whole (part of a window off
    // the screen): one pixel at a time, as far as it goes.
    if (xim) XDestroyImage(xim);
    for (FXint j = y0; j < y1; ++j)
      for (FXint i = x0; i < x1; ++i) out[(j - sy) * w + (i - sx)] = FX::FXDCWindow::readPixel(i, j);
    return;
  }
  // Each pixel value's colour asked once, as the visual would give it.
  std::vector<XColor> colours;
  // Maps each pixel value to its entry in colours, so that XQueryColors is asked about each
  // distinct value only once; slots records each pixel's entry.
  std::unordered_map<unsigned long, std::size_t> which;
  std::vector<std::size_t> slots(static_cast<std::size_t>(x1 - x0) * (y1 - y0));
  for (FXint j = y0; j < y1; ++j)
    for (FXint i = x0; i < x1; ++i) {
      const unsigned long pixel = XGetPixel(xim, i - x0, j - y0);
      auto [at, added] = which.try_emplace(pixel, colours.size());
      if (added) {
        XColor c{};
        c.pixel = pixel;
        colours.push_back(c);
      }
      slots[static_cast<std::size_t>(j - y0) * (x1 - x0) + (i - x0)] = at->second;
    }
  XDestroyImage(xim);
  XQueryColors(displayOf(this), VisualColormap::of(visual), colours.data(), static_cast<int>(colours.size()));
  for (FXint j = y0; j < y1; ++j)
    for (FXint i = x0; i < x1; ++i) {
      const XColor& c = colours[slots[static_cast<std::size_t>(j - y0) * (x1 - x0) + (i - x0)]];
      // 16-bit channels are rounded to 8 bits: 65535 gives 255 and 32896 gives 128.
      out[(j - sy) * w + (i - sx)] = FXRGB((c.red + 128) / 257, (c.green + 128) / 257, (c.blue + 128) / 257);
    }
}

void FXDCWindow::drawHLine(FXint x0, FXint x1, FXint y) {
  // Both ends are included: x0 = 5, x1 = 2 fill x 2 to 5, four pixels. fillRectangle adds the
  // origin.
  fillRectangle(std::min(x0, x1), y, std::abs(x1 - x0) + 1, 1);
}

void FXDCWindow::drawVLine(FXint y0, FXint y1, FXint x) {
  fillRectangle(x, std::min(y0, y1), 1, std::abs(y1 - y0) + 1);
}

void FXDCWindow::drawPoint(FXint x, FXint y) { FX::FXDCWindow::drawPoint(x + ox, y + oy); }

void FXDCWindow::drawPoints(const FX::FXPoint* points, FXuint n) {
  // The list is copied, so the caller's points are left unchanged.
  const auto p = moved(points, n, ox, oy);
  FX::FXDCWindow::drawPoints(p.data(), n);
}

void FXDCWindow::drawPointsRel(const FX::FXPoint* points, FXuint n) {
  const auto p = moved(points, n, ox, oy, true);
  FX::FXDCWindow::drawPointsRel(p.data(), n);
}

void FXDCWindow::drawLine(FXint x1, FXint y1, FXint x2, FXint y2) {
  FX::FXDCWindow::drawLine(x1 + ox, y1 + oy, x2 + ox, y2 + oy);
}

void FXDCWindow::drawLines(const FX::FXPoint* points, FXuint n) {
  const auto p = moved(points, n, ox, oy);
  FX::FXDCWindow::drawLines(p.data(), n);
}

void FXDCWindow::drawLinesRel(const FX::FXPoint* points, FXuint n) {
  const auto p = moved(points, n, ox, oy, true);
  FX::FXDCWindow::drawLinesRel(p.data(), n);
}

void FXDCWindow::drawLineSegments(const FX::FXSegment* segments, FXuint n) {
  const auto s = moved(segments, n, ox, oy);
  FX::FXDCWindow::drawLineSegments(s.data(), n);
}

void FXDCWindow::drawRectangle(FXint x, FXint y, FXint w, FXint h) {
  FX::FXDCWindow::drawRectangle(x + ox, y + oy, w, h);
}

void FXDCWindow::drawRectangles(const FX::FXRectangle* rectangles, FXuint n) {
  const auto r = moved(rectangles, n, ox, oy);
  FX::FXDCWindow::drawRectangles(r.data(), n);
}

void FXDCWindow::drawRoundRectangle(FXint x, FXint y, FXint w, FXint h, FXint ew, FXint eh) {
  FX::FXDCWindow::drawRoundRectangle(x + ox, y + oy, w, h, ew, eh);
}

void FXDCWindow::drawArc(FXint x, FXint y, FXint w, FXint h, FXint ang1, FXint ang2) {
  FX::FXDCWindow::drawArc(x + ox, y + oy, w, h, ang1, ang2);
}

void FXDCWindow::drawArcs(const FX::FXArc* arcs, FXuint n) {
  const auto a = moved(arcs, n, ox, oy);
  FX::FXDCWindow::drawArcs(a.data(), n);
}

void FXDCWindow::drawEllipse(FXint x, FXint y, FXint w, FXint h) { FX::FXDCWindow::drawEllipse(x + ox, y + oy, w, h); }

void FXDCWindow::fillRectangle(FXint x, FXint y, FXint w, FXint h) {
  FX::FXDCWindow::fillRectangle(x + ox, y + oy, w, h);
}

void FXDCWindow::fillRectangles(const FX::FXRectangle* rectangles, FXuint n) {
  const auto r = moved(rectangles, n, ox, oy);
  FX::FXDCWindow::fillRectangles(r.data(), n);
}

void FXDCWindow::fillRoundRectangle(FXint x, FXint y, FXint w, FXint h, FXint ew, FXint eh) {
  FX::FXDCWindow::fillRoundRectangle(x + ox, y + oy, w, h, ew, eh);
}

void FXDCWindow::fillChord(FXint x, FXint y, FXint w, FXint h, FXint ang1, FXint ang2) {
  FX::FXDCWindow::fillChord(x + ox, y + oy, w, h, ang1, ang2);
}

void FXDCWindow::fillChords(const FX::FXArc* chords, FXuint n) {
  const auto a = moved(chords, n, ox, oy);
  FX::FXDCWindow::fillChords(a.data(), n);
}

void FXDCWindow::fillArc(FXint x, FXint y, FXint w, FXint h, FXint ang1, FXint ang2) {
  FX::FXDCWindow::fillArc(x + ox, y + oy, w, h, ang1, ang2);
}

void FXDCWindow::fillArcs(const FX::FXArc* arcs, FXuint n) {
  const auto a = moved(arcs, n, ox, oy);
  FX::FXDCWindow::fillArcs(a.data(), n);
}

void FXDCWindow::fillEllipse(FXint x, FXint y, FXint w, FXint h) { FX::FXDCWindow::fillEllipse(x + ox, y + oy, w, h); }

void FXDCWindow::fillPolygon(const FX::FXPoint* points, FXuint n) {
  const auto p = moved(points, n, ox, oy);
  FX::FXDCWindow::fillPolygon(p.data(), n);
}

void FXDCWindow::fillConcavePolygon(const FX::FXPoint* points, FXuint n) {
  const auto p = moved(points, n, ox, oy);
  FX::FXDCWindow::fillConcavePolygon(p.data(), n);
}

void FXDCWindow::fillComplexPolygon(const FX::FXPoint* points, FXuint n) {
  const auto p = moved(points, n, ox, oy);
  FX::FXDCWindow::fillComplexPolygon(p.data(), n);
}

void FXDCWindow::fillPolygonRel(const FX::FXPoint* points, FXuint n) {
  const auto p = moved(points, n, ox, oy, true);
  FX::FXDCWindow::fillPolygonRel(p.data(), n);
}

void FXDCWindow::fillConcavePolygonRel(const FX::FXPoint* points, FXuint n) {
  const auto p = moved(points, n, ox, oy, true);
  FX::FXDCWindow::fillConcavePolygonRel(p.data(), n);
}

void FXDCWindow::fillComplexPolygonRel(const FX::FXPoint* points, FXuint n) {
  const auto p = moved(points, n, ox, oy, true);
  FX::FXDCWindow::fillComplexPolygonRel(p.data(), n);
}

void FXDCWindow::drawHashBox(FXint x, FXint y, FXint w, FXint h, FXint b) {
  FX::FXDCWindow::drawHashBox(x + ox, y + oy, w, h, b);
}

void FXDCWindow::drawFocusRectangle(FXint x, FXint y, FXint w, FXint h) {
  FX::FXDCWindow::drawFocusRectangle(x + ox, y + oy, w, h);
}

void FXDCWindow::drawArea(const FX::FXDrawable* source, FXint sx, FXint sy, FXint sw, FXint sh, FXint dx, FXint dy) {
  FX::FXDCWindow::drawArea(source, sx, sy, sw, sh, dx + ox, dy + oy);
}

void FXDCWindow::drawArea(const FX::FXDrawable* source, FXint sx, FXint sy, FXint sw, FXint sh, FXint dx, FXint dy,
                          FXint dw, FXint dh) {
  FX::FXDCWindow::drawArea(source, sx, sy, sw, sh, dx + ox, dy + oy, dw, dh);
}

void FXDCWindow::drawImage(const FX::FXImage* image, FXint dx, FXint dy) {
  if (!image) {
    std::fputs("FXDCWindow::drawImage: illegal image specified.\n", stderr);
    return;
  }
  // Draws the whole image at (dx, dy) through the rectangle form.
  drawImage(FX::FXRectangle(static_cast<FXshort>(dx), static_cast<FXshort>(dy), static_cast<FXshort>(image->getWidth()),
                            static_cast<FXshort>(image->getHeight())),
            image, 0, 0);
}

void FXDCWindow::drawImage(const FX::FXRectangle& dst, const FX::FXImage* image, FXint sx, FXint sy) {
  if (!surface) {
    std::fputs("FXDCWindow::drawImage: DC not connected to drawable.\n", stderr);
    return;
  }
  if (!image || !image->id()) {
    std::fputs("FXDCWindow::drawImage: illegal image specified.\n", stderr);
    return;
  }
  const FXuint options = image->getOptions();
  // Images with alpha are blended. IMAGE_OPAQUE skips reading back the drawable, and dithering is
  // on unless IMAGE_NEAREST is set. drawImageBlended reads the options back as bytes 0 to 3:
  // blend, constantAlpha, dither and alpha.
  if (options & IMAGE_ALPHA) {
    FXZBlendOptions blend;
    blend.blend = (options & FX::IMAGE_OPAQUE) ? 0 : 1;
    blend.constantAlpha = 0;
    blend.dither = (options & FX::IMAGE_NEAREST) ? 0 : 1;
    drawImageBlended(dst, image, sx, sy, reinterpret_cast<const FXuchar*>(&blend));
    return;
  }
  // BLT_DST leaves the destination as it is, so there is nothing to copy.
  if (rop == FX::BLT_DST) return;
  FX::FXDCWindow::drawArea(image, sx, sy, dst.w, dst.h, dst.x + ox, dst.y + oy);
}

void FXDCWindow::drawImageBlendedAt(const FX::FXImage* image, FXint x, FXint y, const FXuchar* opts) {
  if (!image) {
    std::fputs("FXDCWindow::drawImage: illegal image specified.\n", stderr);
    return;
  }
  drawImageBlended(FX::FXRectangle(static_cast<FXshort>(x), static_cast<FXshort>(y),
                                   static_cast<FXshort>(image->getWidth()), static_cast<FXshort>(image->getHeight())),
                   image, 0, 0, opts);
}

void FXDCWindow::drawImageBlended(const FX::FXRectangle& dst, const FX::FXImage* image, FXint sx, FXint sy,
                                  const FXuchar* opts) {
  if (!surface) {
    std::fputs("FXDCWindow::drawImage: DC not connected to drawable.\n", stderr);
    return;
  }
  if (!image || !image->id()) {
    std::fputs("FXDCWindow::drawImage: illegal image specified.\n", stderr);
    return;
  }
  FXZBlendOptions options;
  // Without opts, dithering is on and the other options keep their defaults.
  options.dither = 1;
  if (opts) {
    options.blend = opts[0];
    options.constantAlpha = opts[1];
    options.dither = opts[2];
    options.alpha = opts[3];
  }
  // The system's alpha blending is done here in every case: the X server
  // offers no per-pixel alpha copy to a plain window.
  blendInSoftware(dst, image, sx, sy, options);
}

void FXDCWindow::blendInSoftware(const FX::FXRectangle& dst, const FX::FXImage* image, FXint sx, FXint sy,
                                 const FXZBlendOptions& options) {
  // Only the part of the source that exists is drawn.
  FXint dx = dst.x, dy = dst.y, w = dst.w, h = dst.h;
  // Negative source offsets move the destination instead. Example: sx = -4 with dst.x = 10 and w =
  // 20 gives dx = 14, w = 16 and sx = 0.
  if (sx < 0) {
    dx -= sx;
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    h += sy;
    sy = 0;
  }
  // Then limited to the image, so no pixel is read past its right or bottom edge.
  w = std::min(w, image->getWidth() - sx);
  h = std::min(h, image->getHeight() - sy);
  if (w <= 0 || h <= 0) return;

  const FXColor* source = image->getData();
  if (!source) {
    // No client-side pixels to blend with: the server copy is all there is.
    if (rop != FX::BLT_DST) FX::FXDCWindow::drawArea(image, sx, sy, w, h, dx + ox, dy + oy);
    return;
  }

  FXColor* pixels = nullptr;
  // If the allocation fails, nothing is drawn.
  if (!FXMALLOC(&pixels, FXColor, static_cast<std::size_t>(w) * h)) return;
  // The backdrop is the background colour made fully opaque. It fills the whole block and shows
  // through wherever the drawable cannot be read.
  const FXColor backdrop = bg | FXRGBA(0, 0, 0, 255);
  std::fill(pixels, pixels + static_cast<std::size_t>(w) * h, backdrop);
  // IMAGE_OWNED hands the pixel buffer to the image, and IMAGE_KEEP keeps the client copy for
  // restore and getData. The unique_ptr deletes the image on every return.
  std::unique_ptr<FX::FXImage> block(
      new FX::FXImage(getApp(), pixels, FX::IMAGE_OWNED | FX::IMAGE_KEEP | FX::IMAGE_NEAREST, w, h));
  block->create();

  const FXint devx = dx + ox, devy = dy + oy;
  if (options.blend) {
    // What is on the drawable now, where it is on the drawable at all: the
    // rest stays backdrop and is clipped away when the block goes back.
    const FX::FXRectangle onSurface = intersect(
        FX::FXRectangle(static_cast<FXshort>(devx), static_cast<FXshort>(devy), static_cast<FXshort>(w),
                        static_cast<FXshort>(h)),
        FX::FXRectangle(0, 0, static_cast<FXshort>(surface->getWidth()), static_cast<FXshort>(surface->getHeight())));
    if (onSurface.w > 0 && onSurface.h > 0) {
      FX::FXDCWindow reader(block.get());
      // Example: devx = -5 gives onSurface.x = 0, which lands at block column 5.
      reader.drawArea(surface, onSurface.x, onSurface.y, onSurface.w, onSurface.h, onSurface.x - devx,
                      onSurface.y - devy);
    }
    // Brings the pixels read into the block on the server back into its client data, where
    // fxBlendBlock reads them.
    block->restore();
  }

  FXZBlendInputs inputs;
  inputs.options = options;
  inputs.foregroundAlpha = (image->getOptions() & IMAGE_ALPHA_FOREGROUND) != 0;
  inputs.foreground = fg;
  inputs.background = backdrop;
  FXColor* out = block->getData();
  // The source starts at row sy, column sx, with the image width as its row stride.
  fxBlendBlock(out, w, source + static_cast<std::ptrdiff_t>(sy) * image->getWidth() + sx, image->getWidth(), w, h,
               inputs);
  if (options.dither) {
    // Where the image is clear the colour under it stays as it was: carried
    // errors would speckle it, and on a palette display the background
    // colour, which the display only comes near, would become a dithered
    // square around the picture instead of the colour around it.
    const FXColor* src = source + static_cast<std::ptrdiff_t>(sy) * image->getWidth() + sx;
    // under keeps the blended colours from before dithering, so clear pixels can get them back.
    std::vector<FXColor> under(out, out + static_cast<std::size_t>(w) * h);
    reduceForDisplay(out, w, h);
    // A constant alpha of 0 makes every pixel clear.
    const bool allClear = options.constantAlpha && options.alpha == 0;
    for (FXint y = 0; y < h; ++y)
      for (FXint x = 0; x < w; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        if (allClear ||
            (!options.constantAlpha && FXALPHAVAL(src[static_cast<std::ptrdiff_t>(y) * image->getWidth() + x]) == 0))
          out[i] = under[i];
      }
  }
  // Sends the client pixels to the server image; drawArea gets device coordinates, which already
  // include the origin.
  block->render();
  FX::FXDCWindow::drawArea(block.get(), 0, 0, w, h, devx, devy);
}

void FXDCWindow::reduceForDisplay(FXColor* pixels, FXint w, FXint h) const {
  if (!visual) return;
  switch (visual->getType()) {
    case FX::VISUALTYPE_TRUE:
      // A true-colour visual with fewer than 256 levels in any channel is dithered by truncation
      // to bitsOf levels, e.g. 32/64/32 levels give 5/6/5 bits. Index and gray visuals are
      // dithered to their level counts, and other visuals are left as they are.
      if (visual->getNumRed() < 256 || visual->getNumGreen() < 256 || visual->getNumBlue() < 256)
        fxDitherTruncate(pixels, w, h, w, bitsOf(visual->getNumRed()), bitsOf(visual->getNumGreen()),
                         bitsOf(visual->getNumBlue()));
      break;
    case FX::VISUALTYPE_INDEX:
    case FX::VISUALTYPE_GRAY:
      fxDitherToLevels(pixels, w, h, w, static_cast<FXint>(visual->getNumRed()),
                       static_cast<FXint>(visual->getNumGreen()), static_cast<FXint>(visual->getNumBlue()));
      break;
    default: break;
  }
}

// The toolkit draws masked pictures by swapping its clip for the mask and
// then sets its clip rectangle again, which would widen a clip region.
void FXDCWindow::restoreClipRegion() {
  if (hasRegion) FX::FXDCWindow::setClipRegion(clipRegion);
}

void FXDCWindow::drawBitmap(const FX::FXBitmap* bitmap, FXint dx, FXint dy) {
  FX::FXDCWindow::drawBitmap(bitmap, dx + ox, dy + oy);
  // Without this, the base's reset of its clip rectangle would widen a clip region set here.
  restoreClipRegion();
}

void FXDCWindow::drawIcon(const FX::FXIcon* icon, FXint dx, FXint dy) {
  FX::FXDCWindow::drawIcon(icon, dx + ox, dy + oy);
  restoreClipRegion();
}

void FXDCWindow::drawIconShaded(const FX::FXIcon* icon, FXint dx, FXint dy) {
  FX::FXDCWindow::drawIconShaded(icon, dx + ox, dy + oy);
  restoreClipRegion();
}

// The toolkit etches in white and in a shadow of 85% of the application's
// base colour, which a palette display shows as the base colour itself:
// only the white half of the icon would be seen. There the shadow is made
// from the darker shadow colour instead.
void FXDCWindow::drawIconSunken(const FX::FXIcon* icon, FXint dx, FXint dy) {
  FX::FXApp* app = getApp();
  const FX::FXColor base = app->getBaseColor();
  const bool palette = visual && visual->getDepth() <= 8;
  // Only displays 8 bits deep or less count as palette displays. The base colour is swapped only
  // around this call and then put back.
  if (palette) app->setBaseColor(app->getShadowColor());
  FX::FXDCWindow::drawIconSunken(icon, dx + ox, dy + oy);
  if (palette) app->setBaseColor(base);
  restoreClipRegion();
}

// The toolkit's string forms pass on to its (virtual) pointer forms, which
// would move the text by the origin a second time: every form goes to
// drawTextAt, which calls the toolkit's pointer forms itself.
void FXDCWindow::drawText(FXint x, FXint y, const FX::FXString& string) {
  // The origin is added here once; drawTextAt passes coordinates straight to the base's pointer
  // forms.
  drawTextAt(x + ox, y + oy, string.text(), static_cast<FXuint>(string.length()), false);
}

void FXDCWindow::drawText(FXint x, FXint y, const FXchar* string, FXuint length) {
  drawTextAt(x + ox, y + oy, string, length, false);
}

void FXDCWindow::drawImageText(FXint x, FXint y, const FX::FXString& string) {
  drawTextAt(x + ox, y + oy, string.text(), static_cast<FXuint>(string.length()), true);
}

void FXDCWindow::drawImageText(FXint x, FXint y, const FXchar* string, FXuint length) {
  drawTextAt(x + ox, y + oy, string, length, true);
}

void FXDCWindow::drawText(FXint x, FXint y, const FXString& string) {
  // The program's string is converted with toFox before it is drawn.
  const FX::FXString utf8 = toFox(string);
  drawTextAt(x + ox, y + oy, utf8.text(), static_cast<FXuint>(utf8.length()), false);
}

void FXDCWindow::drawImageText(FXint x, FXint y, const FXString& string) {
  const FX::FXString utf8 = toFox(string);
  drawTextAt(x + ox, y + oy, utf8.text(), static_cast<FXuint>(utf8.length()), true);
}

namespace {

// The font object the toolkit keeps behind an FXFont.
struct FontHandle : FX::FXFont {
  static XftFont* of(FX::FXFont* font) {
    // Null when there is no font, or the font has not been created yet.
    return font && font->id() ? static_cast<XftFont*>(font->*(&FontHandle::font)) : nullptr;
  }
};

// Turns the toolkit's fill style into the X constant, so the graphics context can be put back;
// unknown styles give FillSolid.
int xFillStyle(FX::FXFillStyle style) {
  switch (style) {
    case FX::FILL_TILED: return FillTiled;
    case FX::FILL_STIPPLED: return FillStippled;
    case FX::FILL_OPAQUESTIPPLED: return FillOpaqueStippled;
    default: return FillSolid;
  }
}

}  // namespace

void FXDCWindow::drawTextAt(FXint x, FXint y, const FXchar* text, FXuint length, bool withBackground) {
  XftFont* handle = FontHandle::of(font);
  // Deeper visuals, or a missing font, surface or text, take the base's ordinary path.
  if (!visual || visual->getDepth() > 8 || !handle || !surface || !text) {
    if (withBackground)
      FX::FXDCWindow::drawImageText(x, y, text, length);
    else
      FX::FXDCWindow::drawText(x, y, text, length);
    return;
  }
  // On palette displays the server's smoothing of text reads the pixels
  // under each glyph box back through a colour table that knows only a few
  // colours, and writes the box back black wherever the background is
  // another one: text over a picture or a coloured fill became a bar.
  // There the glyphs become a one-bit mask instead, filled with the
  // foreground colour through this context's own clip: unsmoothed text on
  // any background.
  Display* display = displayOf(this);
  GC gc = static_cast<GC>(ctx);
  const Drawable target = static_cast<Drawable>(surface->id());
  if (withBackground) {
    // The background box reaches from the font's ascent above the baseline, as wide as the text
    // and as tall as the font. devbg and devfg are device pixel values.
    XSetForeground(display, gc, devbg);
    XSetFillStyle(display, gc, FillSolid);
    XFillRectangle(display, target, gc, x, y - font->getFontAscent(),
                   static_cast<unsigned>(font->getTextWidth(text, length)),
                   static_cast<unsigned>(font->getFontHeight()));
    XSetForeground(display, gc, devfg);
  }
  XGlyphInfo extents{};
  // extents.x and extents.y give the drawing point's offset inside the ink box.
  XftTextExtentsUtf8(display, handle, reinterpret_cast<const FcChar8*>(text), static_cast<int>(length), &extents);
  if (extents.width > 0 && extents.height > 0) {
    const Pixmap glyphs = XCreatePixmap(display, target, extents.width, extents.height, 1);
    GC maskGC = XCreateGC(display, glyphs, 0, nullptr);
    XSetForeground(display, maskGC, 0);
    // The mask is cleared first, so only glyph pixels end up as 1.
    XFillRectangle(display, glyphs, maskGC, 0, 0, extents.width, extents.height);
    XFreeGC(display, maskGC);
    if (XftDraw* draw = XftDrawCreateBitmap(display, glyphs)) {
      XftColor on{};
      // Pixel 1 with full intensity makes Xft set the glyph bits in the one-bit pixmap.
      on.pixel = 1;
      on.color.red = on.color.green = on.color.blue = on.color.alpha = 0xFFFF;
      XftDrawStringUtf8(draw, &on, handle, extents.x, extents.y, reinterpret_cast<const FcChar8*>(text),
                        static_cast<int>(length));
      XftDrawDestroy(draw);
    }
    // The ink box's top-left corner on the target, found from the baseline point and the extents.
    const int left = x - extents.x, top = y - extents.y;
    XSetStipple(display, gc, glyphs);
    XSetTSOrigin(display, gc, left, top);
    XSetFillStyle(display, gc, FillStippled);
    // The stippled fill paints the foreground only where the mask is 1, through this context's
    // clip.
    XFillRectangle(display, target, gc, left, top, extents.width, extents.height);
    XFreePixmap(display, glyphs);
    // What the context filled with before.
    XSetFillStyle(display, gc, xFillStyle(fill));
    XSetTSOrigin(display, gc, tx, ty);
    if (stipple && stipple->id()) XSetStipple(display, gc, static_cast<Pixmap>(stipple->id()));
  }
  // The background box set the fill style to solid even when the mask step was skipped, so it is
  // restored here too.
  if (withBackground) XSetFillStyle(display, gc, xFillStyle(fill));
}

// Tile and stipple origins are moved with the origin, so patterns line up with shapes drawn
// through it.
void FXDCWindow::setTile(FX::FXImage* image, FXint dx, FXint dy) { FX::FXDCWindow::setTile(image, dx + ox, dy + oy); }

void FXDCWindow::setStipple(FX::FXBitmap* bitmap, FXint dx, FXint dy) {
  FX::FXDCWindow::setStipple(bitmap, dx + ox, dy + oy);
}

void FXDCWindow::setStipple(FX::FXStipplePattern pat, FXint dx, FXint dy) {
  FX::FXDCWindow::setStipple(pat, dx + ox, dy + oy);
}
