/*
 * Draws the head of a disk's line in the map: the disk's icon, its number beside the icon and its
 * size below. measure() takes the number and size texts from the disk item and works out the row
 * height and the head's own width with the map's font. layout() calls measure() and then places
 * the texts, and render() draws at the positions layout() left, into the cached image of the base
 * block. Each measure() raises one width shared by every head in the process, and
 * getDefaultWidth() returns that width, so all heads ask for the widest measured so far. setIcon()
 * clears the measured flag, so the next width or render call measures again.
 */
#include "browser/disk/FXZDaGraphDiskItem.h"

#include "browser/disk/FXZDaDiskItem.h"
#include "browser/disk/FXZDaGraphView.h"
#include "browser/disk/disk_item_icons.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXDCWindow.h"
#include "platform/look/FXZSkinPainter.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <algorithm>

FXIMPLEMENT(FXZDaGraphDiskItem, FXZDaGraphItem, nullptr, 0)

namespace {

// Spacing of a head: the texts start 5 pixels in, the number 9 pixels
// right of the icon, and the head is 10 pixels wider than its contents.
constexpr FXint textInset = 5;
constexpr FXint iconGap = 9;
constexpr FXint widthPadding = 10;
constexpr FXint verticalSpace = 9;
// Frames of the head's background.
constexpr FXint frameNormal = 0, frameSelected = 1, frameDisabled = 2;

// Returns 0 without a font or text, so measure() can add the result to the icon width even when
// the number text is empty; otherwise the text is converted with toFox and measured.
FXint textWidth(FX::FXFont* font, const FXString& text) {
  if (!font || text.isEmpty()) return 0;
  const FX::FXString utf8 = toFox(text);
  return font->getTextWidth(utf8.text(), utf8.length());
}

}  // namespace

// Shared by every head; the shown code only raises it with std::max, so a head that later shrinks
// or is deleted leaves its width here.
FXint FXZDaGraphDiskItem::widest = 0;

FXZDaGraphDiskItem::FXZDaGraphDiskItem() = default;

FXZDaGraphDiskItem::FXZDaGraphDiskItem(FXZBrowserViewGroup* line, FXZBrowserItem* shown)
    : FXZDaGraphItem(line, shown) {}

FXZDaGraphDiskItem::~FXZDaGraphDiskItem() = default;

// The icon is created at once only when the application is already initialized and the icon has no
// id yet. Clearing measured makes the next getDefaultWidth() or render() measure again with this
// icon's size.
void FXZDaGraphDiskItem::setIcon(FX::FXIcon* newIcon) {
  icon = newIcon;
  if (icon && !icon->id() && icon->getApp()->isInitialized()) icon->create();
  measured = false;
}

// The icon is a vertical strip of diskIconFrames frames, so one frame is the strip height divided
// by that count; with 3 frames, a 96-pixel strip gives 32.
FXint FXZDaGraphDiskItem::iconFrameHeight() const { return icon ? icon->getHeight() / diskIconFrames : 0; }

void FXZDaGraphDiskItem::measure() {
  FXZDaGraphView* map = getMap();
  FX::FXFont* font = map ? map->getFont() : nullptr;
  // Without a created font no width can be measured, so measured stays false and a later call
  // tries again.
  if (!font || !font->id()) return;
  const auto* disk = dynamic_cast<const FXZDaDiskItem*>(item);
  numberText.remove();
  sizeText.remove();
  if (disk) {
    // Archive disks get no number text, so their head shows only the icon and the size.
    if (!disk->hasFlag(FXZDaItem::FLAG_ARCHIVE)) disk->getColumnText(2, &numberText);
    disk->getColumnText(1, &sizeText);
  }
  const FXint fh = font->getFontHeight();
  const FXint iconWidth = icon ? icon->getWidth() : 0;
  // The row fits the taller of the font and one icon frame: a 13-pixel font and a 32-pixel frame
  // give a row of 32.
  rowHeight = std::max(fh, iconFrameHeight());
  const FXint top = textWidth(font, numberText) + iconWidth + iconGap;
  // Worked example: a 40-pixel number, a 32-pixel icon and the 9-pixel gap make a top row of 81;
  // with a 60-pixel size text, ownWidth is max(81, 60) + 10 = 91.
  ownWidth = std::max(top, textWidth(font, sizeText)) + widthPadding;
  widest = std::max(widest, ownWidth);
  measured = true;
}

