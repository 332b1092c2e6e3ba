/*
 * Implements the disk browser over FXZDaItem values. createEnumerator hands each walk to
 * FXZDaItemEnumerator, asking the engine to reread partition tables first when the computer is
 * walked. The text, icon and colour hooks turn an item's kind, flags and column texts into what
 * the views show. The region colours and the 27 icons are static and shared by every browser: the
 * colours are read when the live count goes from 0 to 1, and the icons are made on first request
 * from one application and handed back to it when the last counted browser is destroyed. The
 * partition, file-system and bus names map engine codes to catalog messages, falling back to an
 * unknown text.
 */
#include "browser/disk/FXZDaBrowser.h"

#include "browser/app/FXZDaApp.h"
#include "browser/app/engine_link.h"
#include "browser/disk/FXZDaComputerItem.h"
#include "browser/disk/FXZDaDiskItem.h"
#include "browser/disk/FXZDaItemEnumerator.h"
#include "browser/disk/FXZDaPartitionItem.h"
#include "browser/disk/disk_item_icons.h"
#include "engine/ptable/partition_types.h"
#include "platform/app/FXZarvoldApp.h"
#include "platform/look/FXZApp.h"
#include "platform/look/image_options.h"
#include "platform/oslayer/codepages.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

// Any SEL_CHANGED with id 0 sent to the browser reaches onChanged, whose data pointer is the item
// to follow.
FXDEFMAP(FXZDaBrowser) FXZDaBrowserMap[] = {
    FXMAPFUNC(FX::SEL_CHANGED, 0, FXZDaBrowser::onChanged),
};

FXIMPLEMENT(FXZDaBrowser, FXZBrowser, FXZDaBrowserMap, ARRAYNUMBER(FXZDaBrowserMap))

namespace {

// The file-system kinds' names, by kind (0..7); other kinds are unknown.
constexpr FXuint fsKindMessages[] = {MSG_NONE, MSG_REISERFS,   MSG_EXT3,       MSG_EXT2,
                                     MSG_NTFS, MSG_FLAG_FAT16, MSG_FLAG_FAT32, MSG_LINUX_SWAP};
// The bus types' names, by type (1..8); other types are unknown.
constexpr FXuint busMessages[] = {MSG_SCSI, MSG_ATAPI,         MSG_IDE, MSG_1394_FIREWIRE,
                                  MSG_SSA,  MSG_FIBRE_CHANNEL, MSG_USB, MSG_RAID};

// Indexed like colors and defaultRegionColors (COLOR_PRIMARY to COLOR_UNSUPPORTED), so the key
// order must match that enum.
const char* const colorKeys[4] = {"COLOR_PRIMARY", "COLOR_LOGICAL", "COLOR_UNALLOC", "COLOR_UNSUPPORTED"};
constexpr const char* settingsSection = "SETTINGS";

// The engine's type names are plain ASCII.
FXString widenedAscii(const char* text) {
  FXString out;
  // The text is read as US-ASCII, one character per byte.
  out.assignNarrowString(text, "US-ASCII");
  return out;
}

// Null for a null item or for an item that is not an FXZDaItem; callers treat that as nothing to
// show.
FXZDaItem* daItem(FXZBrowserItem* item) { return dynamic_cast<FXZDaItem*>(item); }

}  // namespace

// The fallbacks for missing settings entries and the values readRegionColors starts from.
const FX::FXColor FXZDaBrowser::defaultRegionColors[4] = {
    FXRGBA(255, 204, 0, 255),    // primary partitions
    FXRGBA(102, 102, 204, 255),  // logical partitions
    FXRGBA(102, 204, 51, 255),   // unallocated space
    FXRGBA(102, 102, 102, 255),  // unsupported regions and every other kind
};

// Counts only browsers made with the three-argument constructor: the first reads the colours, and
// the last to go releases the icons.
FXint FXZDaBrowser::live = 0;
FX::FXColor FXZDaBrowser::colors[4] = {defaultRegionColors[0], defaultRegionColors[1], defaultRegionColors[2],
                                       defaultRegionColors[3]};
