/*
 * Draws a menu command entry with right-aligned accelerator text and a check or radio mark in its
 * icon column. The two mark strips are statics shared by every entry: created counts entries that
 * have been created, the first create builds both strips, and the release that brings the count to
 * zero deletes them. The per-entry counted flag keeps repeated create, destroy or destructor calls
 * from counting an entry twice. Check state is set directly or by ID_CHECK and ID_UNCHECK replies,
 * and an accelerator polls the target for these replies before acting.
 */
#include "platform/look/FXMenuCommand.h"

#include "platform/look/FXZApp.h"
#include "platform/look/FXZSkinPainter.h"
#include "platform/look/image_options.h"
#include "platform/look/skin_image_data.h"
#include "platform/look/skin_image_specs.h"

// The update pass of a checked entry's target answers with ID_CHECK or
// ID_UNCHECK, which the toolkit's menu command does not take; an
// accelerator asks the target for the command's state before it acts.
FXDEFMAP(FXMenuCommand) FXMenuCommandMap[] = {
    FXMAPFUNC(FX::SEL_COMMAND, FX::FXWindow::ID_CHECK, FXMenuCommand::onCheck),
    FXMAPFUNC(FX::SEL_COMMAND, FX::FXWindow::ID_UNCHECK, FXMenuCommand::onUncheck),
    FXMAPFUNC(FX::SEL_COMMAND, FX::FXWindow::ID_ACCEL, FXMenuCommand::onAccel),
};

FXIMPLEMENT(FXMenuCommand, FXZMenuEntry<FX::FXMenuCommand>, FXMenuCommandMap, ARRAYNUMBER(FXMenuCommandMap))

FX::FXImage* FXMenuCommand::checkMark = nullptr;
FX::FXImage* FXMenuCommand::radioMark = nullptr;
FXint FXMenuCommand::created = 0;

namespace {

// The marks are the entries' own, whichever application made them: an
// application with image caches keeps only what it hands out of them, and
// releases nothing that its image factory made.
void dropMark(FX::FXImage*& image) {
  // Deleting a null pointer does nothing, so a mark that was never made is dropped without harm.
  delete image;
  image = nullptr;
}

// A mark strip through the application's image factory, created in the
// window system; null when it cannot be made.
FX::FXImage* makeMark(FX::FXApp* app, FXint index) {
  FX::FXImage* image = nullptr;
  // An application with its own image factory builds the mark from the PNG data; any other
  // application gets the strip from fxMakeSkinImage.
  if (FXZApp* own = FXZApp::of(app)) {
    const FXZSkinImageData& data = fxSkinImageData[index];
    if (data.png) image = own->createImage(data.png, IMAGE_ALPHA, FALSE);
  } else {
    image = fxMakeSkinImage(app, index);
  }
  // A strip under 3 pixels high cannot hold three frames of at least one pixel each.
  if (image && image->getHeight() < 3) {
    // The data did not load.
    dropMark(image);
    return nullptr;
  }
  // The image must exist in the window system before drawStateImage can draw it.
  if (image) image->create();
  return image;
}

// Each mark is centred in a 16-pixel square inside the icon column.
constexpr FXint MarkSize = 16;

}  // namespace

FXMenuCommand::FXMenuCommand(FX::FXComposite* parent, const FXString& text, FX::FXIcon* icon, FX::FXObject* target,
                             FX::FXSelector sel, FXuint opts)
    : FXZMenuEntry(parent, text, icon, target, sel, opts), accel16(fxLabelSection(text, 1)) {}

FXMenuCommand::~FXMenuCommand() { release(); }

void FXMenuCommand::create() {
  FXZMenuEntry::create();
  if (counted) return;
  counted = true;
  // Post-increment: the entry that moves the count from 0 to 1 builds the marks, and later entries
  // share them.
  if (created++ == 0) {
    checkMark = makeMark(getApp(), SKIN_CHECK_MARK);
    radioMark = makeMark(getApp(), SKIN_RADIO_MARK);
  }
}

void FXMenuCommand::destroy() {
  // Released before the base destroy; the destructor calls release again, and counted turns that
  // second call into a no-op.
  release();
  FXZMenuEntry::destroy();
}

void FXMenuCommand::release() {
  if (!counted) return;
  counted = false;
  // The marks survive until the last counted entry lets go.
  if (--created > 0) return;
  dropMark(checkMark);
  dropMark(radioMark);
}

FXint FXMenuCommand::getTextAreaWidth(FXint width) {
  FXint w = FXZMenuEntry::getTextAreaWidth(width);
  // Reserving the accelerator's width plus a gap makes the label's ellipsis stop before the
  // accelerator text.
  if (!accel16.isEmpty()) w -= getMeasurer().textWidth(accel16) + LabelIconGap;
  return w;
}

