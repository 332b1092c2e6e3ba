/*
 * Builds a dialog holding an animation, a wrapping label and a hidden progress bar, and grows it
 * to fit its content. The toolkit sizes children by their one-line default heights, so a set of
 * helper walks work out the height each child needs at the width its frame gives it. recalc
 * enlarges the dialog to that height and never shrinks it. The animation's strip is either a
 * caller's strip, deleted by the dialog when PROGRESSDIALOG_OWNSTRIPS is set, or a default strip
 * the dialog creates lazily and always deletes.
 */
#include "platform/dialogs/FXZProgressDialog.h"

#include "platform/dialogs/FXZIconAnimation.h"
#include "platform/dialogs/busy_animation.h"
#include "platform/fxstring_convert.h"

#include <algorithm>

// Only the close request is handled here; see onClose for what it returns.
FXDEFMAP(FXZProgressDialog) FXZProgressDialogMap[] = {
    FXMAPFUNC(FX::SEL_CLOSE, 0, FXZProgressDialog::onClose),
};

FXIMPLEMENT(FXZProgressDialog, FXZDialog, FXZProgressDialogMap, ARRAYNUMBER(FXZProgressDialogMap))

FXZProgressDialog::FXZProgressDialog(FX::FXWindow* owner, const FXString& title, FXuint opts, FXint x, FXint y, FXint w,
                                     FXint h)
    : FXZDialog(owner, toFox(title), opts, x, y, w, h, 0, 0, 0, 0, 4, 4) {
  build();
}

FXZProgressDialog::FXZProgressDialog(FX::FXApp* app, const FXString& title, FXuint opts, FXint x, FXint y, FXint w,
                                     FXint h)
    : FXZDialog(app, toFox(title), opts, x, y, w, h, 0, 0, 0, 0, 4, 4) {
  build();
}

// The animation and the bar stay hidden until setAnimation or setProgress shows them.
void FXZProgressDialog::build() {
  content = new FXZVerticalFrame(this, FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y, 0, 0, 0, 0, 10, 10, 10, 10, 4, 4);
  auto* row = new FXZHorizontalFrame(content, FXuint(FX::LAYOUT_FILL_X) | FX::LAYOUT_FILL_Y | FX::LAYOUT_CENTER_Y, 0, 0,
                                     0, 0, 0, 0, 0, 0, 4, 4);
  animation = new FXZIconAnimation(row, FX::LAYOUT_CENTER_Y);
  animation->hide();
  // The toolkit's frames give a child its one-line default height; filling
  // the row's height instead, which recalc makes as tall as the wrapped text
  // needs, the label shows all of its lines, centred as its text is.
  label =
      new FXZProgressLabel(row, FXString(), nullptr, FXuint(FX::JUSTIFY_LEFT) | FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y,
                           0, 0, 0, 0, 2, 2, 2, 2);
  bar = new FXZProgressBar(content, nullptr, 0, FXuint(FX::FRAME_SUNKEN) | FX::LAYOUT_FILL_X | FX::LAYOUT_FIX_HEIGHT, 0,
                           0, 0, 20, 2, 2, 2, 2);
  bar->hide();
  // Set last: before it, recalc and getHeightForWidth, which run while the children are being
  // added, defer to the toolkit's behaviour.
  built = true;
}

FXZProgressDialog::~FXZProgressDialog() {
  if (animation) {
    FX::FXImage* current = animation->getImage();
    // The animation lets go first, so that nothing draws a deleted strip.
    animation->setImage(nullptr, 0);
    // A caller's strip is deleted only when the dialog owns strips; the default strip is deleted
    // below in every case.
    if (current && current != defaultStrip && (options & PROGRESSDIALOG_OWNSTRIPS)) delete current;
  }
  delete defaultStrip;
  defaultStrip = nullptr;
}

void FXZProgressDialog::create() {
  // Loading the default strip before the display window exists means that strip is created
  // together with the dialog.
  if (animation && !animation->getImage()) setAnimation(nullptr, 0, 0);
  FXZDialog::create();
}

