/*
 * Draws the push button in the classic and skinned looks and keeps the two skin strips that all
 * buttons share. create() adds a button to the static count once, using the button's counted flag.
 * release(), called by destroy() and by the destructor, takes it off once, and frees both strips
 * when the count reaches zero. getSkinState turns the button's state, options, hover and focus
 * into a frame of a strip, or -1 for none. paintThemed draws that frame, or falls back to paint
 * when no strip can be made. Both paints end in drawContents.
 */
#include "platform/look/FXButton.h"

#include "platform/look/FXZSkinPainter.h"
#include "platform/look/skin_drawing.h"
#include "platform/look/skin_image_specs.h"

FXIMPLEMENT(FXButton, FXZLabelWidget<FX::FXButton>, nullptr, 0)

FX::FXImage* FXButton::framedStrip = nullptr;
FX::FXImage* FXButton::toolbarStrip = nullptr;
FXint FXButton::created = 0;

namespace {

// How many frames each strip is cut into by fxSkinFrame; getSkinState's result picks one of them.
constexpr FXint FramedFrames = 5;
constexpr FXint ToolbarFrames = 6;

// The image is created on the server at once so that it can be drawn; a null from fxMakeSkinImage
// is passed on to the caller.
FX::FXImage* makeStrip(FX::FXApp* app, FXint index) {
  FX::FXImage* strip = fxMakeSkinImage(app, index);
  if (strip) strip->create();
  return strip;
}

// Only used to decide whether a default button shows its default frame while something else has
// the focus.
bool isButton(FX::FXWindow* w) { return dynamic_cast<FX::FXButton*>(w) != nullptr; }

// The window deepest down the focus chain of `top`.
FX::FXWindow* focusedIn(FX::FXWindow* top) {
  // Follows getFocus down from the top-level window; returns top itself when nothing inside it has
  // the focus.
  FX::FXWindow* w = top;
  while (w && w->getFocus()) w = w->getFocus();
  return w;
}

}  // namespace

FXButton::~FXButton() { release(); }

void FXButton::create() {
  // The flag keeps a second create() of the same button from counting it twice.
  if (!counted) {
    counted = true;
    ++created;
  }
  FXZLabelWidget::create();
  // Either option makes the button the default once its window exists.
  if (options & (FX::BUTTON_DEFAULT | FX::BUTTON_INITIAL)) setDefault(TRUE);
}

void FXButton::destroy() {
  release();
  FXZLabelWidget::destroy();
}

void FXButton::release() {
  if (!counted) return;
  counted = false;
  // Example: with two buttons counted, releasing the first leaves 1 and returns; releasing the
  // second reaches 0 and frees both strips.
  if (--created > 0) return;
  // The last button: the strips go, and are made again when a new one is
  // painted.
  delete framedStrip;
  framedStrip = nullptr;
  delete toolbarStrip;
  toolbarStrip = nullptr;
}

void FXButton::afterEvent(FXuint type) {
  const bool hover = fxIsHoverEvent(type);
  const bool focus = type == FX::SEL_FOCUSIN || type == FX::SEL_FOCUSOUT;
  if (!hover && !focus) return;
  // A toolbar button always repaints on hover, since its skin appears only while it is hot; other
  // buttons repaint only when the look asks for it.
  if (fxPainterOf(this)->wantsHoverRepaint(0) || (hover && (options & FX::BUTTON_TOOLBAR))) update();
}

// Frames: 2 pressed, 1 hot, 3 disabled, 4 focused or default, 0 normal. A toolbar button that is
// neither pressed nor hot gets -1, so paintThemed only fills its background.
FXint FXButton::getSkinState() {
  const bool down = state != FX::STATE_UP;
  if (options & FX::BUTTON_TOOLBAR) {
    if (down) return 2;
    if (isEnabled() && underCursor()) return 1;
    return -1;
  }
  if (!(options & FrameStyleMask)) return -1;
  // A disabled button that is still held down keeps the pressed frame.
  if (!isEnabled()) return down ? 2 : 3;
  if (down) return 2;
  if (underCursor()) return 1;
  FX::FXWindow* top = FXZWindowHooks::topLevelOf(this);
  // The focused and default frames show only while the button's top-level window is the active
  // one.
  if (top && getApp()->getActiveWindow() == top) {
    if (hasFocus()) return 4;
    if (isDefault()) {
      // Example: while a text field has the focus, the default button shows frame 4; while another
      // button has it, the default button shows 0 and that button shows the focus.
      FX::FXWindow* focus = focusedIn(top);
      if (!focus || !isButton(focus)) return 4;
    }
  }
  return 0;
}

void FXButton::paintThemed(FXDCWindow* dc, const FX::FXRectangle& clip) {
  const FXint skin = getSkinState();
  const bool toolbar = (options & FX::BUTTON_TOOLBAR) != 0;
  dc->setBackground(backColor);
  if (skin >= 0) {
    // A reference, so a strip made here is stored in the shared static for every button of that
    // kind.
    FX::FXImage*& strip = toolbar ? toolbarStrip : framedStrip;
    if (!strip) strip = makeStrip(getApp(), toolbar ? SKIN_TOOLBAR_BUTTON : SKIN_BUTTON);
    if (!strip) {
      // paint draws the contents itself, so returning here keeps them from being drawn twice.
      paint(dc, clip);
      return;
    }
    const FX::FXRectangle src = fxSkinFrame(strip, toolbar ? ToolbarFrames : FramedFrames, skin);
    const FX::FXRectangle all(0, 0, static_cast<FXshort>(width), static_cast<FXshort>(height));
    // Opaque strips go through the sliced drawing of all parts; strips with transparency are drawn
    // whole over the background set above.
    if (strip->getOptions() & FX::IMAGE_OPAQUE)
      drawSkinImageSliced(dc, all, strip, src, SKIN_PART_ALL);
    else
      drawSkinImage(dc, all, strip, src, FALSE);
  } else if (!isWindowless()) {
    // With no skin frame, a windowed button clears its area; a windowless one leaves its parent's
    // pixels showing.
    dc->setForeground(backColor);
    dc->fillRectangle(0, 0, width, height);
  }
  // The contents move one pixel down and right while the button is not up, but only when it has a
  // raised or sunken frame.
  drawContents(dc, clip, state != FX::STATE_UP && (options & (FX::FRAME_RAISED | FX::FRAME_SUNKEN)));
}

