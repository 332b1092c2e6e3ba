/*
 * Renders one region's block in the disk map and makes the block's texts. render() draws in
 * layers: the background frame, the colour band drawn with the block's colour set as foreground,
 * the gloss over the band, an error mark for faulty or unreadable regions, the used-space bar for
 * partitions, and then two clipped text lines from getLines(). getLines() and getNameLines() fit
 * each line to a pixel limit with fitted() and pass it through drawable(), which blanks any line
 * that would show only the ellipsis. The block's weight is its sector count, and its default width
 * is the map's minimum block width.
 */
#include "browser/disk/FXZDaGraphPartitionItem.h"

#include "browser/disk/FXZDaGraphView.h"
#include "browser/disk/FXZDaPartitionItem.h"
#include "browser/disk/disk_line_layout.h"
#include "platform/look/FXDCWindow.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXZSkinPainter.h"
#include "platform/look/label_layout.h"

FXIMPLEMENT(FXZDaGraphPartitionItem, FXZDaGraphItem, nullptr, 0)

namespace {

// Where things are in a block, from its top-left corner.
constexpr FXint bandX = 2, bandY = 1, bandInsetW = 6, bandH = 14;
// The bar starts at y 16, just below the 14-pixel band that begins at y 1, and is h - 22 high.
constexpr FXint barX = 3, barY = 16, barInsetW = 6, barInsetH = 22;
// The text limit of w - 16 lies 4 pixels inside the clip width of w - 12.
constexpr FXint textX = 6, textY = 19, textInsetW = 12, textInsetH = 22, textLimitInset = 16;
constexpr FXint errorMarkX = 2;

// Narrows every value to FXshort for the toolkit's rectangle.
FX::FXRectangle rect(FXint x, FXint y, FXint w, FXint h) {
  return FX::FXRectangle(static_cast<FXshort>(x), static_cast<FXshort>(y), static_cast<FXshort>(w),
                         static_cast<FXshort>(h));
}

// `text` cut to `limit` pixels with "..." when it is wider; `cut` says
// whether it was.
FXString fitted(const FXZLabelMeasurer& font, const FXString& text, FXint limit, bool& cut) {
  FXint width = font.textWidth(text);
  // kept is the number of characters that fit within limit; the text counts as cut when kept is
  // below its length.
  const FXint kept = fitTextLength(font, text.getBuffer(), text.length(), &width, limit, true);
  cut = kept < text.length();
  if (!cut) return text;
  // A 20-character label of which 12 fit becomes those 12 characters followed by the ellipsis.
  FXString shortened(text.getBuffer(), kept);
  shortened.append(fxLabelEllipsis);
  return shortened;
}

// Nothing but the ellipsis is not worth drawing.
FXString drawable(const FXString& text) { return text == FXString(fxLabelEllipsis) ? FXString() : text; }

// Frame `frame` of skin image `which` stretched over `dst`.
void drawFrame(FXDCWindow* dc, FXint which, FXint frame, const FX::FXRectangle& dst) {
  FX::FXImage* image = FXZDaGraphView::skinImage(which);
  // A missing skin image or an empty rectangle draws nothing, so very narrow blocks skip that
  // layer.
  if (!image || dst.w <= 0 || dst.h <= 0) return;
  drawSkinImage(dc, dst, image, fxSkinFrame(image, fxDiskMapImageSpec(which).frames, frame), true);
}

}  // namespace

FXZDaGraphPartitionItem::FXZDaGraphPartitionItem() = default;

FXZDaGraphPartitionItem::FXZDaGraphPartitionItem(FXZBrowserViewGroup* line, FXZBrowserItem* shown)
    : FXZDaGraphItem(line, shown) {}

FXZDaGraphPartitionItem::~FXZDaGraphPartitionItem() = default;

const FXZDaPartitionItem* FXZDaGraphPartitionItem::region() const {
  return dynamic_cast<const FXZDaPartitionItem*>(item);
}

FXulong FXZDaGraphPartitionItem::getWeight() const {
  const FXZDaPartitionItem* r = region();
  // A block without a region item weighs 0, so it takes no share of its line.
  return r ? r->getSectorCount() : 0;
}

FXint FXZDaGraphPartitionItem::getDefaultWidth() { return diskMapBlockMinimum; }

FXint FXZDaGraphPartitionItem::usedBarWidth(FXint width, FXuint sectorCount, FXuint freeSectors) {
  // With no sectors, or with everything free, there is no bar; this also keeps the division below
  // from dividing by zero.
  if (sectorCount == 0 || freeSectors >= sectorCount) return 0;
  const double room = width - barInsetW;
  if (room <= 0) return 0;
  // Worked example: width 106 leaves a room of 100; with 1000 sectors of which 250 are free, 100 /
  // 1000 * 750 gives 75 pixels, truncated toward zero.
  return static_cast<FXint>(room / sectorCount * (sectorCount - freeSectors));
}

