/*
 * A disk item reads its details from the engine once, under an engine state frame, and serves them
 * as column texts. loadDetails selects the disk, walks its holders to gather drive letters into a
 * 26-bit set, and reads the sizes, bus address, archive flag and names. Comparisons put regions
 * and containers with the same disk id inside it.
 */
#include "browser/disk/FXZDaDiskItem.h"

#include "browser/app/engine_link.h"
#include "browser/disk/FXZDaBrowser.h"
#include "platform/number_text.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

namespace {

constexpr FXuint letterCount = 26;

FXuint queried(uint32_t id) { return static_cast<FXuint>(engine_link::query(id)); }

}  // namespace

FXString fxDriveLettersText(FXuint letterSet) {
  FXString text;
  for (FXuint i = 0; i < letterCount; ++i) {
    // Bits are read from A upwards: letterSet 0b1100 gives "C:, D:", and bits above 25 are
    // ignored.
    if (!(letterSet & (1u << i))) continue;
    if (!text.isEmpty()) text.append(u", ");
    text.append(static_cast<char16_t>(u'A' + i));
    text.append(u':');
  }
  return text;
}

FXZDaDiskItem::FXZDaDiskItem(const FXZDaItem* parentItem) : FXZDaItem(KIND_DISK, parentItem) {}

FXZDaDiskItem::~FXZDaDiskItem() = default;

FXint FXZDaDiskItem::equals(const FXZBrowserItem* other) const {
  const auto* item = dynamic_cast<const FXZDaItem*>(other);
  if (!item) return NotSame;
  const bool sameDisk = item->getDiskId() == diskId;
  switch (item->getKind()) {
    case KIND_COMPUTER: return NotSame;
    case KIND_DISK: return sameDisk ? FXint(SameItem) : FXint(NotSame);
    case KIND_CONTAINER: return sameDisk ? LiesInside : FXint(NotSame);
    // Only region kinds on the same disk lie inside it; every other kind is NotSame.
    default: return isRegionKind(item->getKind()) && sameDisk ? LiesInside : FXint(NotSame);
  }
}

FXZBrowserItem* FXZDaDiskItem::clone() const { return new FXZDaDiskItem(*this); }

double FXZDaDiskItem::deviceBytes() const {
  // Computed in double so that a sector count times a sector size cannot overflow an integer.
  return static_cast<double>(deviceSectorCount) * static_cast<double>(sectorSize);
}

void FXZDaDiskItem::selectInEngine() const {
  engine_link::command(CMD_SELECT_DISK, diskId);
  engine_link::command(CMD_SELECT_HOLDER, 0);
}

void FXZDaDiskItem::loadDetails() {
  if (detailsLoaded()) return;
  {
    // The inner block bounds the frame's life: every query that moves the engine's selection runs
    // while it exists, and DETAILS_LOADED is set only after the block ends.
    engine_link::state_frame frame({QUERY_COMPUTER_ID, QUERY_DISK_ID, QUERY_LIST_DISK_FILTER, QUERY_HOLDER});
    selectInEngine();
    diskNumber = queried(QUERY_DISK_POSITION);

    FXuint letterSet = 0;
    // The walk starts at holder 0 and advances with CMD_NEXT_HOLDER; a zero holder ends it, and
    // MaxHoldersPerDisk bounds it.
    engine_link::command(CMD_SELECT_HOLDER, 0);
    for (FXuint n = 0; n < MaxHoldersPerDisk; ++n) {
      engine_link::command(CMD_NEXT_HOLDER, 0);
      if (engine_link::query(QUERY_HOLDER) == 0) break;
      const FXuint letter = queried(QUERY_LETTER);
      // A holder whose letter is outside A..Z leaves the set unchanged.
      if (letter >= 'A' && letter <= 'Z') letterSet |= 1u << (letter - 'A');
    }
    letters = fxDriveLettersText(letterSet);

    sectorSize = queried(QUERY_SECTOR_SIZE);
    // Adding in 64 bits means a last sector of 0xFFFFFFFF gives 4294967296 without wrapping.
    sectorCount = static_cast<FXulong>(queried(QUERY_DISK_LAST_SECTOR)) + 1;
    deviceSectorCount = engine_link::device_sectors();
    size = FXZDaSize::of(deviceBytes());

    busType = queried(QUERY_DISK_BUS_TYPE);
    adapter = channel = device = 0;
    // For bus type 0, the adapter, channel and device stay 0.
    if (busType != 0) {
      adapter = queried(QUERY_DISK_ADAPTER);
      channel = queried(QUERY_DISK_BUS);
      device = queried(QUERY_DISK_DEVICE);
    }

    // flags is overwritten here, keeping at most FLAG_ARCHIVE, before DETAILS_LOADED is added.
    flags = queried(QUERY_COMPUTER_IS_ARCHIVE) ? FXuint(FLAG_ARCHIVE) : 0u;

    systemName = FXString(reinterpret_cast<const char16_t*>(engine_link::query(QUERY_DISK_SYSTEM_NAME)));
    model = FXZDaBrowser::getDiskModelText(reinterpret_cast<const char*>(engine_link::query(QUERY_DISK_MODEL)));
  }
  flags |= DETAILS_LOADED;
}

FXbool FXZDaDiskItem::getColumnText(FXint column, FXString* out) const {
  FXString text;
  switch (column) {
    case 1:
      // Before the details are loaded, the size column defers to the base item.
      if (!detailsLoaded()) return FXZDaItem::getColumnText(column, out);
      text = formatSize(deviceBytes(), size.unit, size.decimals);
      break;
    case 2: text = FXStringValUnsigned(diskNumber); break;
    case 3: text = systemName; break;
    case 4: text = model; break;
    case 5: FXZDaBrowser::getBusTypeText(&text, static_cast<FXint>(busType)); break;
    case 6:
      // Only buses 2 and 3 get an address: the adapter in parentheses, then channel 0 as primary
      // (else secondary) and device 0 as master (else slave).
      if (!FXZDaBrowser::isAtaBus(busType)) return FXZDaItem::getColumnText(column, out);
      text = u"(";
      text.append(FXStringValUnsigned(adapter));
      text.append(u") ");
      text.append(catalogString(channel == 0 ? MSG_PRIMARY_CHANNEL : MSG_SECONDARY_CHANNEL));
      text.append(u' ');
      text.append(catalogString(device == 0 ? MSG_MASTER_DEVICE : MSG_SLAVE_DEVICE));
      break;
    default: return FXZDaItem::getColumnText(column, out);
  }
  if (out) *out = text;
  return true;
}
