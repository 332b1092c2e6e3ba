/*
 * Status line and status bar for both looks. The bar replaces the toolkit's corner and line with
 * the system's own and, in the skinned look, marks itself buffered and composite so those
 * windowless children paint over a skin background. That image is shared by all bars and freed
 * when the last counted bar is released. The line draws its own text so that a composite parent
 * can paint it, and repaints itself when its text changes while windowless.
 */
#include "platform/look/FXStatusbar.h"

#include "platform/look/FXDCWindow.h"
#include "platform/look/FXDragCorner.h"
#include "platform/look/FXZSkinPainter.h"
#include "platform/look/skin_drawing.h"
#include "platform/look/skin_image_specs.h"

FXIMPLEMENT(FXStatusline, FXZEventWindow<FX::FXStatusLine>, nullptr, 0)
FXIMPLEMENT(FXStatusbar, FXZComposite<FX::FXStatusBar>, nullptr, 0)

namespace {
constexpr FXuint ThinFrames = FX::FRAME_SUNKEN | FX::FRAME_RAISED;
constexpr FXuint AllFrames = FX::FRAME_SUNKEN | FX::FRAME_RAISED | FX::FRAME_THICK;
}  // namespace

// ---------------------------------------------------------------------------

void FXStatusline::paint(FXDCWindow* dc, const FX::FXRectangle& rect) {
  // A windowless line paints into the parent's image, whose background shows through; only a line
  // with its own window fills its background.
  if (!hasLookFlag(FLAG_WINDOWLESS)) {
    dc->setForeground(backColor);
    dc->fillRectangle(rect.x, rect.y, rect.w, rect.h);
  }
  const FXint tx = border + padleft;
  const FXint th = font->getFontHeight();
  // Baseline that centres one line of text within the interior between border and padding.
  const FXint ty = border + padtop + (height - padbottom - padtop - 2 * border - th) / 2 + font->getFontAscent();
  dc->setFont(font);
  // Text before a line feed is the highlighted part.
  const FXint pos = status.find('\n');
  if (pos >= 0) {
    dc->setForeground(textHighlightColor);
    dc->drawText(tx, ty, status.text(), static_cast<FXuint>(pos));
    dc->setForeground(textColor);
    dc->drawText(tx + font->getTextWidth(status.text(), static_cast<FXuint>(pos)), ty, status.text() + pos + 1,
                 static_cast<FXuint>(status.length() - pos - 1));
  } else {
    dc->setForeground(textColor);
    dc->drawText(tx, ty, status.text(), static_cast<FXuint>(status.length()));
  }
  drawFrame(*dc, 0, 0, width, height);
  // Remembered so afterEvent repaints only when the text differs from what was painted.
  shown = status;
}

void FXStatusline::afterEvent(FXuint) {
  if (status != shown && hasLookFlag(FLAG_WINDOWLESS)) {
    shown = status;
    update();
  }
}

long FXStatusline::onDisplayChanged(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  if (fxSkinnedLook()) {
    // Skinned look: every frame bit is cleared, so the line has no frame.
    options &= ~AllFrames;
  } else if ((options & ThinFrames) && !(options & FX::FRAME_THICK)) {
    // Classic look with a thin frame: its border uses the application's shadow colour; thick
    // frames keep theirs.
    setBorderColor(getApp()->getShadowColor());
  }
  return FXZEventWindow::onDisplayChanged(sender, sel, ptr);
}

// ---------------------------------------------------------------------------

FX::FXImage* FXStatusbar::background = nullptr;
FXint FXStatusbar::created = 0;

FXStatusbar::FXStatusbar(FX::FXComposite* parent, FXuint opts, FXint x, FXint y, FXint w, FXint h, FXint padLeft,
                         FXint padRight, FXint padTop, FXint padBottom, FXint hSpacing, FXint vSpacing)
    : FXZComposite(parent, opts, x, y, w, h, padLeft, padRight, padTop, padBottom, hSpacing, vSpacing) {
  // The toolkit made its own corner and status line; the system's take
  // their places, in the same order, so that a composited bar can paint them.
  const bool withCorner = corner->shown();
  // Whether the corner was shown is read before it is deleted and carried over to the replacement.
  delete corner;
  delete status;
  corner = new FXDragCorner(this);
  status = new FXStatusline(this);
  if (!withCorner) corner->hide();
  // Only a bar made under the skinned look starts composited; onDisplayChanged switches later
  // ones.
  if (fxSkinnedLook()) setLookFlags(FLAG_BUFFERED | FLAG_COMPOSITE);
}

FXStatusbar::~FXStatusbar() { release(); }

FXStatusline* FXStatusbar::getStatusline() const { return static_cast<FXStatusline*>(status); }

void FXStatusbar::create() {
  // counted keeps repeated create calls from counting one bar twice.
  if (!counted) {
    counted = true;
    ++created;
  }
  FXZComposite::create();
}

void FXStatusbar::destroy() {
  release();
  FXZComposite::destroy();
}

void FXStatusbar::release() {
  if (!counted) return;
  counted = false;
  // Other created bars keep the shared image; the last one released frees it.
  if (--created > 0) return;
  delete background;
  background = nullptr;
}

void FXStatusbar::paintThemed(FXDCWindow* dc, const FX::FXRectangle&) {
  // Made lazily by the first themed paint and shared by every bar.
  if (!background) {
    background = fxMakeSkinImage(getApp(), SKIN_STATUSBAR);
    if (background) background->create();
  }
  // Without a skin image nothing is painted here.
  if (!background) return;
  dc->setBackground(backColor);
  const FX::FXRectangle all(0, 0, static_cast<FXshort>(width), static_cast<FXshort>(height));
  const FX::FXRectangle src(0, 0, static_cast<FXshort>(background->getWidth()),
                            static_cast<FXshort>(background->getHeight()));
  FX::FXVisual* visual = getVisual();
  // Above 16 bits the image is drawn sliced over the whole bar; otherwise it is drawn whole with
  // drawSkinImage.
  if (visual && visual->getDepth() > 16)
    drawSkinImageSliced(dc, all, background, src, SKIN_PART_ALL);
  else
    drawSkinImage(dc, all, background, src, TRUE);
}

long FXStatusbar::onDisplayChanged(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  if (fxSkinnedLook()) {
    setLookFlags(FLAG_BUFFERED | FLAG_COMPOSITE);
    // Each child with hooks is made part of the composited tree, so children made under the
    // classic look join in; children without hooks are left alone.
    for (FX::FXWindow* c = getFirst(); c; c = c->getNext())
      if (FXZWindowHooks* h = FXZWindowHooks::of(c)) h->setCompositedTree();
  }
  return FXZComposite::onDisplayChanged(sender, sel, ptr);
}
