// The drawing context every paint operation of the system is handed: the
// toolkit's window and image drawing context with what the system's painting
// needs on top of it.
//
// - A moved origin.  Drawing at (0, 0) after setOrigin(x, y) lands at (x, y)
//   of the drawable; this is how a composite paints its windowless children
//   into its own surface.  Every drawing operation, clip setting and pixel
//   read of the toolkit is taken in the context's coordinates.
// - Clip regions in the context's coordinates, readable back, and region
//   fills.
// - Copying part of an image to a rectangle, and drawing images with
//   per-pixel alpha (IMAGE_ALPHA), blended in software by the formulas of
//   pixel_blend.h, with error carrying on 16-bit and palette displays.
// - A graphics context of its own.  The toolkit's contexts all share one per
//   visual and put it back to its defaults when they end, which would undo a
//   longer-lived context's colours and clip (a window's back image context
//   outlives many others); this one cannot be disturbed by them.
#pragma once

#include "platform/fxtypes.h"
#include "platform/look/pixel_blend.h"

#include <fx.h>

class FXString;

class FXDCWindow : public FX::FXDCWindow {
 public:
  // Draws on the whole drawable, which must be created.
  explicit FXDCWindow(FX::FXDrawable* drawable);
  ~FXDCWindow() override;

  FXDCWindow(const FXDCWindow&) = delete;
  FXDCWindow& operator=(const FXDCWindow&) = delete;

  FX::FXDrawable* getSurface() const { return surface; }

  // The system's additions.
  virtual void fillRegion(const FX::FXRegion& region);
  virtual void drawImage(const FX::FXRectangle& dst, const FX::FXImage* image, FXint sx, FXint sy);
  // `opts` points at the four bytes of an FXZBlendOptions (blend, constant
  // alpha, dither, alpha); null means blend onto the destination, dither.
  virtual void drawImageBlended(const FX::FXRectangle& dst, const FX::FXImage* image, FXint sx, FXint sy,
                                const FXuchar* opts);
  virtual void drawImageBlendedAt(const FX::FXImage* image, FXint x, FXint y, const FXuchar* opts);
  // The clip region in the context's coordinates: the region last set, else
  // the clip rectangle.
  virtual void getClipRegion(FX::FXRegion& out);
  // The colour of one pixel of the drawable as it is now.
  virtual FXColor readPixelRaw(FXint x, FXint y);
  // The colours of the w x h pixels at (x, y), row by row, as readPixel
  // gives them one by one (0 outside the drawable), in one request for the
  // pixels and one for their colours.
  virtual void readPixels(FXint x, FXint y, FXint w, FXint h, FXColor* out);
  // Bounding box of the clip region, or the clip rectangle, in the
  // context's coordinates.
  virtual FX::FXRectangle getClipRectangle() const;
  virtual void setOrigin(FXint x, FXint y);
  virtual void getOrigin(FXint& x, FXint& y);
  virtual void translateOrigin(FXint dx, FXint dy);

  // One-pixel lines in the foreground colour, both ends included.
  void drawHLine(FXint x0, FXint x1, FXint y);
  void drawVLine(FXint y0, FXint y1, FXint x);