namespace {

bool fillsWidth(FX::FXWindow* w) { return (w->getLayoutHints() & FX::LAYOUT_FILL_X) != 0; }

FXint heightForWidth(FX::FXWindow* window, FXint width);

// The toolkit's packers size their children by their default heights,
// which for a wrapping label is its one-line height.  These walks ask each
// child for its height at the width the packer will give it instead.
FXint childHeight(FX::FXWindow* child, FXint width) {
  if (child->getLayoutHints() & FX::LAYOUT_FIX_HEIGHT) return child->getHeight();
  return heightForWidth(child, width);
}

// A packer or a top-level window, both with paddings and spacings.
template <class Packer>
FXint verticalHeight(Packer* packer, FXint width, FXint spacing, FXint border) {
  // The width left for children. A child that fills X gets all of it; any other child gets its
  // default width, capped at that.
  const FXint inner = std::max(0, width - packer->getPadLeft() - packer->getPadRight() - 2 * border);
  FXint total = 0, shown = 0;
  for (FX::FXWindow* c = packer->getFirst(); c; c = c->getNext()) {
    if (!c->shown()) continue;
    const FXint w = fillsWidth(c) ? inner : std::min(inner, c->getDefaultWidth());
    total += childHeight(c, w);
    ++shown;
  }
  // Example: three shown children 20, 30 and 16 high with spacing 4 sum to 66+8 = 74, before pads
  // and border.
  if (shown > 1) total += (shown - 1) * spacing;
  return total + packer->getPadTop() + packer->getPadBottom() + 2 * border;
}

FXint horizontalHeight(FX::FXHorizontalFrame* frame, FXint width) {
  const FXint border = frame->getBorderWidth();
  const FXint inner = std::max(0, width - frame->getPadLeft() - frame->getPadRight() - 2 * border);
  FXint fixed = 0, shown = 0, filling = 0;
  for (FX::FXWindow* c = frame->getFirst(); c; c = c->getNext()) {
    if (!c->shown()) continue;
    ++shown;
    if (fillsWidth(c))
      ++filling;
    else
      fixed += c->getDefaultWidth();
  }
  if (shown > 1) fixed += (shown - 1) * frame->getHSpacing();
  // Filling children share the width left after the fixed children and the spacings. Example:
  // inner 300, a 32-wide animation and one filling label with spacing 4 give the label 300-36 =
  // 264.
  const FXint rest = filling ? std::max(0, inner - fixed) / filling : 0;
  FXint tallest = 0;
  for (FX::FXWindow* c = frame->getFirst(); c; c = c->getNext()) {
    if (!c->shown()) continue;
    tallest = std::max(tallest, childHeight(c, fillsWidth(c) ? rest : c->getDefaultWidth()));
  }
  return tallest + frame->getPadTop() + frame->getPadBottom() + 2 * border;
}

FXint heightForWidth(FX::FXWindow* window, FXint width) {
  // Frames are walked child by child; any other window reports its own height at that width, which
  // for the label is the height of its wrapped text.
  if (auto* row = dynamic_cast<FX::FXHorizontalFrame*>(window)) return horizontalHeight(row, width);
  if (auto* column = dynamic_cast<FX::FXVerticalFrame*>(window))
    return verticalHeight(column, width, column->getVSpacing(), column->getBorderWidth());
  return window->getHeightForWidth(width);
}

}  // namespace

FXint FXZProgressDialog::getHeightForWidth(FXint width) {
  if (!built) return FXZDialog::getHeightForWidth(width);
  // The dialog itself is walked as a borderless vertical packer with its own spacing.
  return verticalHeight(static_cast<FX::FXTopWindow*>(this), width, getVSpacing(), 0);
}

FXint FXZProgressDialog::contentHeightForWidth(FXint width) { return content ? heightForWidth(content, width) : 0; }

void FXZProgressDialog::recalc() {
  if (built) {
    // The dialog only grows: a shorter text or a hidden bar leaves it at its current height.
    const FXint needed = getHeightForWidth(getWidth());
    if (getHeight() < needed) resize(getWidth(), needed);
  }
  FXZDialog::recalc();
}

void FXZProgressDialog::setText(const FXString& text) {
  if (!label) return;
  label->setText(text);
  recalc();
}

FXString FXZProgressDialog::getText() const { return label ? label->getText() : FXString(); }

void FXZProgressDialog::setProgress(FXuint value) {
  if (!bar) return;
  bar->setProgress(value);
  bar->show();
  recalc();
}

void FXZProgressDialog::hideProgress() {
  if (!bar) return;
  bar->hide();
  recalc();
}

void FXZProgressDialog::setAnimation(FX::FXImage* strip, FXint frames, FXint interval) {
  if (!animation) return;
  if (!strip) {
    // Asking again for the default while it is already playing changes nothing.
    if (defaultStrip && animation->getImage() == defaultStrip) return;
    if (!defaultStrip) defaultStrip = createDefaultAnimation();
    if (!defaultStrip) return;
    strip = defaultStrip;
  }
  FX::FXImage* previous = animation->getImage();
  // The same strip again neither restarts the animation nor deletes it.
  if (previous == strip) return;
  animation->show();
  animation->setImage(strip, frames);
  animation->setInterval(interval);
  if (!animation->isRunning()) animation->start();
  // The strip it replaced goes once nothing shows it any more.
  if (previous && previous != defaultStrip && (options & PROGRESSDIALOG_OWNSTRIPS)) delete previous;
  // Showing the animation can change the height the row needs.
  recalc();
}

FX::FXImage* FXZProgressDialog::createDefaultAnimation() {
  FX::FXImage* strip = makeBusyAnimationStrip(getApp());
  if (strip) strip->create();
  return strip;
}

long FXZProgressDialog::onClose(FX::FXObject*, FX::FXSelector, void*) {
  // Nothing closes or hides the dialog here; the return only reports the request as handled when
  // the dialog has a close box.
  return (getDecorations() & FX::DECOR_CLOSE) ? 1 : 0;
}