// The column is at least MenuIconColumn wide, so a mark has room even on an entry without an icon.
FXint FXMenuCommand::getIconWidth() { return std::max(FXZMenuEntry::getIconWidth(), MenuIconColumn); }

FXint FXMenuCommand::getDefaultWidth() {
  FXint w = FXZMenuEntry::getDefaultWidth();
  if (!accel16.isEmpty()) w += getMeasurer().textWidth(accel16) + LabelIconGap;
  return w;
}

void FXMenuCommand::setAccelText(const FXString& text) {
  if (text == accel16) return;
  FX::FXMenuCommand::setAccelText(toFox(text));
  accel16 = text;
  recalc();
  update();
}

void FXMenuCommand::setCheck(FXbool checked) {
  const FXuint was = menuState;
  if (checked)
    menuState |= MENUSTATE_CHECK;
  else
    menuState &= ~static_cast<FXuint>(MENUSTATE_CHECK);
  // Repaints only when a bit actually changed.
  if (menuState != was) update();
}

void FXMenuCommand::setRadioCheck(FXbool checked) {
  const FXuint was = menuState;
  if (checked)
    menuState |= MENUSTATE_RADIO;
  else
    menuState &= ~static_cast<FXuint>(MENUSTATE_RADIO);
  if (menuState != was) update();
}

long FXMenuCommand::onCheck(FX::FXObject*, FX::FXSelector, void*) {
  setCheck(true);
  return 1;
}

long FXMenuCommand::onUncheck(FX::FXObject*, FX::FXSelector, void*) {
  setCheck(false);
  return 1;
}

long FXMenuCommand::onAccel(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  // The update lets the target answer with ID_CHECK or ID_UNCHECK, so the check state is current
  // before the base class handles the accelerator.
  if (target) target->tryHandle(this, FXSEL(FX::SEL_UPDATE, message), nullptr);
  return FX::FXMenuCommand::onCmdAccel(sender, sel, ptr);
}

FXint FXMenuCommand::markX() {
  ensurePlaced();
  // With iconRect.x = 2 and w = 20, the mark starts at 2 + (20 - 16) / 2 = 4.
  return iconRect.x + (iconRect.w - MarkSize) / 2;
}

FXint FXMenuCommand::markY() { return (getHeight() - MarkSize) / 2; }

void FXMenuCommand::paint(FXDCWindow* dc, const FX::FXRectangle& rect) { paintEntry(dc, rect, accel16); }

void FXMenuCommand::drawIndicator(FXDCWindow* dc) {
  const bool check = (menuState & MENUSTATE_CHECK) != 0;
  // A check mark wins when both bits are set.
  const bool radio = !check && (menuState & MENUSTATE_RADIO) != 0;
  if (!check && !radio) {
    FXZMenuEntry::drawIndicator(dc);
    return;
  }
  FX::FXImage* strip = check ? checkMark : radioMark;
  if (strip)
    drawStateImage(dc, static_cast<FXshort>(markX()), static_cast<FXshort>(markY()), strip);
  else
    drawLineMark(dc, radio);
}

// The toolkit's way of showing a mark: lines in the text colour.
void FXMenuCommand::drawLineMark(FXDCWindow* dc, bool radio) {
  const FXint x = markX(), y = markY();
  dc->setForeground(isEnabled() ? entryTextColor() : shadowColor);
  if (radio) {
    // A 6×6 disc at offset 5 sits near the centre of the 16-pixel square; arc angles are in 64ths
    // of a degree.
    dc->fillArc(x + 5, y + 5, 6, 6, 0, 360 * 64);
    return;
  }
  FX::FXSegment seg[3];
  // Three parallel strokes, one pixel apart, make a thick tick: a short stroke down from (x+4,
  // y+7) to (x+6, y+9).
  for (FXint i = 0; i < 3; ++i) {
    seg[i].x1 = static_cast<FXshort>(x + 4);
    seg[i].y1 = static_cast<FXshort>(y + 7 + i);
    seg[i].x2 = static_cast<FXshort>(x + 6);
    seg[i].y2 = static_cast<FXshort>(y + 9 + i);
  }
  dc->drawLineSegments(seg, 3);
  // The long stroke climbs from the bottom of the short one up to (x+11, y+4).
  for (FXint i = 0; i < 3; ++i) {
    seg[i].x1 = static_cast<FXshort>(x + 6);
    seg[i].y1 = static_cast<FXshort>(y + 9 + i);
    seg[i].x2 = static_cast<FXshort>(x + 11);
    seg[i].y2 = static_cast<FXshort>(y + 4 + i);
  }
  dc->drawLineSegments(seg, 3);
}