  // The toolkit's operations, taken in the context's coordinates.
  FXColor readPixel(FXint x, FXint y) override;
  void drawPoint(FXint x, FXint y) override;
  void drawPoints(const FX::FXPoint* points, FXuint npoints) override;
  void drawPointsRel(const FX::FXPoint* points, FXuint npoints) override;
  void drawLine(FXint x1, FXint y1, FXint x2, FXint y2) override;
  void drawLines(const FX::FXPoint* points, FXuint npoints) override;
  void drawLinesRel(const FX::FXPoint* points, FXuint npoints) override;
  void drawLineSegments(const FX::FXSegment* segments, FXuint nsegments) override;
  void drawRectangle(FXint x, FXint y, FXint w, FXint h) override;
  void drawRectangles(const FX::FXRectangle* rectangles, FXuint nrectangles) override;
  void drawRoundRectangle(FXint x, FXint y, FXint w, FXint h, FXint ew, FXint eh) override;
  void drawArc(FXint x, FXint y, FXint w, FXint h, FXint ang1, FXint ang2) override;
  void drawArcs(const FX::FXArc* arcs, FXuint narcs) override;
  void drawEllipse(FXint x, FXint y, FXint w, FXint h) override;
  void fillRectangle(FXint x, FXint y, FXint w, FXint h) override;
  void fillRectangles(const FX::FXRectangle* rectangles, FXuint nrectangles) override;
  void fillRoundRectangle(FXint x, FXint y, FXint w, FXint h, FXint ew, FXint eh) override;
  void fillChord(FXint x, FXint y, FXint w, FXint h, FXint ang1, FXint ang2) override;
  void fillChords(const FX::FXArc* chords, FXuint nchords) override;
  void fillArc(FXint x, FXint y, FXint w, FXint h, FXint ang1, FXint ang2) override;
  void fillArcs(const FX::FXArc* arcs, FXuint narcs) override;
  void fillEllipse(FXint x, FXint y, FXint w, FXint h) override;
  void fillPolygon(const FX::FXPoint* points, FXuint npoints) override;
  void fillConcavePolygon(const FX::FXPoint* points, FXuint npoints) override;
  void fillComplexPolygon(const FX::FXPoint* points, FXuint npoints) override;
  void fillPolygonRel(const FX::FXPoint* points, FXuint npoints) override;
  void fillConcavePolygonRel(const FX::FXPoint* points, FXuint npoints) override;
  void fillComplexPolygonRel(const FX::FXPoint* points, FXuint npoints) override;
  void drawHashBox(FXint x, FXint y, FXint w, FXint h, FXint b = 1) override;
  void drawFocusRectangle(FXint x, FXint y, FXint w, FXint h) override;
  void drawArea(const FX::FXDrawable* source, FXint sx, FXint sy, FXint sw, FXint sh, FXint dx, FXint dy) override;
  void drawArea(const FX::FXDrawable* source, FXint sx, FXint sy, FXint sw, FXint sh, FXint dx, FXint dy, FXint dw,
                FXint dh) override;
  // The whole image at (dx, dy), through drawImage(rectangle, ...).
  void drawImage(const FX::FXImage* image, FXint dx, FXint dy) override;
  void drawBitmap(const FX::FXBitmap* bitmap, FXint dx, FXint dy) override;
  void drawIcon(const FX::FXIcon* icon, FXint dx, FXint dy) override;
  void drawIconShaded(const FX::FXIcon* icon, FXint dx, FXint dy) override;
  void drawIconSunken(const FX::FXIcon* icon, FXint dx, FXint dy) override;
  void drawText(FXint x, FXint y, const FX::FXString& string) override;
  void drawText(FXint x, FXint y, const FXchar* string, FXuint length) override;
  void drawImageText(FXint x, FXint y, const FX::FXString& string) override;
  void drawImageText(FXint x, FXint y, const FXchar* string, FXuint length) override;
  // The system's UTF-16 text.
  void drawText(FXint x, FXint y, const FXString& string);
  void drawImageText(FXint x, FXint y, const FXString& string);
  void setTile(FX::FXImage* image, FXint dx = 0, FXint dy = 0) override;
  void setStipple(FX::FXBitmap* bitmap, FXint dx = 0, FXint dy = 0) override;
  void setStipple(FX::FXStipplePattern pat, FXint dx = 0, FXint dy = 0) override;
  void setClipRegion(const FX::FXRegion& region) override;
  void setClipRectangle(FXint x, FXint y, FXint w, FXint h) override;
  void setClipRectangle(const FX::FXRectangle& rectangle) override;
  void clearClipRectangle() override;
  void setClipMask(FX::FXBitmap* bitmap, FXint dx = 0, FXint dy = 0) override;

  // The colours the drawing context draws with.
  FXColor getForeground() const { return fg; }
  FXColor getBackground() const { return bg; }

 private:
  void blendInSoftware(const FX::FXRectangle& dst, const FX::FXImage* image, FXint sx, FXint sy,
                       const FXZBlendOptions& options);
  // The pixel formats that need the result reduced, from the visual.
  void reduceForDisplay(FXColor* pixels, FXint w, FXint h) const;
  void restoreClipRegion();
  // Text at device coordinates, over the background colour when asked.
  void drawTextAt(FXint x, FXint y, const FXchar* text, FXuint length, bool withBackground);

  void* sharedGC = nullptr;  // the toolkit's context of the visual, put back at the end
  void* ownGC = nullptr;     // ours, drawn with meanwhile
  FXint ox = 0;              // origin: context (0, 0) is drawable (ox, oy)
  FXint oy = 0;
  bool hasRegion = false;   // a clip region (not only a rectangle) is set
  FX::FXRegion clipRegion;  // ... in the drawable's coordinates
};
