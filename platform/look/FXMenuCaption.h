// The system's menu entries: a caption above a group of commands, and the
// commands themselves (with their accelerator text, and a check or radio
// mark in the icon column).  Both lay out and draw their UTF-16 text with
// the label layout of label_layout.h, so the hot-key underline sits under
// the right character whatever the text holds.
//
// The toolkit's menu classes are windows, not labels, so the layout lives
// in one wrapper template over each of them, FXZMenuEntry.  Entries keep
// their text on one line; a text wider than its menu ends with "...".
#pragma once

#include "platform/FXString.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXDCWindow.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXZEventWindow.h"
#include "platform/look/label_layout.h"

#include <algorithm>
#include <utility>

#include <fx.h>

// Paddings of a menu entry around its icon column and text.
constexpr FXint MenuPadLeft = 2;
constexpr FXint MenuPadRight = 16;  // room the toolkit keeps for a cascade arrow
constexpr FXint MenuPadTop = 2;
constexpr FXint MenuPadBottom = 2;

// The toolkit's window flags a menu entry changes.
constexpr FXuint MenuFlagUpdate = 0x00000004;
constexpr FXuint MenuFlagActive = 0x00001000;

template <class Base>
class FXZMenuEntry : public FXZEventWindow<Base> {
  using Wrapper = FXZEventWindow<Base>;

 protected:
  FXZMenuEntry() : measurer(&this->font) {}

 public:
  // The toolkit class's constructor with the system's UTF-16 text first.
  template <class... Args>
  FXZMenuEntry(FX::FXComposite* parent, const FXString& text, Args&&... args)
      : Wrapper(parent, toFox(text), std::forward<Args>(args)...), measurer(&this->font) {
    takeText(text);
  }

  // -------------------------------------------------------------------------
  // The label's layout operations, for a menu entry

  virtual FXint getTextAreaWidth(FXint width) {
    if (width < 0) width = this->getWidth();
    return fxLabelTextAreaWidth(box(width, this->getHeight()), width, getIconWidth());
  }
  virtual FXint getIndicatorWidth() { return getIconWidth(); }
  virtual void layoutText(FXint width) {
    const FXZSingleLine fit = fxLayoutSingleLine(measurer, label, getTextAreaWidth(width), LABEL_STYLE_ELLIPSIS);
    visibleLength = fit.visible;
    cut = fit.cut;
    textRect.w = fit.width;
    textRect.h = measurer.fontHeight();
  }
  // Icon and text side by side from the left; the icon at the top padding.
  virtual void placeContents(FXint width) {
    if (!label.isEmpty()) {
      layoutText(width);
    } else {
      textRect.w = textRect.h = 0;
      visibleLength = 0;
      cut = false;
    }
    FXZLabelRect icon, text;
    fxPlaceLabelContents(box(width, this->getHeight()), getIconWidth(), getIconHeight(), textRect.w, textRect.h, icon,
                         text);
    icon.y = MenuPadTop;
    iconRect = icon;
    textRect = text;
    placedWidth = width;
    placedHeight = this->getHeight();
  }
  virtual FXint getIconWidth() { return this->icon ? this->icon->getWidth() : 0; }
  virtual FXint getIconHeight() { return this->icon ? this->icon->getHeight() : 0; }
  // Shows the entry as the one the pointer or keyboard is on.
  virtual void setActive(FXbool active) {
    if (active) {
      this->flags |= MenuFlagActive;
      this->flags &= ~MenuFlagUpdate;
    } else {
      this->flags &= ~MenuFlagActive;
      this->flags |= MenuFlagUpdate;
    }
    this->update();
  }

  // -------------------------------------------------------------------------

  void setText(const FXString& text) {
    Base::setText(toFox(text));
    takeText(text);
    this->recalc();
    this->update();
  }
  const FXString& getText() const { return label; }
  FXint getHotOffset() const { return hotoff16; }
  bool isActive() const { return (this->flags & MenuFlagActive) != 0; }

  FXZLabelRect getTextRect() {
    ensurePlaced();
    return textRect;
  }
  FXZLabelRect getIconRect() {
    ensurePlaced();
    return iconRect;
  }
  const FXZLabelMeasurer& getMeasurer() const { return measurer; }

  // What drawing the text at its place does (transparently).
  FXZLabelTextPlan planText() {
    ensurePlaced();
    return fxPlanLabelText(measurer, label, hotoff16, textRect, false, nullptr, visibleLength, cut, 1 << 20, true);
  }

  // Frame 2 of a three-frame vertical strip when the entry is disabled, 1
  // when it is active, else 0, at (x, y) over the context's background
  // colour.
  void drawStateImage(FXDCWindow* dc, FXshort x, FXshort y, FX::FXImage* strip) {
    if (!strip) return;
    const FXint fh = strip->getHeight() / 3;
    const FXint frame = !this->isEnabled() ? 2 : isActive() ? 1 : 0;
    FXZBlendOptions o;
    o.blend = 0;
    o.dither = (strip->getOptions() & FX::IMAGE_NEAREST) ? 0 : 1;
    dc->drawImageBlended(FX::FXRectangle(x, y, static_cast<FXshort>(strip->getWidth()), static_cast<FXshort>(fh)),
                         strip, 0, frame * fh, reinterpret_cast<const FXuchar*>(&o));
  }

  // -------------------------------------------------------------------------
  // Toolkit operations

