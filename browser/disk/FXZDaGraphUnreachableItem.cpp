/*
 * A block in region style that has no document item behind it and stands for the sectors a disk
 * reports as unreachable. Its weight is that sector count, its texts are the not-reachable message
 * and the size of those sectors, and renderState() always reports disabled, so it draws the
 * disabled frames. isSelectable() returns false.
 */
#include "browser/disk/FXZDaGraphUnreachableItem.h"

#include "browser/disk/FXZDaItem.h"
#include "platform/number_text.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

FXIMPLEMENT(FXZDaGraphUnreachableItem, FXZDaGraphPartitionItem, nullptr, 0)

FXZDaGraphUnreachableItem::FXZDaGraphUnreachableItem() = default;

FXZDaGraphUnreachableItem::FXZDaGraphUnreachableItem(FXZBrowserViewGroup* line, FXulong count, FXuint size)
    : FXZDaGraphPartitionItem(line, nullptr), sectors(count), sectorSize(size) {}

FXZDaGraphUnreachableItem::~FXZDaGraphUnreachableItem() = default;

FXulong FXZDaGraphUnreachableItem::getWeight() const { return sectors; }

FXbool FXZDaGraphUnreachableItem::isSelectable() const { return false; }

FXString FXZDaGraphUnreachableItem::sizeText() const {
  // The byte count is worked out in double, so the product is not held to an integer range:
  // 1,000,000 sectors of 512 bytes give 512,000,000 bytes, and FXZDaSize::of picks the unit and
  // the decimals for formatSize.
  const double bytes = static_cast<double>(sectors) * static_cast<double>(sectorSize);
  const FXZDaSize size = FXZDaSize::of(bytes);
  return formatSize(bytes, size.unit, size.decimals);
}

void FXZDaGraphUnreachableItem::getLines(const FXZLabelMeasurer& font, FXint limit, FXString& line1,
                                         FXString& line2) const {
  getNameLines(font, limit, catalogString(MSG_NOT_REACHABLE), sizeText(), line1, line2);
}

FXbool FXZDaGraphUnreachableItem::getTipText(FXString* out) {
  if (!out) return false;
  *out = catalogString(MSG_NOT_REACHABLE);
  out->append(u' ');
  out->append(sizeText());
  return true;
}

FXuint FXZDaGraphUnreachableItem::renderState() { return SHOWS_DISABLED; }