// Indexed as getIcon's index; a slot stays null until its icon is made.
FX::FXIcon* FXZDaBrowser::icons[FXZDaBrowser::iconCount] = {};
// The application whose caches the icons came from; once it is set, getIcon refuses every other
// application, so all entries of icons share one owner.
FXZApp* FXZDaBrowser::iconOwner = nullptr;

FXZDaBrowser::FXZDaBrowser() = default;

FXZDaBrowser::FXZDaBrowser(FX::FXApp* app, FX::FXObject* tgt, FX::FXSelector sel) : FXZBrowser(app) {
  target = tgt;
  message = sel;
  // The browser keeps its own computer item for createEnumerator with a null item; root is a
  // separate copy made by clone.
  ownRootItem = new FXZDaComputerItem();
  root = ownRootItem->clone();
  // Only the first live browser reads the colours; later browsers share those colours without
  // reading the settings again.
  if (++live == 1) readRegionColors(app);
}

FXZDaBrowser::~FXZDaBrowser() {
  // The browsers made by the class record's default construction are not
  // counted.
  if (!ownRootItem) return;
  // Only the last counted browser to be destroyed releases the icons.
  if (--live > 0) return;
  if (iconOwner) {
    // The application keeps what it made in its caches; the browsers only
    // hand the icons back.
    for (FX::FXIcon*& icon : icons) {
      if (icon) iconOwner->releaseImage(icon);
      icon = nullptr;
    }
    iconOwner = nullptr;
  }
}

void FXZDaBrowser::readRegionColors(FX::FXApp* app) {
  // Resetting to the defaults first means a null app leaves exactly the defaults in place.
  for (FXint i = 0; i < 4; ++i) colors[i] = defaultRegionColors[i];
  if (!app) return;
  // The FXZApp's settings when the application is one, else the FOX registry.
  FX::FXSettings& settings = FXZApp::of(app) ? FXZApp::of(app)->settings() : app->reg();
  // readIntEntry returns the default when the key is missing; each 32-bit colour is stored as an
  // FXint entry and cast back.
  for (FXint i = 0; i < 4; ++i)
    colors[i] = static_cast<FX::FXColor>(
        settings.readIntEntry(settingsSection, colorKeys[i], static_cast<FXint>(defaultRegionColors[i])));
}

// Out-of-range values fall to the unsupported colour: regionColor(7) and regionColor(-1) both give
// colors[3].
FX::FXColor FXZDaBrowser::regionColor(FXint which) { return which >= 0 && which < 4 ? colors[which] : colors[3]; }

// ---------------------------------------------------------------------------
// The model

FXZBrowserEnumerator* FXZDaBrowser::createEnumerator(FXZBrowserItem* item) {
  // A null item stands for the computer through ownRootItem; a non-null item that is not an
  // FXZDaItem gives no enumerator.
  const FXZDaItem* parentItem = item ? daItem(item) : static_cast<const FXZDaItem*>(ownRootItem);
  if (!parentItem) return nullptr;
  // Disks whose partition tables were written since the engine read them
  // (a sector the editor saved) are read again before a walk of the
  // computer, where a map is built whole, so that it shows what the disks
  // hold.  A walk of one disk alone reads nothing: the map it belongs to
  // shows the model as it was built.
  if (parentItem->getKind() == FXZDaItem::KIND_COMPUTER) engine_link::command(CMD_REREAD_TABLES, 0);
  return new FXZDaItemEnumerator(this, parentItem);
}

FXbool FXZDaBrowser::isEnabled(FXZBrowserItem* item) {
  if (!FXZBrowser::isEnabled(item)) return false;
  // Once the base allows it, a null item is enabled; otherwise an item is disabled when its kind
  // is in disabledKinds.
  return !item || disabledKinds.count(item->getKind()) == 0;
}