void FXZDaGraphDiskItem::layout() {
  measure();
  FXZDaGraphView* map = getMap();
  FX::FXFont* font = map ? map->getFont() : nullptr;
  const FXint fh = font && font->id() ? font->getFontHeight() : 0;
  textX = textInset;
  // Centres the icon row, the size line and verticalSpace in the head's height: h 80, row 32 and
  // font 13 give (80 - 32 - 13 - 9) / 2 = 13.
  textY = (h - rowHeight - fh - verticalSpace) / 2;
}

FXint FXZDaGraphDiskItem::getDefaultWidth() {
  // When the font is not created yet, measure() returns early, widest may still be 0, and the max
  // then yields the default 80 of ownWidth.
  if (!measured) measure();
  return std::max(widest, ownWidth);
}

FXbool FXZDaGraphDiskItem::getTipText(FXString* out) {
  if (!out) return false;
  out->remove();
  const auto* disk = dynamic_cast<const FXZDaDiskItem*>(item);
  if (!disk) return false;
  FXString column;
  if (disk->getColumnText(2, &column)) out->formatMessage(catalogString(MSG_DISK_NAME), FXFormattable(numberText));
  // The size line and the text of column 4 are added on their own lines only when the disk reports
  // those columns; the result is true for any disk item, even when the text stays empty.
  if (disk->getColumnText(1, &column)) {
    out->append(u'\n');
    out->append(catalogString(MSG_TOTAL_SIZE));
    out->append(u' ');
    out->append(column);
  }
  if (disk->getColumnText(4, &column)) {
    out->append(u'\n');
    out->append(column);
  }
  return true;
}

FXuint FXZDaGraphDiskItem::renderState() {
  FXuint state = FXZDaGraphItem::renderState();
  FXZDaGraphView* map = getMap();
  // Adding the selected bit means that choosing or unchoosing a head changes renderState(), so
  // paint() renders the cached image again with the selected background frame.
  if (map && map->isItemSelected(this)) state |= SHOWS_SELECTED;
  return state;
}

FX::FXRectangle FXZDaGraphDiskItem::focusRectangle() const {
  // Inset 3 pixels from the left and top edges and 6 from the right and bottom edges.
  return FX::FXRectangle(3, 3, static_cast<FXshort>(w - 9), static_cast<FXshort>(h - 9));
}

void FXZDaGraphDiskItem::render(FXDCWindow* dc) {
  FXZDaGraphView* map = getMap();
  if (!map) return;
  // paint() can call render() before any layout; laying out here sets textX, textY and rowHeight
  // first.
  if (!measured) layout();
  const FXuint state = renderState();
  // Disabled wins over selected, so a chosen head of a disabled disk still shows the disabled
  // frame.
  const FXint frame = (state & SHOWS_DISABLED) ? frameDisabled : (state & SHOWS_SELECTED) ? frameSelected : frameNormal;
  // The whole head is covered by the chosen frame of the background skin image; without that
  // image, only the back-colour fill from paint() shows.
  if (FX::FXImage* background = FXZDaGraphView::skinImage(DISK_MAP_DISK_BACKGROUND))
    drawSkinImage(dc, FX::FXRectangle(0, 0, static_cast<FXshort>(w), static_cast<FXshort>(h)), background,
                  fxSkinFrame(background, fxDiskMapImageSpec(DISK_MAP_DISK_BACKGROUND).frames, frame), true);
  FXint iconWidth = 0;
  if (icon) {
    iconWidth = icon->getWidth();
    // The icon is centred in the row: a 32-pixel frame in a 40-pixel row starts 4 pixels below
    // textY.
    const FXint fhIcon = iconFrameHeight();
    // The icon's first frame, blended over the background.
    dc->drawImageBlended(
        FX::FXRectangle(static_cast<FXshort>(textX), static_cast<FXshort>(textY + (rowHeight - fhIcon) / 2),
                        static_cast<FXshort>(iconWidth), static_cast<FXshort>(fhIcon)),
        icon, 0, 0, nullptr);
  }
  FX::FXFont* font = map->getFont();
  if (!font) return;
  const FXint fh = font->getFontHeight(), ascent = font->getFontAscent();
  dc->setFont(font);
  dc->setForeground(FXZDaGraphView::textColor);
  dc->setBackground(map->getBackColor());
  // The number sits right of the icon and is centred in the row, with ascent moving from the
  // line's top to its baseline; the size line starts at textX, one pixel below the row.
  dc->drawText(textX + iconWidth + iconGap, textY + (rowHeight - fh) / 2 + ascent, numberText);
  dc->drawText(textX, textY + rowHeight + 1 + ascent, sizeText);
}