void FXZDaGraphPartitionItem::getLines(const FXZLabelMeasurer& font, FXint limit, FXString& line1,
                                       FXString& line2) const {
  line1.remove();
  line2.remove();
  const FXZDaPartitionItem* r = region();
  if (!r) return;
  bool cut = false;
  FXString size;
  r->getColumnText(8, &size);
  // Regions that are not partitions show only their name and size.
  if (!FXZDaItem::isPartitionKind(r->getKind())) {
    FXString name;
    r->getColumnText(0, &name);
    getNameLines(font, limit, name, size, line1, line2);
    return;
  }
  FXString letter;
  if (r->getDriveLetter()) {
    letter = FXString(r->getDriveLetter());
    letter.append(u':');
  }
  FXString label = r->getFileSystemLabel();
  if (!label.isEmpty() && !letter.isEmpty()) {
    label.append(u" (");
    label.append(letter);
    label.append(u')');
  } else if (label.isEmpty()) {
    label = letter;
  }
  line1 = fitted(font, label, limit, cut);
  if (cut && !letter.isEmpty()) line1 = fitted(font, letter, limit, cut);
  line1 = drawable(line1);
  FXString name;
  r->getColumnText(0, &name);
  FXString second = size;
  second.append(u"  ");
  second.append(name);
  line2 = drawable(fitted(font, second, limit, cut));
}

void FXZDaGraphPartitionItem::getNameLines(const FXZLabelMeasurer& font, FXint limit, const FXString& name,
                                           const FXString& size, FXString& line1, FXString& line2) {
  bool cut = false;
  // The name and the size are fitted separately, so a long name does not push the size out.
  line1 = drawable(fitted(font, name, limit, cut));
  line2 = drawable(fitted(font, size, limit, cut));
}

FXbool FXZDaGraphPartitionItem::getTipText(FXString* out) {
  const FXZDaPartitionItem* r = region();
  if (!out || !r) return false;
  out->remove();
  const FXString& label = r->getFileSystemLabel();
  if (r->getDriveLetter()) {
    if (!label.isEmpty()) {
      out->append(label);
      out->append(u" (");
      out->append(r->getDriveLetter());
      out->append(u":)");
    } else {
      out->append(r->getDriveLetter());
      out->append(u':');
    }
  } else {
    out->append(label);
  }
  // The newline comes only when a label or letter was written, so a plain region's tip starts with
  // its name.
  if (!out->isEmpty()) out->append(u'\n');
  FXString column;
  if (r->getColumnText(0, &column)) {
    out->append(column);
    out->append(u' ');
  }
  if (r->getColumnText(8, &column)) out->append(column);
  return true;
}

// Inset 3 pixels from the left, 2 from the top, 4 from the right and 5 from the bottom.
FX::FXRectangle FXZDaGraphPartitionItem::focusRectangle() const { return rect(3, 2, w - 7, h - 7); }

void FXZDaGraphPartitionItem::render(FXDCWindow* dc) {
  FXZDaGraphView* map = getMap();
  const FXZDaPartitionItem* r = region();
  if (!map) return;
  // Skin frame 1 is used for disabled blocks; this also covers subclasses whose renderState()
  // always reports disabled.
  const FXint frame = (renderState() & SHOWS_DISABLED) ? 1 : 0;

  drawFrame(dc, DISK_MAP_BLOCK_BACKGROUND, frame, rect(0, 0, w, h));
  dc->setForeground(color);
  drawFrame(dc, DISK_MAP_COLOR_BAND, 0, rect(bandX, bandY, w - bandInsetW, bandH));
  dc->setBackground(map->getApp()->getBaseColor());
  drawFrame(dc, DISK_MAP_GLOSS, frame, rect(bandX, bandY, w - bandInsetW, bandH));

  const bool partition = r && FXZDaItem::isPartitionKind(r->getKind());
  // An error code counts only for partitions, while an unreadable table flag marks any region.
  const bool fault = r && ((partition && r->getErrorCode() != 0) || r->hasFlag(FXZDaItem::FLAG_TABLE_UNREADABLE));
  if (fault) {
    if (FX::FXImage* mark = FXZDaGraphView::skinImage(DISK_MAP_ERROR_MARK)) {
      const FXint mh = mark->getHeight();
      // The mark is centred on the band's height and moved down 1 pixel, matching bandY.
      dc->drawImageBlended(rect(errorMarkX, (bandH - mh) / 2 + 1, mark->getWidth(), mh), mark, 0, 0, nullptr);
    }
  }
  if (partition) {
    const FXint used = usedBarWidth(w, r->getSectorCount(), r->getFreeSectors());
    if (used > 0) drawFrame(dc, DISK_MAP_USED_BAR, frame, rect(barX, barY, used, h - barInsetH));
  }

  FX::FXFont* font = map->getFont();
  if (!font) return;
  // The clip keeps both text lines inside the block's text area even when a line was not cut.
  dc->setClipRectangle(textX, textY, w - textInsetW, h - textInsetH);
  dc->setFont(font);
  dc->setForeground(FXZDaGraphView::textColor);
  FX::FXFont* fonts[] = {font};
  // The measurer wraps the map's one font, so fitting uses the same widths the drawing does.
  const FXZFontMeasurer measurer(&fonts[0]);
  FXString line1, line2;
  getLines(measurer, w - textLimitInset, line1, line2);
  const FXint ascent = font->getFontAscent();
  if (!line1.isEmpty()) dc->drawText(textX, textY + ascent, line1);
  if (!line2.isEmpty()) dc->drawText(textX, textY + font->getFontHeight() + ascent, line2);
  dc->clearClipRectangle();
}
