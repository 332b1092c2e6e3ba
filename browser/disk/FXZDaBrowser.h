// The disk browser's document: the disk engine's model as a tree of items.
// The computer (its own root item) holds the computer's hard disks, each
// disk its regions: primary and logical partitions, unallocated space and
// regions the program cannot use.  Enumerators read them from the engine
// as they go (FXZDaItemEnumerator); items are values, cloned into every
// list and view that keeps one.
//
// Shared by all disk browsers of the process: the four region colours,
// read from the settings ("SETTINGS": "COLOR_PRIMARY", "COLOR_LOGICAL",
// "COLOR_UNALLOC", "COLOR_UNSUPPORTED") when the first of them is made,
// and the 27 item icons, made on first use (three sizes of nine pictures,
// drawn by the program: disk_item_icons.h).
//
// It also holds the texts of items: their names and one-line descriptions,
// and the names of partition types, file systems and bus types.
#pragma once

#include "browser/framework/FXZBrowser.h"
#include "platform/FXString.h"

#include <set>

#include <fx.h>

class FXZApp;
class FXZDaItem;

class FXZDaBrowser : public FXZBrowser {
  FXDECLARE(FXZDaBrowser)
 public:
  // Change flags of the disk browser beside FXZBrowser's.
  enum : FXuint {
    CHANGED_COLORS = 0x100,   // the region colours changed: views take them again
    CHANGED_DETAILS = 0x400,  // the current item's details are stale
  };
  // Icon sizes of getItemIcon.
  enum : FXint { ICON_SMALL = 0, ICON_MIDDLE = 1, ICON_LARGE = 2 };
  static constexpr FXint iconCount = 27;

  // The owner application's browser whose target hears of every change of
  // the current item and the lists (FXSEL(SEL_CHANGED, message)) and of
  // every item an enumerator makes (FXSEL(SEL_VERIFY, message)).  The root
  // is the engine's current computer.
  FXZDaBrowser(FX::FXApp* app, FX::FXObject* target, FX::FXSelector message);
  ~FXZDaBrowser() override;

  // The children of `item`, or of the computer for null.  The computer's
  // children are walked after the engine has read the tables of the disks
  // written behind its back again (CMD_REREAD_TABLES).
  FXZBrowserEnumerator* createEnumerator(FXZBrowserItem* item) override;
  // Not in the disabled list and not of a disabled kind.
  FXbool isEnabled(FXZBrowserItem* item) override;
  // CHANGED_DETAILS drops the current item's details first.
  void notifyChanged(FXuint flags) override;
  // Size 0, 1, 2: 16, 32 or 48 pixels; strips of three square frames
  // (normal, chosen, disabled).
  FX::FXIcon* getItemIcon(FXZBrowserItem* item, FXint size) override;
  FX::FXIcon* getItemOpenIcon(FXZBrowserItem* item) override;
  // Names: "My Computer", "Disk 1", "SYSTEM (C:)", "NTFS (D:)" ...
  void getItemText(FXString& out, FXZBrowserItem* item) override;
  // The status line: "model Total size:1.00 GB", "FAT32 (LBA) Free
  // space:... Total size:..." ...
  void getItemDescription(FXString& out, FXZBrowserItem* item) override;

  // Not disabled and of a listed kind.
  virtual FXbool isKindListed(FXZBrowserItem* item);
  // Primary, logical, unallocated, and every other kind's colour.
  virtual FX::FXColor getItemColor(FXZBrowserItem* item);

  // Icon `index` (0..26: the group times three plus the size), made on
  // first use; null above 26 or without a system application.
  FX::FXIcon* getIcon(FXint index);

  std::set<FXint>& getDisabledKinds() { return disabledKinds; }
  std::set<FXint>& getListedKinds() { return listedKinds; }

  // The region colours in use, and the defaults the settings override.
  enum : FXint { COLOR_PRIMARY = 0, COLOR_LOGICAL = 1, COLOR_UNALLOCATED = 2, COLOR_UNSUPPORTED = 3 };
  static FX::FXColor regionColor(FXint which);
  static const FX::FXColor defaultRegionColors[4];
  // How many disk browsers live.
  static FXint liveBrowsers() { return live; }

  // Texts.  The engine's name of a type, or "Unknown(A5)".
  static void getPartitionTypeText(FXString* out, FXuchar type);
  // "0x7 (name)", or "0xa5" for a type without a name.
  static void getPartitionTypeCodeText(FXString* out, FXuchar type);
  // The file system's name (with " (LBA)" for an LBA type), or what the
  // type and the file system found say when they do not match.
  static void getFileSystemText(FXString* out, FXuchar type, FXint fsKind);
  // "None", "NTFS", "FAT32" ... "Unknown".
  static void getFileSystemKindText(FXString* out, FXint fsKind);
  // "SCSI", "ATAPI", "IDE" ... "Unknown".
  static void getBusTypeText(FXString* out, FXint busType);
  // Whether the bus type has a name of its own (getBusTypeText says
  // "Unknown" for the others).
  static bool hasBusTypeName(FXint busType);
  // A disk's model text as the engine answers it (8-bit bytes from the
  // device), decoded through the system's ANSI code page as its other 8-bit
  // texts are; empty for none.
  static FXString getDiskModelText(const char* model);
  // Whether disks on the bus are ATA or ATAPI devices, addressed by a
  // controller, a channel (primary, secondary) and a device (master, slave).
  static bool isAtaBus(FXuint busType) { return busType == 2 || busType == 3; }

  // The selection follows an item chosen elsewhere (data: the item).
  long onChanged(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  FXZDaBrowser();

 private:
  static void readRegionColors(FX::FXApp* app);
  static FXint iconGroup(const FXZDaItem* item);

  std::set<FXint> disabledKinds;
  std::set<FXint> listedKinds;

  static FXint live;
  static FX::FXColor colors[4];
  static FX::FXIcon* icons[iconCount];
  static FXZApp* iconOwner;
};