FXbool FXZDaBrowser::isKindListed(FXZBrowserItem* item) {
  if (!FXZBrowser::isEnabled(item)) return false;
  // Unlike isEnabled, a null item is never listed, and nothing is listed until kinds are added
  // through getListedKinds.
  return item && listedKinds.count(item->getKind()) != 0;
}

void FXZDaBrowser::notifyChanged(FXuint changes) {
  // The invalidation comes before the base notifies, so anything the notification leads to asking
  // the item sees it already invalidated.
  if ((changes & CHANGED_DETAILS) && current)
    if (FXZDaItem* item = daItem(current)) item->invalidate();
  FXZBrowser::notifyChanged(changes);
}

FX::FXColor FXZDaBrowser::getItemColor(FXZBrowserItem* item) {
  // A null item takes kind 0 and gets the unsupported colour; disks, containers, regions and
  // computers get it too.
  switch (item ? item->getKind() : 0) {
    case FXZDaItem::KIND_PRIMARY: return colors[COLOR_PRIMARY];
    case FXZDaItem::KIND_LOGICAL: return colors[COLOR_LOGICAL];
    case FXZDaItem::KIND_UNALLOCATED: return colors[COLOR_UNALLOCATED];
    default: return colors[COLOR_UNSUPPORTED];
  }
}

long FXZDaBrowser::onChanged(FX::FXObject*, FX::FXSelector, void* ptr) {
  auto* item = static_cast<FXZBrowserItem*>(ptr);
  // An item equal to the current one is ignored, so sending the current item back changes nothing.
  if (current && item && current->equals(item) == FXZBrowserItem::SameItem) return 1;
  setCurrentItem(item, true);
  // In add or extended selection mode, the followed item also joins the selection list.
  if (item && (mode & (SELECT_ADD | SELECT_EXTENDED))) addToList(LIST_SELECTION, item, true);
  return 1;
}

// ---------------------------------------------------------------------------
// Icons

FXint FXZDaBrowser::iconGroup(const FXZDaItem* item) {
  // Hidden outranks active for primaries. Plain regions and unsupported regions share the logical
  // pictures, and any unlisted kind gets -1, meaning no icon.
  const bool hidden = item->hasFlag(FXZDaItem::FLAG_HIDDEN);
  switch (item->getKind()) {
    case FXZDaItem::KIND_COMPUTER: return DISK_ICON_COMPUTER;
    case FXZDaItem::KIND_DISK: return DISK_ICON_DISK;
    case FXZDaItem::KIND_PRIMARY:
      if (hidden) return DISK_ICON_PRIMARY_HIDDEN;
      return item->hasFlag(FXZDaItem::FLAG_ACTIVE) ? DISK_ICON_PRIMARY_ACTIVE : DISK_ICON_PRIMARY;
    case FXZDaItem::KIND_REGION:
    case FXZDaItem::KIND_UNSUPPORTED:
    case FXZDaItem::KIND_LOGICAL: return hidden ? DISK_ICON_LOGICAL_HIDDEN : DISK_ICON_LOGICAL;
    case FXZDaItem::KIND_UNALLOCATED: return DISK_ICON_UNALLOCATED;
    case FXZDaItem::KIND_CONTAINER: return DISK_ICON_CONTAINER;
    default: return -1;
  }
}

FX::FXIcon* FXZDaBrowser::getItemIcon(FXZBrowserItem* item, FXint iconSize) {
  const FXZDaItem* da = daItem(item);
  if (!da || iconSize < ICON_SMALL || iconSize > ICON_LARGE) return nullptr;
  const FXint group = iconGroup(da);
  if (group < 0) return nullptr;
  // The index is the group times diskIconSizes plus the size: with three sizes, group 4 at
  // ICON_LARGE gives index 14.
  return getIcon(iconSize + diskIconSizes * group);
}

