/*
 * Builds and describes one region of a disk. The constructor reads position, size and kind from
 * the holder under the engine's cursor. loadDetails reads the remaining figures, flags, labels and
 * device names once, inside a state frame. getColumnText turns them into the browser's column
 * texts. Equality and selectInEngine find the engine object again by holder id for partitions and
 * by disk and first sector for other regions.
 */
#include "browser/disk/FXZDaPartitionItem.h"

#include "browser/app/engine_link.h"
#include "browser/disk/FXZDaBrowser.h"
#include "engine/ptable/partition_types.h"
#include "platform/locale_services.h"
#include "platform/number_text.h"
#include "platform/oslayer/codepages.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <algorithm>

namespace {

// Overlay and foreign partitionings a disk may carry (its overlay type).
constexpr FXuchar overlayDynamicDisk = 0x42;
constexpr FXuchar overlayGoBack = 0x44;
constexpr FXuchar overlayDiskManager = 0x54;
constexpr FXuchar overlayEzBios = 0x55;

// The first BIOS hard disk.
constexpr FXuint firstBiosDisk = 0x80;
// Partition numbers: none.
constexpr FXuint noNumber = 0xFFFF;
// Numbering schemes of the engine: the Linux one and the boot loader's.
constexpr engine_word linuxNumbering = 0;
constexpr engine_word bootLoaderNumbering = 2;
constexpr engine_word letterScheme2 = 2;
constexpr engine_word letterScheme3 = 3;
// The most UTF-16 units a FAT label is decoded into.
constexpr FXint maxLabelUnits = 1024;
// The engine's flag of a partition table whose sector could not be read,
// which the space behind it carries too.
constexpr engine_word tableReadError = 0x2;

FXuint queried(uint32_t id) { return static_cast<FXuint>(engine_link::query(id)); }

char16_t letterOf(FXuint letter) {
  // Only capital letters count as drive letters; any other value becomes 0, which the column code
  // treats as no letter.
  return letter >= 'A' && letter <= 'Z' ? static_cast<char16_t>(letter) : char16_t(0);
}

// The type in hexadecimal with "h", a leading 0 before A..F: 7h, 0Bh, 0A5h.
FXString typeCodeText(FXuchar type) {
  FXString hex = FXStringValUnsigned(type, 16);
  FXString text;
  if (!hex.isEmpty() && hex.charAt(0) >= u'A') text.append(u'0');
  text.append(hex);
  text.append(u'h');
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// File-system labels

FXString fxFileSystemLabelText(const unsigned char* bytes, FXint fsKind) {
  FXString text;
  if (!bytes) return text;
  const auto kind = static_cast<uint32_t>(fsKind);
  const FXint length = static_cast<FXint>(fs_label_length(kind));
  if (is_ntfs_kind(kind)) {
    FXint units = length / 2;
    // NTFS labels are UTF-16 little-endian: each unit is built from two bytes, low byte first, and
    // trailing units up to space (padding and NULs) are cut.
    auto unitAt = [bytes](FXint i) { return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
    while (units > 0 && unitAt(units - 1) <= u' ') --units;
    for (FXint i = 0; i < units; ++i) text.append(unitAt(i));
    return text;
  }
  FXint used = length;
  while (used > 0 && bytes[used - 1] < '!') --used;
  const auto* chars = reinterpret_cast<const char*>(bytes);
  if (is_ext_kind(kind)) {
    UConverter* ansi = getAnsiConverter();
    if (!ansi || used == 0) return text;
    // The shared ANSI converter is reset so state left by an earlier conversion does not leak into
    // this one; a failed conversion leaves the text empty.
    ucnv_resetToUnicode(ansi);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString decoded(chars, used, ansi, status);
    if (U_SUCCESS(status)) text = decoded;
  } else if (is_fat_kind(kind)) {
    if (used == 0) return text;
    // FAT labels decode through the system's OEM code page, then are cut to maxLabelUnits units; a
    // kind that is none of the three gives an empty text.
    text.assignNarrow(chars, used, osConverterNameFor(osOemCodePage()).c_str());
    if (text.length() > maxLabelUnits) text.truncate(maxLabelUnits);
  }
  return text;
}

// ---------------------------------------------------------------------------
// Construction, equality, selection

FXZDaPartitionItem::FXZDaPartitionItem(const FXZDaItem* parentItem) : FXZDaItem(KIND_REGION, parentItem) {
  // Read from the holder the cursor stands on when the item is made, which is the enumerator's
  // current holder.
  firstSector = queried(QUERY_HOLDER_START);
  sectorCount = queried(QUERY_HOLDER_SECTORS);
  // Only partitions keep their holder id and settle at once as primary or logical; other regions
  // are found again later by first sector.
  if (engine_link::query(QUERY_IS_PARTITION)) {
    partitionId = queried(QUERY_HOLDER_ID);
    kind = engine_link::query(QUERY_IS_PRIMARY) ? KIND_PRIMARY : KIND_LOGICAL;
  } else if (!engine_link::query(QUERY_IS_FREE)) {
    // Among them the space behind a partition table that could not be
    // read, of which the engine knows nothing.
    kind = KIND_UNSUPPORTED;
  } else {
    // Free space on a disk that carries an overlay partitioning (overlay type non-zero) counts as
    // unsupported rather than unallocated.
    kind = engine_link::query(QUERY_DISK_OVERLAY_TYPE) == 0 ? KIND_UNALLOCATED : KIND_UNSUPPORTED;
  }
}

FXZDaPartitionItem::~FXZDaPartitionItem() = default;

FXint FXZDaPartitionItem::equals(const FXZBrowserItem* other) const {
  const auto* item = dynamic_cast<const FXZDaItem*>(other);
  // Only region items can match, so a disk or computer item is always NotSame.
  if (!item || !isRegionKind(item->getKind())) return NotSame;
  const auto* region = dynamic_cast<const FXZDaPartitionItem*>(item);
  return region && isSameRegion(region) ? SameItem : NotSame;
}

FXbool FXZDaPartitionItem::isSameRegion(const FXZDaPartitionItem* other) const {
  // Kind, disk and tag must agree first; kinds below KIND_PRIMARY then match by first sector,
  // partitions by holder id.
  if (!other || other->kind != kind || other->diskId != diskId || other->tag != tag) return false;
  if (kind < KIND_PRIMARY) return other->firstSector == firstSector;
  return isPartitionKind(other->kind) && other->partitionId == partitionId;
}

FXZBrowserItem* FXZDaPartitionItem::clone() const { return new FXZDaPartitionItem(*this); }

void FXZDaPartitionItem::selectInEngine() const {
  // Partitions are found by holder id alone; other regions need their disk selected first, since a
  // first sector only places a region within one disk.
  if (isPartitionKind(kind)) {
    engine_link::command(CMD_SELECT_HOLDER_BY_ID, partitionId);
    return;
  }
  engine_link::command(CMD_SELECT_DISK, diskId);
  engine_link::command(CMD_SELECT_HOLDER_AT, firstSector);
}

// ---------------------------------------------------------------------------
// Details

void FXZDaPartitionItem::getBootLoaderName(FXString* out) {
  if (!out) return;
  out->remove();
  const FXuint number = queried(QUERY_SCHEME_NUMBER);
  // A partition without a number under the scheme has no such name.
  if (number == 0 || number == noNumber) return;
  out->append(u"d(");
  // The BIOS number is shown relative to the first BIOS hard disk: BIOS number 0x81 with scheme
  // number 2 gives d(1)p(2); an unknown BIOS number gives d(?)p(2).
  if (engine_link::query(QUERY_DISK_BIOS_KNOWN))
    out->append(
        FXStringValInt(static_cast<FXint>(queried(QUERY_DISK_BIOS_NUMBER)) - static_cast<FXint>(firstBiosDisk)));
  else
    out->append(u'?');
  out->append(u")p(");
  out->append(FXStringValUnsigned(number));
  out->append(u')');
}

void FXZDaPartitionItem::getLinuxDeviceName(FXString* out) {
  if (!out) return;
  out->remove();
  const FXuint number = queried(QUERY_SCHEME_NUMBER);
  if (number == 0 || number == noNumber) return;
  const FXuint bus = queried(QUERY_DISK_BUS_TYPE);
  if (FXZDaBrowser::isAtaBus(bus)) {
    const FXuint adapter = queried(QUERY_DISK_ADAPTER);
    const FXuint channel = queried(QUERY_DISK_BUS);
    const FXuint device = queried(QUERY_DISK_DEVICE);
    // Only adapter 0, channels 0 and 1, devices 0 and 1 map to hda..hdd: channel 1, device 0 gives
    // 'a' + 2 = 'c', so number 5 reads hdc5; other ATA disks get hd?, other buses sd?, each
    // followed by the number.
    if (adapter == 0 && channel <= 1 && device <= 1) {
      out->append(u"hd");
      out->append(static_cast<char16_t>(u'a' + 2 * channel + device));
    } else {
      out->append(u"hd?");
    }
  } else {
    out->append(u"sd?");
  }
  out->append(FXStringValUnsigned(number));
}

void FXZDaPartitionItem::loadDetails() {
  if (detailsLoaded()) return;
  {
    engine_link::state_frame frame({QUERY_COMPUTER_ID, QUERY_DISK_ID, QUERY_LIST_DISK_FILTER, QUERY_HOLDER,
                                    QUERY_USE_RECORDED_VALUES, QUERY_NUMBER_SCHEME, QUERY_LETTER_SCHEME});
    // While an operation is pending, the cursor is left where the operation put it: start and size
    // come from the plan, and the device names and letters are not read.
    const bool preparing = engine_link::query(QUERY_PENDING_OP_TYPE) != 0;
    if (!preparing) selectInEngine();
    const bool holderPresent = engine_link::query(QUERY_HOLDER) != 0;

    partitionNumber = queried(QUERY_PARTITION_NUMBER);
    partitionType = static_cast<FXuchar>(queried(QUERY_PARTITION_TYPE));
    fsKind = static_cast<FXint>(queried(QUERY_FS_KIND));
    sectorSize = queried(QUERY_SECTOR_SIZE);
    size = FXZDaSize::of(totalBytes());
    planMinSectors = queried(QUERY_PLAN_MIN_SECTORS);
    planMaxSectors = queried(QUERY_PLAN_MAX_SECTORS);
    driveLetter = letterOf(queried(QUERY_LETTER));
    freeSectors = queried(QUERY_INFO_FREE_SECTORS);

    // Bits under DETAILS_KEPT survive a reload; every other flag is rebuilt from the engine, so a
    // state cleared there is cleared here too.
    FXuint loaded = flags & DETAILS_KEPT;
    if (engine_link::query(QUERY_HOLDER_ACTIVE)) loaded |= FLAG_ACTIVE;
    if (engine_link::query(QUERY_HIDDEN_STATE)) loaded |= FLAG_HIDDEN;
    if (holderPresent && engine_link::query(QUERY_INFO_CHECKED)) loaded |= FLAG_CHECKED;
    if (engine_link::query(QUERY_FS_RECOGNIZED)) loaded |= FLAG_RECOGNIZED;
    if (engine_link::query(QUERY_IS_ROOT_TABLE)) loaded |= FLAG_ROOT_TABLE;
    // Either a mark or a tag on the holder counts as FLAG_MARKED.
    if (engine_link::query(QUERY_HOLDER_MARKED) || engine_link::query(QUERY_HOLDER_TAG)) loaded |= FLAG_MARKED;
    if (!holderPresent) loaded |= FLAG_NO_HOLDER;
    if (engine_link::query(QUERY_DISK_EXCLUSIVE)) loaded |= FLAG_EXCLUSIVE;
    // Only non-partition regions with a holder take the unreadable-table flag from the holder's
    // flags.
    if (holderPresent && !isPartitionKind(kind) && (engine_link::query(QUERY_HOLDER_FLAGS) & tableReadError))
      loaded |= FLAG_TABLE_UNREADABLE;
    flags = loaded;

    // File-system figures are read for primary and logical partitions (kinds above
    // KIND_UNALLOCATED), and for any kind while preparing; either way the kind is reset to primary
    // or logical from the engine.
    if (kind > KIND_UNALLOCATED || preparing) {
      wideHigh = queried(QUERY_INFO_WIDE_HIGH);
      wideLow = queried(QUERY_INFO_WIDE_LOW);
      if (engine_link::query(QUERY_COMPUTER_MODE7)) flags |= FLAG_NORMAL_MODE;
      if (engine_link::query(QUERY_NO_FS_DETAILS)) flags |= FLAG_NO_FS_DETAILS;
      if (preparing) {
        firstSector = queried(QUERY_PLAN_START);
        sectorCount = queried(QUERY_PLAN_SECTORS);
      }
      // A null label leaves volumeLabel as it was.
      if (const auto* label = reinterpret_cast<const char16_t*>(engine_link::query(QUERY_VOLUME_LABEL)))
        volumeLabel = FXString(label);
      kind = engine_link::query(QUERY_IS_PRIMARY) ? KIND_PRIMARY : KIND_LOGICAL;
      fsLabel =
          fxFileSystemLabelText(reinterpret_cast<const unsigned char*>(engine_link::query(QUERY_INFO_LABEL)), fsKind);
      errorCode = static_cast<FXint>(queried(QUERY_INFO_ERROR_CODE));
    }
    overlayType = static_cast<FXuchar>(queried(QUERY_DISK_OVERLAY_TYPE));
    if (!preparing) loadNamesAndLetters();
  }
  // Set after every read, so later calls return at once until invalidate clears the bit.
  flags |= DETAILS_LOADED;
}

void FXZDaPartitionItem::loadNamesAndLetters() {
  // Each name and letter is read twice: once from the values recorded at analysis and once live.
  // The scheme settings and the recorded switch changed here are restored by loadDetails' state
  // frame.
  auto recorded = [](bool on) { engine_link::command(CMD_USE_RECORDED_VALUES, on ? 1 : 0); };
  // The recorded names belong to the disk the holder was on when it was
  // analysed.
  auto selectRecordedDisk = [] { engine_link::command(CMD_SELECT_DISK, engine_link::query(QUERY_HOLDER_DISK_ID)); };
  auto readNames = [&](engine_word scheme, DeviceNames& names, void (*read)(FXString*)) {
    engine_link::command(CMD_NUMBER_SCHEME, scheme);
    recorded(true);
    selectRecordedDisk();
    read(&names.recorded);
    recorded(false);
    // The item's holder is selected again because selectRecordedDisk moved the cursor to the
    // recorded disk.
    selectInEngine();
    read(&names.live);
  };
  readNames(bootLoaderNumbering, bootLoaderNames, &getBootLoaderName);
  readNames(linuxNumbering, linuxNames, &getLinuxDeviceName);

  // Letters are read without moving the cursor; only the recorded switch changes between the two
  // reads.
  auto readLetters = [&](engine_word scheme, SchemeLetters& letters) {
    engine_link::command(CMD_LETTER_SCHEME, scheme);
    recorded(true);
    letters.recorded = letterOf(queried(QUERY_LETTER));
    recorded(false);
    letters.live = letterOf(queried(QUERY_LETTER));
  };
  readLetters(letterScheme2, scheme2Letters);
  readLetters(letterScheme3, scheme3Letters);
}

// ---------------------------------------------------------------------------
// Texts

double FXZDaPartitionItem::totalBytes() const {
  // Multiplied in 64 bits, so large regions don't wrap: 8,388,608 sectors of 512 bytes is
  // 4,294,967,296 bytes, one past the 32-bit range.
  return static_cast<double>(static_cast<FXulong>(sectorCount) * sectorSize);
}

double FXZDaPartitionItem::freeBytes() const {
  return static_cast<double>(static_cast<FXulong>(freeSectors) * sectorSize);
}

double FXZDaPartitionItem::usedBytes() const {
  // A free figure above the size (a file system that reports more than
  // its partition holds) counts as nothing used.
  return std::max(0.0, totalBytes() - freeBytes());
}

void FXZDaPartitionItem::getRegionName(FXString& out) const {
  // Checks run in priority order: no holder (the column 6 text, empty for a non-partition), the
  // MBR, an unreadable table, a disk overlay, and only then the region's own kind.
  if (flags & FLAG_NO_HOLDER) {
    getColumnText(6, &out);
    return;
  }
  if (flags & FLAG_ROOT_TABLE) {
    out = catalogString(MSG_MBR);
    return;
  }
  if ((flags & FLAG_TABLE_UNREADABLE) && !isPartitionKind(kind)) {
    out = catalogString(MSG_UNREADABLE_TABLE);
    return;
  }
  switch (overlayType) {
    case overlayDynamicDisk: out = catalogString(MSG_DYNAMIC_DISK); return;
    case overlayGoBack: out = catalogString(MSG_GO_BACK); return;
    case overlayDiskManager: out = catalogString(MSG_DISK_MANAGER); return;
    case overlayEzBios: out = catalogString(MSG_EZ_BIOS); return;
    default: break;
  }
  if (isPartitionKind(kind))
    FXZDaBrowser::getFileSystemText(&out, partitionType, fsKind);
  else if (kind == KIND_UNALLOCATED)
    out = catalogString(MSG_UNALLOCATED);
  else
    FXZDaBrowser::getPartitionTypeText(&out, partitionType);
}

FXString FXZDaPartitionItem::letterChangeText(const SchemeLetters& letters) {
  // Equal letters give the letter alone; a change gives "recorded -> live", with "-" for a side
  // that has no letter, so a lost C reads "C -> -".
  if (letters.recorded == letters.live) return FXString(letters.live);
  FXString text = letters.recorded ? FXString(letters.recorded) : FXString(u"-");
  text.append(u" -> ");
  text.append(letters.live ? FXString(letters.live) : FXString(u"-"));
  return text;
}

FXString FXZDaPartitionItem::nameChangeText(const DeviceNames& names) {
  // An empty or unchanged recorded name gives the live name alone; otherwise both are shown, e.g.
  // "hda1 -> hdb1".
  if (names.recorded.isEmpty() || names.recorded == names.live) return names.live;
  FXString text = names.recorded;
  text.append(u" -> ");
  text.append(names.live);
  return text;
}

// Columns that do not apply fall back to the base, which empties out and returns false; the others
// return true even with an empty text, as columns 5 and 6 are for non-partitions.
FXbool FXZDaPartitionItem::getColumnText(FXint column, FXString* out) const {
  const bool partition = isPartitionKind(kind);
  const bool recognized = (flags & FLAG_RECOGNIZED) != 0;
  // Percentages of the total; none when there is no total to share.
  auto percentText = [](double part, double total) {
    // Truncated, not rounded: 0.4 percent shows as "<1", and 99.9 percent as 99. Callers only pass
    // a positive total.
    const auto p = static_cast<FXuint>(part / total * 100.0);
    return p == 0 ? FXString(u"<1") : FXStringValUnsigned(p);
  };
  FXString text;
  switch (column) {
    case 0:
    case 1:
    case 2: getRegionName(text); break;
    case 3: text = fsLabel; break;
    case 4:
      if (!driveLetter) return FXZDaItem::getColumnText(column, out);
      text = FXString(driveLetter);
      break;
    case 5:
      if (partition) text = typeCodeText(partitionType);
      break;
    case 6:
      if (partition) FXZDaBrowser::getFileSystemKindText(&text, fsKind);
      break;
    case 7:
      // The primary, active and hidden texts are joined by commas in that fixed order, each only
      // when it applies.
      if (kind == KIND_PRIMARY) text = catalogString(MSG_PRIMARY_FLAG);
      if (flags & FLAG_ACTIVE) {
        if (!text.isEmpty()) text.append(u',');
        text.append(catalogString(MSG_ACTIVE_FLAG));
      }
      if (flags & FLAG_HIDDEN) {
        if (!text.isEmpty()) text.append(u',');
        text.append(catalogString(MSG_HIDDEN_FLAG));
      }
      break;
    // Free and used sizes reuse the unit and decimals chosen from the total, so columns 8, 9 and
    // 11 line up in one unit.
    case 8: text = formatSize(totalBytes(), size.unit, size.decimals); break;
    case 9:
      // Free and used figures only hold when the file system is recognised.
      if (!recognized) return FXZDaItem::getColumnText(column, out);
      text = formatSize(freeBytes(), size.unit, size.decimals);
      break;
    case 10:
      if (!recognized || totalBytes() <= 0) return FXZDaItem::getColumnText(column, out);
      text = percentText(freeBytes(), totalBytes());
      break;
    case 11:
      if (!recognized) return FXZDaItem::getColumnText(column, out);
      text = formatSize(usedBytes(), size.unit, size.decimals);
      break;
    case 12:
      if (!recognized || totalBytes() <= 0) return FXZDaItem::getColumnText(column, out);
      text = percentText(usedBytes(), totalBytes());
      break;
    case 13:
      if (partitionNumber == 0) return FXZDaItem::getColumnText(column, out);
      text = FXStringValUnsigned(partitionNumber);
      break;
    case 14: text = FXStringValUnsigned(firstSector); break;
    case 15: {
      // The sector before the end, in 64 bits: a region may end at the last
      // 32-bit sector.
      const FXulong last = static_cast<FXulong>(firstSector) + std::max<FXuint>(sectorCount, 1) - 1;
      text = FXStringValUnsigned(static_cast<FXuint>(std::min<FXulong>(last, 0xFFFFFFFFu)));
      break;
    }
    case 16:
    case 17: {
      const SchemeLetters& letters = column == 16 ? scheme2Letters : scheme3Letters;
      // Shown when either side has a letter; the text then marks a change between the recorded and
      // live letters.
      if (!letters.recorded && !letters.live) return FXZDaItem::getColumnText(column, out);
      text = letterChangeText(letters);
      break;
    }
    case 18:
    case 20:
      // Columns 18 and 20 show the recorded-to-live change; 19 and 21 show only the live name.
      if (!partition) return FXZDaItem::getColumnText(column, out);
      text = nameChangeText(column == 18 ? bootLoaderNames : linuxNames);
      break;
    case 19:
    case 21: {
      const FXString& live = column == 19 ? bootLoaderNames.live : linuxNames.live;
      if (!partition || live.isEmpty()) return FXZDaItem::getColumnText(column, out);
      text = live;
      break;
    }
    case 23: {
      if (!partition) return FXZDaItem::getColumnText(column, out);
      // Joined from two 32-bit halves: high 1 and low 0 give 4,294,967,296 bytes, formatted with
      // an automatic unit.
      const FXulong wide = (static_cast<FXulong>(wideHigh) << 32) | wideLow;
      text = formatSize(static_cast<double>(wide), sizeUnitAuto, -1);
      break;
    }
    default: return FXZDaItem::getColumnText(column, out);
  }
  if (out) *out = text;
  return true;
}