// The toolkit's button: its frame by state, then icon, text and focus.
void FXButton::paint(FXDCWindow* dc, const FX::FXRectangle& clip) {
  const bool windowless = isWindowless();
  const bool thick = (options & FX::FRAME_THICK) != 0;
  auto fill = [&](FXColor c, FXint x, FXint y, FXint w, FXint h) {
    dc->setForeground(c);
    dc->fillRectangle(x, y, w, h);
  };
  // A toolbar button shows a frame only while it is hovered or engaged; otherwise it is flat.
  if (options & FX::BUTTON_TOOLBAR) {
    if (isEnabled() && underCursor() && state == FX::STATE_UP) {
      fill(backColor, border, border, width - border * 2, height - border * 2);
      if (thick)
        drawDoubleRaisedRectangle(*dc, 0, 0, width, height);
      else
        drawRaisedRectangle(*dc, 0, 0, width, height);
    } else if (isEnabled() && underCursor() && state == FX::STATE_DOWN) {
      fill(hiliteColor, border, border, width - border * 2, height - border * 2);
      if (thick)
        drawDoubleSunkenRectangle(*dc, 0, 0, width, height);
      else
        drawSunkenRectangle(*dc, 0, 0, width, height);
    } else if (isEnabled() && state == FX::STATE_ENGAGED) {
      fill(hiliteColor, border, border, width - border * 2, height - border * 2);
      if (thick)
        drawDoubleSunkenRectangle(*dc, 0, 0, width, height);
      else
        drawSunkenRectangle(*dc, 0, 0, width, height);
    } else if (!windowless) {
      fill(backColor, 0, 0, width, height);
    }
  } else if (isDefault()) {
    if (!isEnabled() || state == FX::STATE_UP) {
      fill(backColor, border + 1, border + 1, width - border * 2 - 1, height - border * 2 - 1);
      if (thick)
        drawDoubleRaisedRectangle(*dc, 1, 1, width - 1, height - 1);
      else
        drawRaisedRectangle(*dc, 1, 1, width - 1, height - 1);
    } else {
      // An engaged (toggled) button is filled with the highlight colour; one that is only pressed
      // keeps the background colour.
      fill(state == FX::STATE_ENGAGED ? hiliteColor : backColor, border, border, width - border * 2 - 1,
           height - border * 2 - 1);
      if (thick)
        drawDoubleSunkenRectangle(*dc, 0, 0, width - 1, height - 1);
      else
        drawSunkenRectangle(*dc, 0, 0, width - 1, height - 1);
    }
    drawBorderRectangle(*dc, 0, 0, width, height);
  } else {
    if (!isEnabled() || state == FX::STATE_UP) {
      fill(backColor, border, border, width - border * 2, height - border * 2);
      if (thick)
        drawDoubleRaisedRectangle(*dc, 0, 0, width, height);
      else if (options & FrameStyleMask)
        drawFrame(*dc, 0, 0, width, height);
    } else {
      fill(state == FX::STATE_ENGAGED ? hiliteColor : backColor, border, border, width - border * 2,
           height - border * 2);
      if (thick)
        drawDoubleSunkenRectangle(*dc, 0, 0, width, height);
      else
        drawSunkenRectangle(*dc, 0, 0, width, height);
    }
  }
  drawContents(dc, clip, state != FX::STATE_UP && (options & (FX::FRAME_RAISED | FX::FRAME_SUNKEN)));
}

void FXButton::drawContents(FXDCWindow* dc, const FX::FXRectangle& clip, bool shift) {
  // Places icon and text first, since iconRect and the label position are read below.
  ensurePlaced();
  const FXint s = shift ? 1 : 0;
  dc->translateOrigin(s, s);
  if (icon) {
    if (isEnabled())
      drawIconAt(dc, iconRect.x, iconRect.y, false);
    else
      dc->drawIconSunken(icon, iconRect.x, iconRect.y);
  }
  if (!label.isEmpty()) {
    dc->setFont(font);
    if (isEnabled()) {
      dc->setForeground(textColor);
      drawLabelTextAt(dc, clip, TRUE, 0, 0);
    } else {
      // Disabled text is drawn etched: a highlight copy one pixel down and right, then a shadow
      // copy on top.
      dc->setForeground(hiliteColor);
      drawLabelTextAt(dc, clip, TRUE, 1, 1);
      dc->setForeground(shadowColor);
      drawLabelTextAt(dc, clip, TRUE, 0, 0);
    }
  }
  // The shift is undone before the focus rectangle, which therefore stays put while the button is
  // pressed.
  dc->translateOrigin(-s, -s);
  if (isEnabled() && hasFocus())
    dc->drawFocusRectangle(border + 1, border + 1, width - 2 * border - 2, height - 2 * border - 2);
}