// The open icon is always the small picture of the same group as the closed one.
FX::FXIcon* FXZDaBrowser::getItemOpenIcon(FXZBrowserItem* item) { return getItemIcon(item, ICON_SMALL); }

FX::FXIcon* FXZDaBrowser::getIcon(FXint index) {
  FXZApp* look = FXZApp::of(owner);
  // Gives null when the owner's application is not an FXZApp or the index is outside 0..26.
  if (index < 0 || index >= iconCount || !look) return nullptr;
  // Once the icons come from one application, any other application gets null rather than mixing
  // owners in the shared array.
  if (iconOwner && iconOwner != look) return nullptr;
  if (icons[index]) return icons[index];
  const std::vector<FXuchar>& png = fxDiskItemIconPng(index);
  // The pictures carry alpha; they are drawn blended, one frame at a time.
  constexpr FXuint options = IMAGE_ALPHA;
  const FX::FXColor transparent = FXRGBA(0, 0, 0, 255);
  FX::FXIcon* icon = nullptr;
  // An FXZarvoldApp supplies the icon through its getIcon; any other FXZApp creates one. The
  // destructor hands both back with releaseImage.
  if (auto* system = dynamic_cast<FXZarvoldApp*>(look))
    icon = system->getIcon(png.data(), options, transparent, false);
  else
    icon = look->createIcon(png.data(), options, transparent, false);
  // A failed creation leaves the slot empty and iconOwner unset, so the next request tries again.
  if (!icon) return nullptr;
  icons[index] = icon;
  // The first success fixes the owner until the last counted browser is destroyed.
  iconOwner = look;
  return icon;
}

// ---------------------------------------------------------------------------
// Texts

void FXZDaBrowser::getPartitionTypeText(FXString* out, FXuchar type) {
  if (!out) return;
  // A null name selects the unknown form: the unknown-type message followed by the type's
  // hexadecimal digits in parentheses.
  if (const char* name = partition_type_name(type)) {
    *out = widenedAscii(name);
    return;
  }
  *out = catalogString(MSG_UNKNOWN_TYPE);
  out->append(u'(');
  out->append(FXStringValUnsigned(type, 16));
  out->append(u')');
}

void FXZDaBrowser::getPartitionTypeCodeText(FXString* out, FXuchar type) {
  if (!out) return;
  // The hex code is written first, for example "0x7", and the name is appended only when the
  // engine has one.
  out->format(u"0x%x", static_cast<FXuint>(type));
  if (const char* name = partition_type_name(type)) {
    out->append(u" (");
    out->append(widenedAscii(name));
    out->append(u')');
  }
}

void FXZDaBrowser::getFileSystemKindText(FXString* out, FXint fsKind) {
  if (!out) return;
  // A negative kind, or one past the table's eight entries, falls to the unknown message.
  const bool known = fsKind >= 0 && fsKind < static_cast<FXint>(std::size(fsKindMessages));
  *out = catalogString(known ? fsKindMessages[fsKind] : MSG_UNKNOWN_TYPE);
}

void FXZDaBrowser::getFileSystemText(FXString* out, FXuchar type, FXint fsKind) {
  if (!out) return;
  FXString name;
  getFileSystemKindText(&name, fsKind);
  const auto kind = static_cast<uint32_t>(fsKind);
  // When the found file system fits the type, only its name shows, with " (LBA)" added for LBA
  // types.
  if (fs_kind_matches_type(kind, type)) {
    *out = name;
    if (is_lba_type(type)) out->append(u" (LBA)");
    return;
  }
  FXString code;
  getPartitionTypeCodeText(&code, type);
  // A mismatch is reported when either the found kind or the type names a file system; when both
  // are 0, only the code shows, for example "0xa5".
  if (fsKind != 0 || fs_kind_of_type(type) != 0) {
    const FXFormattable args[] = {FXFormattable(name), FXFormattable(code)};
    out->formatMessage(catalogString(MSG_TYPE_MISMATCH), args, 2);
    return;
  }
  *out = code;
}