  void layout() override {
    placeContents(this->getWidth());
    this->flags &= ~static_cast<FXuint>(FX::FXWindow::FLAG_DIRTY);
  }
  FXint getDefaultWidth() override {
    const FXint tw = label.isEmpty() ? 0 : measurer.textWidth(label);
    return fxLabelDefaultWidth(box(0, 0), getIconWidth(), tw, INT_MAX);
  }
  FXint getDefaultHeight() override {
    return fxLabelDefaultHeight(box(0, 0), getIconHeight(), label.isEmpty() ? 0 : measurer.fontHeight());
  }

  long handle(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override {
    if (FXSELTYPE(sel) == FX::SEL_COMMAND) {
      switch (FXSELID(sel)) {
        case FX::FXWindow::ID_SETSTRINGVALUE:
          if (ptr) setText(fromFox(*static_cast<const FX::FXString*>(ptr)));
          return 1;
        case FX::FXWindow::ID_GETSTRINGVALUE:
          if (ptr) *static_cast<FX::FXString*>(ptr) = toFox(label);
          return 1;
        default: break;
      }
    }
    return Wrapper::handle(sender, sel, ptr);
  }

 protected:
  // The entry's text colours follow its state: the selection colours while
  // it is active and enabled.
  FXColor entryBackColor() const { return this->isEnabled() && isActive() ? this->selbackColor : this->backColor; }
  FXColor entryTextColor() const { return this->isEnabled() && isActive() ? this->seltextColor : this->textColor; }

  // The classic drawing of an entry: the background under everything but
  // the text, the icon column (`drawIndicator`), the text (etched when
  // disabled) and, right-aligned, `accelText`.
  void paintEntry(FXDCWindow* dc, const FX::FXRectangle& clip, const FXString& accelText) {
    ensurePlaced();
    const FXColor back = entryBackColor();
    dc->setBackground(back);
    dc->setForeground(back);
    // Everything is filled first, the icon's place too: icons with
    // transparent parts show the entry's background through them.
    dc->fillRectangle(clip.x, clip.y, clip.w, clip.h);
    drawIndicator(dc);
    dc->setFont(this->font);
    const FXint baseline = textRect.y + measurer.fontAscent();
    const FXint accelX = this->getWidth() - MenuPadRight - measurer.textWidth(accelText);
    auto drawAll = [&](FXint dx, FXint dy) {
      drawPlan(dc, planText(), dx, dy);
      if (!accelText.isEmpty()) dc->drawText(accelX + dx, baseline + dy, accelText);
    };
    if (this->isEnabled()) {
      dc->setForeground(entryTextColor());
      drawAll(0, 0);
    } else {
      dc->setForeground(this->hiliteColor);
      drawAll(1, 1);
      dc->setForeground(this->shadowColor);
      drawAll(0, 0);
    }
  }

  // The icon column: the icon, etched when disabled as a disabled button's
  // is (the toolkit's shading lays the selection colour over the whole
  // shape, which leaves a small icon a dark patch).
  virtual void drawIndicator(FXDCWindow* dc) {
    if (!this->icon) return;
    if (this->isEnabled())
      dc->drawIcon(this->icon, iconRect.x, iconRect.y);
    else
      dc->drawIconSunken(this->icon, iconRect.x, iconRect.y);
  }

  void drawPlan(FXDCWindow* dc, const FXZLabelTextPlan& plan, FXint dx, FXint dy) {
    for (const auto& run : plan.runs)
      dc->drawText(run.x + dx, run.baseline + dy, FXString(label.tempSubString(run.start, run.length)));
    if (plan.ellipsis) dc->drawText(plan.ellipsisX + dx, plan.ellipsisBaseline + dy, FXString(fxLabelEllipsis));
    if (plan.underline)
      dc->fillRectangle(plan.underlineRect.x + dx, plan.underlineRect.y + dy, plan.underlineRect.w,
                        plan.underlineRect.h);
  }

  void ensurePlaced() {
    if (placedWidth != this->getWidth() || placedHeight != this->getHeight()) placeContents(this->getWidth());
  }

  FXZLabelBox box(FXint width, FXint height) const {
    FXZLabelBox b;
    b.options = FXuint(FX::JUSTIFY_LEFT) | FX::ICON_BEFORE_TEXT;
    b.width = width;
    b.height = height;
    b.padLeft = MenuPadLeft;
    b.padRight = MenuPadRight;
    b.padTop = MenuPadTop;
    b.padBottom = MenuPadBottom;
    return b;
  }

  FXString label;
  FXint hotoff16 = -1;
  FXZLabelRect textRect;
  FXZLabelRect iconRect;
  FXint visibleLength = 0;
  bool cut = false;

 private:
  void takeText(const FXString& text) {
    const FXZHotKeyText parsed = fxParseHotKeyText(text);
    label = parsed.label;
    hotoff16 = parsed.hotoff;
    placedWidth = -1;
  }

  FXZFontMeasurer measurer;
  FXint placedWidth = -1;
  FXint placedHeight = -1;
};

// A caption above a group of menu commands.
class FXMenuCaption : public FXZMenuEntry<FX::FXMenuCaption> {
  FXDECLARE(FXMenuCaption)
 protected:
  FXMenuCaption() = default;

 public:
  FXMenuCaption(FX::FXComposite* parent, const FXString& text, FX::FXIcon* icon = nullptr, FXuint opts = 0)
      : FXZMenuEntry(parent, text, icon, opts) {}

  void paint(FXDCWindow* dc, const FX::FXRectangle& rect) override;
};
