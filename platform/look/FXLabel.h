// The system's label: the toolkit's text-and-icon widget with UTF-16 text
// that wraps at the line breaks ICU finds, or stays on one line and ends
// with "..." when it does not fit; drawn without flicker (the text over its
// own background, only the rest filled), etched when disabled, with the
// hot-key character underlined.
//
// The toolkit's label classes cannot be reworked in place, so the rework is
// one wrapper template, FXZLabelWidget, put over each toolkit class that
// derives from FX::FXLabel: FXLabel below, and the system's FXButton,
// FXCheckButton and FXMenuButton.  All of them lay out and draw their text
// with the label layout of label_layout.h.
#pragma once

#include "platform/FXString.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXDCWindow.h"
#include "platform/look/FXZEventWindow.h"
#include "platform/look/FXZWindow.h"
#include "platform/look/image_options.h"
#include "platform/look/label_layout.h"
#include "platform/look/look_access.h"

#include <climits>
#include <memory>
#include <utility>

#include <fx.h>

// Measures with a toolkit font (UTF-8 underneath).
class FXZFontMeasurer : public FXZLabelMeasurer {
 public:
  explicit FXZFontMeasurer(FX::FXFont* const* font) : font(font) {}
  using FXZLabelMeasurer::textWidth;
  FXint textWidth(const char16_t* text, FXint length) const override;
  FXint fontHeight() const override;
  FXint fontAscent() const override;

 private:
  FX::FXFont* const* font;  // the widget's font member, which may change
};

// The application's line-break iterator (null without a system application).
icu::BreakIterator* fxLabelLineBreaks(FX::FXApp* app);

// Converts a rectangle between the layout's and the toolkit's types.
inline FX::FXRectangle fxRect(const FXZLabelRect& r) {
  return FX::FXRectangle(static_cast<FXshort>(r.x), static_cast<FXshort>(r.y), static_cast<FXshort>(r.w),
                         static_cast<FXshort>(r.h));
}

template <class Base>
class FXZLabelWidget : public FXZWindow<Base> {
  static_assert(std::is_base_of_v<FX::FXLabel, Base>, "a toolkit label class");
  using Wrapper = FXZWindow<Base>;

 protected:
  FXZLabelWidget() : measurer(&this->font) {}

 public:
  // The toolkit class's constructor with the system's UTF-16 text first:
  // "label\ttip\thelp", the label with '&' before its hot-key character.
  template <class... Args>
  FXZLabelWidget(FX::FXComposite* parent, const FXString& text, Args&&... args)
      : Wrapper(parent, toFox(text), std::forward<Args>(args)...), measurer(&this->font) {
    takeText(text);
    applyText();
  }

  ~FXZLabelWidget() override = default;

  // -------------------------------------------------------------------------
  // The label's own virtual operations

  // Width the text may take in a label `width` wide (negative: the current
  // width).
  virtual FXint getTextAreaWidth(FXint width) {
    if (width < 0) width = this->getWidth();
    return fxLabelTextAreaWidth(box(width, this->getHeight()), width, getIconWidth());
  }
  virtual FXint getIndicatorWidth() { return this->icon ? this->icon->getWidth() : 0; }
  virtual void layoutText(FXint width) {
    const FXint w = getTextAreaWidth(width);
    if (labelState & LABEL_STATE_WRAPPED) {
      FXZLabelLayout& l = wrapLayout();
      l.breakLines(w);
      FXint widest = 0;
      for (const auto& line : l.getLines()) widest = std::max(widest, line.width);
      textRect.w = widest;
      textRect.h = static_cast<FXint>(l.getLines().size()) * measurer.fontHeight();
      const FXuint o = this->options;
      if (o & FX::JUSTIFY_RIGHT)
        l.align(widest, FXZLabelLayout::ALIGN_RIGHT);
      else if (o & FX::JUSTIFY_LEFT)
        l.align(widest, 0);
      else
        l.align(widest, FXZLabelLayout::ALIGN_CENTER);
      labelState &= ~static_cast<FXuint>(LABEL_STATE_CUT);
      return;
    }
    const FXZSingleLine fit = fxLayoutSingleLine(measurer, label, w, labelStyle);
    visibleLength = fit.visible;
    textRect.w = fit.width;
    textRect.h = measurer.fontHeight();
    if (fit.cut)
      labelState |= LABEL_STATE_CUT;
    else
      labelState &= ~static_cast<FXuint>(LABEL_STATE_CUT);
  }
  virtual void placeContents(FXint width) {
    if (!label.isEmpty()) {
      layoutText(width);
    } else {
      textRect.w = textRect.h = 0;
      visibleLength = 0;
      labelState &= ~static_cast<FXuint>(LABEL_STATE_CUT);
    }
    FXZLabelRect icon, text;
    fxPlaceLabelContents(box(width, this->getHeight()), getIconWidth(), getIconHeight(), textRect.w, textRect.h, icon,
                         text);
    iconRect = icon;
    textRect = text;
    placedWidth = width;
    placedHeight = this->getHeight();
    needsPlacement = false;
  }
  virtual void setLabelStyle(FXuint style) {
    if (style == labelStyle) return;
    const bool ellipsisChanged = ((style ^ labelStyle) & LABEL_STYLE_ELLIPSIS) != 0;
    labelStyle = style;
    if (ellipsisChanged) this->recalc();
    applyText();
    markForPlacement();
  }
  virtual FXint getMaxWidth() { return INT_MAX; }
  virtual FXint getMaxHeight() { return INT_MAX; }
  virtual FXint getIconWidth() { return this->icon ? this->icon->getWidth() : 0; }
  virtual FXint getIconHeight() { return this->icon ? this->icon->getHeight() : 0; }

