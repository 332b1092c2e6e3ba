// The disk browser's items: the computer, its disks and their regions, read
// from the disk engine through its query and command interface.
//
// Items are small values.  Every holder keeps a clone of its own, and an
// item finds its engine object again by its ids (computer id, disk id, and
// for partitions the holder's unique id, for other regions their first
// sector).  Ids are read when the item is made, while the engine's cursor
// stands on its object; the rest (the details) is read once, on first use,
// by loadDetails, and again after invalidate.
//
// Every read that moves the engine's cursor brackets itself in a state
// frame (engine_link::state_frame), so that the current computer, disk and
// holder the rest of the program sees are the same afterwards.  Only
// selectInEngine leaves the cursor on the item's object.
#pragma once

#include "browser/framework/FXZBrowserItem.h"
#include "platform/FXString.h"
#include "platform/fxtypes.h"

class FXZDaItem : public FXZBrowserItem {
 public:
  // Item kinds.  Kinds 4 to 8 are regions of a disk; a region is made with
  // KIND_REGION and its constructor settles on 5..8.
  enum : FXint {
    KIND_COMPUTER = 1,
    KIND_DISK = 2,
    KIND_CONTAINER = 3,  // a container no class of this system makes
    KIND_REGION = 4,
    KIND_UNSUPPORTED = 5,
    KIND_UNALLOCATED = 6,
    KIND_PRIMARY = 7,
    KIND_LOGICAL = 8,
  };
  // Answer of equals beside FXZBrowserItem's: the other item lies inside
  // this one.
  static constexpr FXint LiesInside = 2;
  // A walk over one disk's holders gives up after this many, whatever the
  // engine answers.
  static constexpr FXuint MaxHoldersPerDisk = 1u << 16;

  // Flag bits.  Loading keeps DETAILS_KEPT and sets the others afresh.
  enum : FXuint {
    DETAILS_LOADED = 0x1,
    DETAILS_KEPT = 0xF,
    FLAG_ACTIVE = 0x20,  // the boot flag
    FLAG_HIDDEN = 0x80,
    FLAG_CHECKED = 0x200,             // the file system was checked (and a holder is there)
    FLAG_RECOGNIZED = 0x400,          // the file system is recognised: the free sectors are valid
    FLAG_ROOT_TABLE = 0x800,          // the disk's MBR table
    FLAG_MARKED = 0x2000,             // marked or tagged in the engine
    FLAG_NO_HOLDER = 0x4000,          // the engine has no holder for the item
    FLAG_EXCLUSIVE = 0x8000,          // the disk was opened with exclusive access
    FLAG_NORMAL_MODE = 0x10000,       // the computer's access mode is the disk library's normal one
    FLAG_NO_FS_DETAILS = 0x20000,     // no file-system detail record
    FLAG_TABLE_UNREADABLE = 0x40000,  // the partition table the region lies behind could not be read
    FLAG_ARCHIVE = 0x10000000,        // a disk of an archive computer
  };

  ~FXZDaItem() override;

  FXint getKind() const override;
  FXbool isContainer() const override;

  // A clone of the item this one was made under, or null.
  virtual const FXZDaItem* getParent() const;
  // The item's figure number `column` as text (the column tables of the
  // item classes); false, with `out` empty, when it has none there.  Disk
  // and region items need their details loaded first.
  virtual FXbool getColumnText(FXint column, FXString* out) const;
  // Points the engine's cursor at the item's object.
  virtual void selectInEngine() const = 0;
  // Reads the details unless they are loaded.
  virtual void loadDetails() = 0;
  // The next loadDetails reads again.
  virtual void invalidate();

  FXuint getFlags() const { return flags; }
  bool hasFlag(FXuint f) const { return (flags & f) != 0; }
  bool detailsLoaded() const { return hasFlag(DETAILS_LOADED); }
  FXuint getComputerId() const { return computerId; }
  FXuint getDiskId() const { return diskId; }
  // Kinds 4 to 8.
  static bool isRegionKind(FXint kind) { return kind >= KIND_REGION && kind <= KIND_LOGICAL; }
  static bool isPartitionKind(FXint kind) { return kind == KIND_PRIMARY || kind == KIND_LOGICAL; }

 protected:
  // Reads the computer id and, for kinds from KIND_DISK up, the disk id
  // from the cursor; keeps a clone of `parent`.
  FXZDaItem(FXint kind, const FXZDaItem* parent);
  FXZDaItem(const FXZDaItem& other);
  FXZDaItem& operator=(const FXZDaItem&) = delete;

  FXint kind;
  FXZDaItem* parent = nullptr;
  FXuint flags = 0;
  FXuint computerId = 0;
  FXuint diskId = 0;
};

// Sizes as the items keep them: the unit and decimals that suit a byte
// count (the size unit from bytes up, at most 1000 decimals, which is to
// say as many as the count calls for).
struct FXZDaSize {
  int unit = 0;
  int decimals = 0;
  static FXZDaSize of(double bytes);
};
