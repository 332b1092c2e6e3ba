/*
 * Keeps the title's UTF-16 label and hot-key offset beside the converted text the toolkit holds,
 * so the skinned painter can draw the label itself. afterEvent compares the toolkit's active flag
 * with the state last painted and repaints when the menu opens or closes. paintThemed records that
 * state and falls back to the toolkit's paint when the painter does not draw the title.
 */
#include "platform/look/FXMenuTitle.h"

#include "platform/fxstring_convert.h"
#include "platform/look/FXDCWindow.h"
#include "platform/look/FXLabel.h"
#include "platform/look/look_access.h"

FXIMPLEMENT(FXMenuTitle, FXZEventWindow<FX::FXMenuTitle>, nullptr, 0)

namespace {
constexpr FXuint ActiveFlag = 0x00001000;  // the toolkit's: its menu is posted
}

FXMenuTitle::FXMenuTitle(FX::FXComposite* parent, const FXString& text, FX::FXIcon* icon, FX::FXPopup* popup,
                         FXuint opts)
    : FXZEventWindow(parent, toFox(text), icon, popup, opts) {
  // The toolkit gets the whole text converted; the parsed label (hot-key marker removed) and its
  // offset are what drawTitleText uses.
  const FXZHotKeyText parsed = fxParseHotKeyText(text);
  label = parsed.label;
  hotoff16 = parsed.hotoff;
}

void FXMenuTitle::setText(const FXString& text) {
  FX::FXMenuTitle::setText(toFox(text));
  const FXZHotKeyText parsed = fxParseHotKeyText(text);
  label = parsed.label;
  hotoff16 = parsed.hotoff;
  // Repaints so that the skinned look shows the new label, which the toolkit's setText does not
  // draw.
  update();
}

bool FXMenuTitle::isOpen() const { return (fxWindowFlags(this) & ActiveFlag) != 0; }

void FXMenuTitle::afterEvent(FXuint) {
  // The toolkit repaints its own way when the menu opens or closes; the
  // skin's highlight needs the system's repaint.
  if (isOpen() != shownOpen) {
    shownOpen = isOpen();
    update();
  }
}

void FXMenuTitle::drawTitleText(FXDCWindow* dc, FXint x, FXint y) {
  FX::FXFont* f = font;
  const FXZFontMeasurer measurer(&f);
  const FXZLabelRect r{x, y, measurer.textWidth(label), measurer.fontHeight()};
  // The rectangle is exactly the text's size at (x, y), so the plan places the label there without
  // alignment; each run is drawn from its span of the label, and the underline is filled only when
  // the plan asks for one.
  const FXZLabelTextPlan plan =
      fxPlanLabelText(measurer, label, hotoff16, r, false, nullptr, label.length(), false, 1 << 20, true);
  for (const auto& run : plan.runs)
    dc->drawText(run.x, run.baseline, FXString(label.tempSubString(run.start, run.length)));
  if (plan.underline)
    dc->fillRectangle(plan.underlineRect.x, plan.underlineRect.y, plan.underlineRect.w, plan.underlineRect.h);
}

void FXMenuTitle::paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) {
  // Recorded before painting, so afterEvent repaints only on a later change of the open state.
  shownOpen = isOpen();
  if (!fxPainterOf(this)->drawMenuTitle(dc, this, rect)) paint(dc, rect);
}