  // -------------------------------------------------------------------------

  // Takes the first TAB section without its '&' markers.
  void setText(const FXString& text) {
    const FXZHotKeyText parsed = fxParseHotKeyText(text);
    if (parsed.label == label && parsed.hotoff == this->hotoff) return;
    this->remHotKey(this->hotkey);
    takeParsed(parsed);
    this->addHotKey(this->hotkey);
    applyText();
    this->recalc();
    this->update();
  }
  const FXString& getText() const { return label; }
  FXuint getLabelStyle() const { return labelStyle; }
  FXuint getLabelState() const { return labelState; }
  FXint getHotOffset() const { return this->hotoff; }
  FXint getVisibleLength() const { return visibleLength; }
  const FXZLabelLayout* getWrapLayout() const { return layoutObject.get(); }
  const FXZLabelMeasurer& getMeasurer() const { return measurer; }

  // The rectangles placeContents computed (placing first when needed).
  FXZLabelRect getTextRect() {
    ensurePlaced();
    return textRect;
  }
  FXZLabelRect getIconRect() {
    ensurePlaced();
    return iconRect;
  }

  // What drawing the text at its place does (transparently).
  FXZLabelTextPlan planLabelText() {
    ensurePlaced();
    return planLabelTextAt(textRect, INT_MAX, TRUE);
  }

  // Draws the text in the context's foreground colour, over its
  // background colour unless `transparent`.
  void drawLabelText(FXDCWindow* dc, const FX::FXRectangle& clip, FXbool transparent) {
    drawLabelTextAt(dc, clip, transparent, 0, 0);
  }

  // The frame over (x, y, w, h), asking the look for a sunken one first.
  void drawWidgetFrame(FXDCWindow* dc, FXint x, FXint y, FXint w, FXint h) {
    if ((this->options & FrameStyleMask) == FX::FRAME_SUNKEN && fxPainterOf(this)->drawSunkenRectangle(dc, x, y, w, h))
      return;
    this->drawFrame(*dc, x, y, w, h);
  }

  bool isWindowless() const { return this->hasLookFlag(FXZWindowHooks::FLAG_WINDOWLESS); }

  // -------------------------------------------------------------------------
  // Toolkit operations

  void layout() override {
    placeContents(this->getWidth());
    this->flags &= ~static_cast<FXuint>(FX::FXWindow::FLAG_DIRTY);
  }
  FXint getDefaultWidth() override {
    FXint tw = 0;
    if (!label.isEmpty()) {
      if (labelState & LABEL_STATE_WRAPPED) {
        // A line is drawn in one piece, which smoothed fonts may make
        // wider than its words measured one by one: the default width
        // holds each hard line whole.
        tw = wrapLayout().getWidth();
        FXint start = 0;
        while (start <= label.length()) {
          FXint end = label.indexOf(u'\n', start);
          if (end < 0) end = label.length();
          tw = std::max(tw, measurer.textWidth(label, start, end));
          start = end + 1;
        }
      } else {
        tw = measurer.textWidth(label);
      }
    }
    return fxLabelDefaultWidth(box(0, 0), getIconWidth(), tw, getMaxWidth());
  }
  // The height at the width the label will have: its fixed width, else its
  // default width.
  FXint getDefaultHeight() override {
    return getHeightForWidth((this->options & FX::LAYOUT_FIX_WIDTH) ? this->getWidth() : getDefaultWidth());
  }
  FXint getHeightForWidth(FXint width) override {
    FXint th = 0;
    if (!label.isEmpty()) {
      if (labelState & LABEL_STATE_WRAPPED) {
        FXZLabelLayout& l = wrapLayout();
        const FXint w = getTextAreaWidth(width);
        th = w < l.getWidth() ? l.getHeightForWidth(w) : l.getHeight();
      } else {
        th = measurer.fontHeight();
      }
    }
    return fxLabelDefaultHeight(box(width, 0), getIconHeight(), th);
  }
  void resize(FXint w, FXint h) override {
    if (w != this->getWidth() || h != this->getHeight()) markForPlacement();
    Wrapper::resize(w, h);
  }
  void position(FXint x, FXint y, FXint w, FXint h) override {
    if (w != this->getWidth() || h != this->getHeight()) markForPlacement();
    Wrapper::position(x, y, w, h);
  }
  void recalc() override {
    markForPlacement();
    Wrapper::recalc();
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
    const long r = Wrapper::handle(sender, sel, ptr);
    afterEvent(FXSELTYPE(sel));
    return r;
  }