bool FXZDaBrowser::hasBusTypeName(FXint busType) {
  // The range is 1..8 because busMessages starts at type 1; getBusTypeText indexes it with busType
  // - 1.
  return busType >= 1 && busType <= static_cast<FXint>(std::size(busMessages));
}

FXString FXZDaBrowser::getDiskModelText(const char* model) {
  FXString text;
  // The model's bytes are decoded with the system's ANSI converter; a null model gives an empty
  // string.
  if (model) text.assignNarrowString(model, osAnsiConverterName().c_str());
  return text;
}

void FXZDaBrowser::getBusTypeText(FXString* out, FXint busType) {
  if (!out) return;
  *out = catalogString(hasBusTypeName(busType) ? busMessages[busType - 1] : MSG_UNKNOWN_BUS);
}

void FXZDaBrowser::getItemText(FXString& out, FXZBrowserItem* item) {
  // Clearing first means every early return leaves the text empty.
  out.remove();
  FXZDaItem* da = daItem(item);
  if (!da) return;
  // Details are loaded first because the disk number and the partition texts come from them.
  da->loadDetails();
  switch (da->getKind()) {
    case FXZDaItem::KIND_COMPUTER:
      // What the desktop calls the computer itself.
      out = catalogString(MSG_MY_COMPUTER);
      return;
    case FXZDaItem::KIND_DISK: {
      const auto* disk = static_cast<const FXZDaDiskItem*>(da);
      out.formatMessage(catalogString(MSG_DISK_NAME), FXFormattable(disk->getDiskNumber()));
      return;
    }
    case FXZDaItem::KIND_PRIMARY:
    case FXZDaItem::KIND_LOGICAL: {
      const auto* partition = static_cast<const FXZDaPartitionItem*>(da);
      out = partition->getVolumeLabel();
      // A partition without a volume label falls back to the text of its column 6.
      if (out.isEmpty()) partition->getColumnText(6, &out);
      FXString letter;
      // The letter text is appended in parentheses only when there is one: label SYSTEM with
      // letter text C: gives "SYSTEM (C:)".
      FXZDaApp::getDriveLetterText(letter, static_cast<FXint>(partition->getPartitionId()), true);
      if (!letter.isEmpty()) {
        out.append(u" (");
        out.append(letter);
        out.append(u')');
      }
      return;
    }
    default:
      // Containers and the other regions: their first column.
      da->getColumnText(0, &out);
      return;
  }
}

void FXZDaBrowser::getItemDescription(FXString& out, FXZBrowserItem* item) {
  out.remove();
  FXZDaItem* da = daItem(item);
  if (!da) return;
  da->loadDetails();
  FXString column;
  switch (da->getKind()) {
    case FXZDaItem::KIND_DISK:
      // Column 4 is the disk's model and column 1 its size, giving "model Total size:size".
      da->getColumnText(4, &out);
      out.append(u' ');
      out.append(catalogString(MSG_TOTAL_SIZE));
      da->getColumnText(1, &column);
      out.append(column);
      return;
    case FXZDaItem::KIND_UNALLOCATED:
    case FXZDaItem::KIND_PRIMARY:
    case FXZDaItem::KIND_LOGICAL:
      da->getColumnText(0, &out);
      // Free space shows only for partitions flagged as recognized; unallocated space never shows
      // it.
      if (da->getKind() != FXZDaItem::KIND_UNALLOCATED && da->hasFlag(FXZDaItem::FLAG_RECOGNIZED)) {
        out.append(u' ');
        out.append(catalogString(MSG_FREE_SPACE));
        da->getColumnText(9, &column);
        out.append(column);
      }
      out.append(u' ');
      out.append(catalogString(MSG_TOTAL_SIZE));
      da->getColumnText(8, &column);
      out.append(column);
      return;
    // Every other kind uses its name as the description.
    default: getItemText(out, item); return;
  }
}