  // The classic drawing of a label.
  void paint(FXDCWindow* dc, const FX::FXRectangle& clip) override { paintLabel(dc, clip); }

 protected:
  // After a message was handled: hover-aware widgets repaint here.
  virtual void afterEvent(FXuint type) {}

  void createWindowless() override {
    this->font->create();
    if (this->icon) this->icon->create();
  }

  // The label's classic drawing: icon, text (etched when disabled), the
  // rest of the clip in the back colour, then the frame.
  void paintLabel(FXDCWindow* dc, const FX::FXRectangle& clip) {
    ensurePlaced();
    const bool windowless = isWindowless();
    FX::FXRegion rest(clip);
    dc->setForeground(this->textColor);
    dc->setBackground(this->backColor);
    // The text is drawn over its own background; everything else, the
    // icon's place too, is filled first, so that the transparent parts of
    // an icon show the label's background.
    const bool enabled = this->isEnabled();
    if (!label.isEmpty()) {
      FXZLabelRect covered = textRect;
      if (!enabled) {
        ++covered.x;
        ++covered.y;
      }
      rest -= FX::FXRegion(fxRect(covered));
    }
    fillRest(dc, rest, windowless);
    if (this->icon) drawIconAt(dc, iconRect.x, iconRect.y, !enabled);
    if (!label.isEmpty()) {
      dc->setFont(this->font);
      if (enabled) {
        dc->setForeground(this->textColor);
        drawLabelTextAt(dc, clip, windowless, 0, 0);
      } else {
        dc->setForeground(this->hiliteColor);
        drawLabelTextAt(dc, clip, windowless, 1, 1);
        dc->setForeground(this->shadowColor);
        drawLabelTextAt(dc, clip, true, 0, 0);
      }
    }
    drawWidgetFrame(dc, 0, 0, this->getWidth(), this->getHeight());
  }

  // Draws the icon; alpha icons blend onto the parent's drawing in a
  // windowless label and onto the back colour otherwise.
  void drawIconAt(FXDCWindow* dc, FXint x, FXint y, bool shaded) {
    FX::FXIcon* ic = this->icon;
    if (shaded) {
      dc->drawIconShaded(ic, x, y);
      return;
    }
    if (ic->getOptions() & IMAGE_ALPHA) {
      FXZBlendOptions o;
      o.blend = isWindowless() ? 1 : 0;
      o.dither = (ic->getOptions() & FX::IMAGE_NEAREST) ? 0 : 1;
      dc->drawImageBlendedAt(ic, x, y, reinterpret_cast<const FXuchar*>(&o));
      return;
    }
    dc->drawIcon(ic, x, y);
  }

  void fillRest(FXDCWindow* dc, const FX::FXRegion& rest, bool windowless) {
    if (windowless || rest.empty()) return;
    const FXColor fg = dc->getForeground();
    dc->setForeground(this->backColor);
    dc->fillRegion(rest);
    dc->setForeground(fg);
  }

  void drawLabelTextAt(FXDCWindow* dc, const FX::FXRectangle& clip, FXbool transparent, FXint dx, FXint dy) {
    ensurePlaced();
    FXZLabelRect r = textRect;
    r.x += dx;
    r.y += dy;
    const FXZLabelTextPlan plan = planLabelTextAt(r, clip.y + clip.h, transparent);
    const FXColor fg = dc->getForeground();
    if (!plan.fills.empty()) {
      dc->setForeground(dc->getBackground());
      for (const FXZLabelRect& f : plan.fills) dc->fillRectangle(f.x, f.y, f.w, f.h);
      dc->setForeground(fg);
    }
    // Text over its background: the background is filled here over the
    // whole line height, then the text drawn over it (the toolkit's own
    // image text leaves part of the line height unfilled with smoothed
    // fonts).
    auto draw = [&](FXint x, FXint baseline, const FXString& piece) {
      if (!transparent) {
        dc->setForeground(dc->getBackground());
        dc->fillRectangle(x, baseline - measurer.fontAscent(), measurer.textWidth(piece), measurer.fontHeight());
        dc->setForeground(fg);
      }
      dc->drawText(x, baseline, piece);
    };
    for (const auto& run : plan.runs) draw(run.x, run.baseline, FXString(label.tempSubString(run.start, run.length)));
    if (plan.ellipsis) draw(plan.ellipsisX, plan.ellipsisBaseline, FXString(fxLabelEllipsis));
    if (plan.underline)
      dc->fillRectangle(plan.underlineRect.x, plan.underlineRect.y, plan.underlineRect.w, plan.underlineRect.h);
  }

  // What drawing the text in `r` does, for lines above `clipBottom`.
  FXZLabelTextPlan planLabelTextAt(const FXZLabelRect& r, FXint clipBottom, FXbool transparent) {
    const bool wrapped = (labelState & LABEL_STATE_WRAPPED) != 0;
    return fxPlanLabelText(measurer, label, this->hotoff, r, wrapped, wrapped ? &wrapLayout() : nullptr, visibleLength,
                           (labelState & LABEL_STATE_CUT) != 0, clipBottom, transparent);
  }

  void ensurePlaced() {
    if (needsPlacement || placedWidth != this->getWidth() || placedHeight != this->getHeight())
      placeContents(this->getWidth());
  }
  void markForPlacement() { needsPlacement = true; }

  FXZLabelBox box(FXint width, FXint height) const {
    FXZLabelBox b;
    b.options = this->options;
    b.width = width;
    b.height = height;
    b.border = this->border;
    b.padLeft = this->padleft;
    b.padRight = this->padright;
    b.padTop = this->padtop;
    b.padBottom = this->padbottom;
    return b;
  }

  FXZLabelLayout& wrapLayout() {
    if (!layoutObject) {
      FX::FXApp* app = this->getApp();
      layoutObject = std::make_unique<FXZLabelLayout>(&measurer, [app] { return fxLabelLineBreaks(app); });
      layoutObject->setText(label);
    }
    return *layoutObject;
  }

  FXString label;  // the text shown, without hot-key markers
  FXuint labelStyle = LABEL_STYLE_WRAP;
  FXuint labelState = 0;
  FXZLabelRect textRect;
  FXZLabelRect iconRect;
  FXint visibleLength = 0;

 private:
  void takeText(const FXString& text) {
    // The toolkit parsed its UTF-8 copy; the system's parse of the UTF-16
    // text decides the hot key and its offset.
    this->remHotKey(this->hotkey);
    takeParsed(fxParseHotKeyText(text));
    this->addHotKey(this->hotkey);
  }
  void takeParsed(const FXZHotKeyText& parsed) {
    label = parsed.label;
    this->hotoff = parsed.hotoff;
    this->hotkey = 0;
    if (parsed.hotChar) {
      FXString marker(u'&');
      marker.append(parsed.hotChar);
      this->hotkey = FX::parseHotKey(toFox(marker));
    }
    Base::label = toFox(label);
  }
  // The text decides wrapping.
  void applyText() {
    if (fxLabelWraps(label, labelStyle)) {
      labelState |= LABEL_STATE_WRAPPED;
      if (layoutObject) layoutObject->setText(label);
    } else {
      labelState &= ~static_cast<FXuint>(LABEL_STATE_WRAPPED);
    }
    markForPlacement();
  }

  FXZFontMeasurer measurer;
  std::unique_ptr<FXZLabelLayout> layoutObject;
  bool needsPlacement = true;
  FXint placedWidth = -1;
  FXint placedHeight = -1;
};

class FXLabel : public FXZLabelWidget<FX::FXLabel> {
  FXDECLARE(FXLabel)
 protected:
  FXLabel() = default;

 public:
  FXLabel(FX::FXComposite* parent, const FXString& text, FX::FXIcon* icon = nullptr, FXuint opts = FX::LABEL_NORMAL,
          FXint x = 0, FXint y = 0, FXint w = 0, FXint h = 0, FXint padLeft = FX::DEFAULT_PAD,
          FXint padRight = FX::DEFAULT_PAD, FXint padTop = FX::DEFAULT_PAD, FXint padBottom = FX::DEFAULT_PAD)
      : FXZLabelWidget(parent, text, icon, opts, x, y, w, h, padLeft, padRight, padTop, padBottom) {}
};
